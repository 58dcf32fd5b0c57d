// A process that keeps changing and saving the agenda is killed at random moments; whatever
// moment it dies, the file that remains must load whole and hold a state at least as recent as
// the last save that process saw completed.
#include "datos/almacen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// Child: every round saves a record "r<k>" and the counter record "contador" = k, then writes the
// file at once and reports k once the write is durable.
int hijo(const QString& fichero) {
    Almacen& a = Almacen::yo();
    a.cargarDe(fichero);
    qint64 k = 0;
    if (auto c = a.porId("contador")) k = c->i("k");
    for (;;) {
        ++k;
        a.guardar("nota", json::object{{"texto", std::string(200, 'x')}, {"k", k}},
                  QStringLiteral("r%1").arg(k));
        a.guardar("nota", json::object{{"k", k}}, "contador");
        a.guardarYa();
        if (a.esperarGuardado()) {
            std::printf("%lld\n", static_cast<long long>(k));
            std::fflush(stdout);
        }
    }
}

} // namespace

class TestChoque : public QObject {
    Q_OBJECT

private slots:
    void matarEnCualquierMomento() {
        QTemporaryDir dir;
        const QString fichero = dir.path() + "/agenda.json";
        qint64 confirmado = 0;
        int muertes = 0;
        QElapsedTimer reloj;
        reloj.start();
        auto* rng = QRandomGenerator::global();
        while (muertes < 100 && reloj.elapsed() < 120000) {
            QProcess p;
            p.setProgram(QCoreApplication::applicationFilePath());
            p.setArguments({"--hijo", fichero});
            p.start();
            QVERIFY(p.waitForStarted());
            // Let it write a few times, then kill it at a random point of its cycle.
            p.waitForReadyRead(5000);
            QTest::qWait(int(rng->bounded(1, 40)));
            p.kill(); // SIGKILL; TerminateProcess on Windows: no chance to finish anything
            p.waitForFinished(5000);
            ++muertes;
            for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
                if (!l.isEmpty()) confirmado = std::max(confirmado, l.toLongLong());

            Almacen::reiniciar();
            Almacen& a = Almacen::yo();
            a.cargarDe(fichero);
            QVERIFY2(!a.cargadoDe().isEmpty(), "no se ha podido cargar ningún fichero");
            const RegistroPtr c = a.porId("contador");
            QVERIFY(c);
            const qint64 k = c->i("k");
            QVERIFY2(
                k >= confirmado,
                qPrintable(QStringLiteral("estado %1 anterior al confirmado %2").arg(k).arg(confirmado)));
            // A complete state: every round up to the counter is there, none after it.
            for (qint64 j = 1; j <= k; ++j)
                QVERIFY(a.porId(QStringLiteral("r%1").arg(j)));
            QVERIFY(!a.porId(QStringLiteral("r%1").arg(k + 1)));
            confirmado = k;
            Almacen::reiniciar();
        }
        QVERIFY2(muertes >= 100, qPrintable(QStringLiteral("solo %1 muertes").arg(muertes)));
        QVERIFY(confirmado > 0);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--hijo") return hijo(QString::fromLocal8Bit(argv[2]));
    TestChoque t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_choque.moc"
