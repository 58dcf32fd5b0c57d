#include "datos/almacen.h"
#include "datos/seguidor_almacen.h"
#include "entorno_prueba.h"

#include <QTest>
#include <memory>

// The follower tells the search and renewal indexes what changed; a change it misses leaves an
// index stale, a change it makes up only costs time. These tests hold it to exactly the changes.
class TestSeguidorAlmacen : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

    static Almacen& a() { return Almacen::yo(); }
    static RegistroPtr nota(const QString& id, const QString& texto) {
        return a().guardar(QStringLiteral("nota"), {{"texto", aJ(texto)}}, id);
    }
    // "pos:id" for each change, "+" marking a new place; "reconstruir" when the cache must be
    // rebuilt whole.
    static QStringList mirar(SeguidorAlmacen& s) {
        std::vector<SeguidorAlmacen::Cambio> cambios;
        if (!s.seguir(a(), cambios)) return {QStringLiteral("reconstruir")};
        QStringList res;
        size_t anterior = 0;
        for (size_t k = 0; k < cambios.size(); ++k) {
            const auto& c = cambios[k];
            // In ascending order, each place once, and "antes" is what the place held before.
            if (k > 0 && c.pos <= anterior) return {QStringLiteral("desordenado")};
            anterior = c.pos;
            const RegistroPtr ahora = a().registros()[c.pos];
            if (c.antes && c.antes.get() == ahora.get())
                return {QStringLiteral("sin cambio en %1").arg(c.pos)};
            res << QStringLiteral("%1:%2%3").arg(c.pos).arg(c.antes ? QString() : QStringLiteral("+"),
                                                            ahora->id);
        }
        return res;
    }

private slots:
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        a().cargar();
        nota("a", "uno");
        nota("b", "dos");
        nota("c", "tres");
    }
    void cleanup() { m_entorno.reset(); }

    void primeraVezReconstruye() {
        SeguidorAlmacen s;
        QCOMPARE(mirar(s), QStringList{"reconstruir"});
        QCOMPARE(mirar(s), QStringList{});
    }

    void cambios_data() {
        QTest::addColumn<QString>("que");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("nada") << "nada" << QStringList{};
        QTest::newRow("editar uno") << "editar" << QStringList{"1:b"};
        QTest::newRow("nuevo") << "nuevo" << QStringList{"3:+d"};
        QTest::newRow("borrar") << "borrar" << QStringList{"0:a"};
        QTest::newRow("editar dos veces") << "dosVeces" << QStringList{"2:c"};
        QTest::newRow("varios") << "varios" << QStringList{"0:a", "2:c", "3:+d", "4:+e"};
        QTest::newRow("solo un valor local") << "local" << QStringList{};
    }
    void cambios() {
        QFETCH(QString, que);
        QFETCH(QStringList, esperado);
        SeguidorAlmacen s;
        QCOMPARE(mirar(s), QStringList{"reconstruir"});
        const RegistroPtr antesB = a().porId("b");
        if (que == "editar") {
            nota("b", "dos bis");
        } else if (que == "nuevo") {
            nota("d", "cuatro");
        } else if (que == "borrar") {
            a().borrar("a");
        } else if (que == "dosVeces") {
            nota("c", "x");
            nota("c", "y");
        } else if (que == "varios") {
            nota("d", "cuatro");
            nota("c", "tres bis");
            nota("e", "cinco");
            a().borrar("a");
        } else if (que == "local") {
            a().guardarLocal(QStringLiteral("ultimoAviso"), QStringLiteral("2025-03-07"));
        }
        QCOMPARE(mirar(s), esperado);
        // Seen once: the next look finds nothing new.
        QCOMPARE(mirar(s), QStringList{});
        if (que == "editar") {
            std::vector<SeguidorAlmacen::Cambio> c;
            nota("b", "dos ter");
            QVERIFY(s.seguir(a(), c));
            QCOMPARE(c.size(), size_t(1));
            QVERIFY(c[0].antes.get() != antesB.get()); // the version seen last, not the first one
            QCOMPARE(c[0].antes->datos.at("texto").as_string(), "dos bis");
        }
    }

    void otroAlmacenReconstruye() {
        SeguidorAlmacen s;
        mirar(s);
        Almacen::reiniciar();
        a().cargar();
        nota("a", "uno");
        QCOMPARE(mirar(s), QStringList{"reconstruir"});
        QCOMPARE(mirar(s), QStringList{});
    }

    void agendaCargadaDeNuevoReconstruye() {
        // Another agenda file with as many records: x, y, z.
        const QString otra = m_entorno->raiz() + QStringLiteral("/otra/agenda.json");
        Almacen::reiniciar();
        a().cargarDe(otra);
        nota("x", "1");
        nota("y", "2");
        nota("z", "3");
        a().guardarYa();
        QVERIFY(a().esperarGuardado());
        Almacen::reiniciar();
        a().cargar();
        nota("a", "uno");
        nota("b", "dos");
        nota("c", "tres");
        SeguidorAlmacen s;
        mirar(s);
        QCOMPARE(mirar(s), QStringList{});
        // The same store loads the other file: the places hold other records, not edits of theirs.
        a().cargarDe(otra);
        QCOMPARE(a().registros().size(), size_t(3));
        QCOMPARE(a().registros()[0]->id, QStringLiteral("x"));
        QCOMPARE(mirar(s), QStringList{"reconstruir"});
        QCOMPARE(mirar(s), QStringList{});
    }

    void muchosCambiosReconstruye_data() {
        QTest::addColumn<int>("nuevos");
        QTest::addColumn<bool>("reconstruye");
        // More changes than 256 plus a sixteenth of the records: a rebuild is cheaper. With the 3
        // records there, 273 new ones make 276 records and a limit of 273.
        QTest::newRow("273") << 273 << false;
        QTest::newRow("274") << 274 << true;
    }
    void muchosCambiosReconstruye() {
        QFETCH(int, nuevos);
        QFETCH(bool, reconstruye);
        SeguidorAlmacen s;
        mirar(s);
        for (int k = 0; k < nuevos; ++k)
            nota(QStringLiteral("n%1").arg(k), QStringLiteral("x"));
        const QStringList r = mirar(s);
        QCOMPARE(r == QStringList{"reconstruir"}, reconstruye);
        if (!reconstruye) {
            QCOMPARE(r.size(), nuevos);
            QCOMPARE(r.first(), QStringLiteral("3:+n0"));
        }
        QCOMPARE(mirar(s), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestSeguidorAlmacen)
#include "test_seguidor_almacen.moc"
