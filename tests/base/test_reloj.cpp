#include "base/reloj.h"

#include <QTest>
#include <memory>

// The manual clock carries every timing test of the program: it must fire what is due, in order,
// at the right "now", and nothing else.
class TestReloj : public QObject {
    Q_OBJECT

    static constexpr qint64 kInicio = 1'000'000;

    // Notes "name@now" each time `t` fires.
    static void anotar(Temporizador* t, const RelojManual& r, const QString& nombre, QStringList* log) {
        QObject::connect(t, &Temporizador::disparado, t, [&r, nombre, log] {
            *log << QStringLiteral("%1@%2").arg(nombre).arg(r.ahoraMs() - kInicio);
        });
    }

private slots:
    void unDisparoAlVencer_data() {
        QTest::addColumn<QList<qint64>>("pasos");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("justo a tiempo") << QList<qint64>{500} << QStringList{"t@500"};
        QTest::newRow("un ms antes") << QList<qint64>{499} << QStringList{};
        QTest::newRow("antes y luego justo") << QList<qint64>{499, 1} << QStringList{"t@500"};
        QTest::newRow("pasado de largo") << QList<qint64>{10000} << QStringList{"t@500"};
        QTest::newRow("una vez solo") << QList<qint64>{500, 500, 5000} << QStringList{"t@500"};
        QTest::newRow("sin avanzar") << QList<qint64>{0} << QStringList{};
    }
    void unDisparoAlVencer() {
        QFETCH(QList<qint64>, pasos);
        QFETCH(QStringList, esperado);
        RelojManual r(kInicio);
        auto t = r.crearTemporizador(false);
        QStringList log;
        anotar(t.get(), r, "t", &log);
        t->iniciar(500);
        QVERIFY(t->activo());
        QCOMPARE(r.temporizadoresActivos(), 1);
        qint64 total = 0;
        for (qint64 p : pasos) {
            r.avanzar(p);
            total += p;
            QCOMPARE(r.ahoraMs(), kInicio + total); // "now" ends where the advance says
        }
        QCOMPARE(log, esperado);
        QCOMPARE(t->activo(), esperado.isEmpty());
    }

    void periodicoCadaIntervalo() {
        RelojManual r(kInicio);
        auto t = r.crearTemporizador(true);
        QStringList log;
        anotar(t.get(), r, "p", &log);
        t->iniciar(300);
        r.avanzar(1000);
        QCOMPARE(log, (QStringList{"p@300", "p@600", "p@900"}));
        QVERIFY(t->activo());
        QCOMPARE(t->intervalo(), 300);
        r.avanzar(199);
        QCOMPARE(log.size(), 3);
        r.avanzar(1);
        QCOMPARE(log.last(), QStringLiteral("p@1200"));
        t->parar();
        r.avanzar(5000);
        QCOMPARE(log.size(), 4);
        QCOMPARE(r.temporizadoresActivos(), 0);
    }

    void periodicoDeCeroNoSeAtasca() {
        RelojManual r(kInicio);
        auto t = r.crearTemporizador(true);
        int veces = 0;
        connect(t.get(), &Temporizador::disparado, this, [&] { ++veces; });
        t->iniciar(0);
        r.avanzar(5);
        QCOMPARE(veces, 6); // at 0, 1, 2, 3, 4 and 5
    }

    // Several timers in one advance: each fires at its due time, the earliest first, whatever the
    // order they were made or started in.
    void variosEnOrden() {
        RelojManual r(kInicio);
        QStringList log;
        auto a = r.crearTemporizador(false), b = r.crearTemporizador(true), c = r.crearTemporizador(false);
        anotar(a.get(), r, "a", &log);
        anotar(b.get(), r, "b", &log);
        anotar(c.get(), r, "c", &log);
        c->iniciar(50);
        a->iniciar(700);
        b->iniciar(400);
        r.avanzar(1000);
        QCOMPARE(log, (QStringList{"c@50", "b@400", "a@700", "b@800"}));
    }

    void reiniciarAplaza() {
        RelojManual r(kInicio);
        QStringList log;
        auto t = r.crearTemporizador(false);
        anotar(t.get(), r, "t", &log);
        t->iniciar(400);
        r.avanzar(300);
        t->iniciar(400); // restarted: due at 700 now
        r.avanzar(399);
        QVERIFY(log.isEmpty());
        r.avanzar(1);
        QCOMPARE(log, QStringList{"t@700"});
    }

    // What fires may start, stop or destroy other timers within the same advance.
    void unoMueveAOtros() {
        RelojManual r(kInicio);
        QStringList log;
        auto a = r.crearTemporizador(false);
        auto nuevo = r.crearTemporizador(false);
        auto parado = r.crearTemporizador(false);
        auto borrado = r.crearTemporizador(false);
        anotar(a.get(), r, "a", &log);
        anotar(nuevo.get(), r, "nuevo", &log);
        anotar(parado.get(), r, "parado", &log);
        anotar(borrado.get(), r, "borrado", &log);
        connect(a.get(), &Temporizador::disparado, this, [&] {
            nuevo->iniciar(100); // due at 300, inside this advance
            parado->parar();
            borrado.reset();
        });
        a->iniciar(200);
        parado->iniciar(250);
        borrado->iniciar(260);
        r.avanzar(1000);
        QCOMPARE(log, (QStringList{"a@200", "nuevo@300"}));
        QVERIFY(!borrado);
        QCOMPARE(r.temporizadoresActivos(), 0);
    }

    void temporizadorQueSobreviveAlReloj() {
        std::unique_ptr<Temporizador> t;
        {
            RelojManual r(kInicio);
            t = r.crearTemporizador(false);
            t->iniciar(10);
        }
        // Its clock is gone: it can still be used and destroyed, and fires nothing.
        t->iniciar(10);
        t->parar();
        QVERIFY(!t->activo());
    }
};

QTEST_GUILESS_MAIN(TestReloj)
#include "test_reloj.moc"
