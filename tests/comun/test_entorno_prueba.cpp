// The clean world every test runs in: each folder a user's files may go to points into the
// test's own temporary folder, for the test and for the programs it starts, and all of it is as
// it was once the test ends.
#include "apoyo/entorno_prueba.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <cstdio>

namespace {

const char* const kVariables[] = {"HOME",          "APPDATA",         "USERPROFILE",
                                  "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};

QByteArray entornoActual() {
    QByteArray res;
    for (const char* v : kVariables)
        res += QByteArray(v) + '=' + (qEnvironmentVariableIsSet(v) ? qgetenv(v) : "(sin definir)") + '\n';
    return res;
}

} // namespace

class TestEntornoPrueba : public QObject {
    Q_OBJECT

private slots:
    void cadaCarpetaVaALaRaizTemporal_data() {
        QTest::addColumn<bool>("definidas");
        QTest::newRow("variables definidas antes") << true;
        QTest::newRow("variables sin definir antes") << false;
    }

    void cadaCarpetaVaALaRaizTemporal() {
        QFETCH(bool, definidas);
        for (const char* v : kVariables) {
            if (definidas)
                qputenv(v, QByteArray("/ruta/del/usuario/") + v);
            else
                qunsetenv(v);
        }
        const QByteArray antes = entornoActual();
        QString raiz;
        {
            EntornoPrueba e;
            raiz = QDir(e.raiz()).canonicalPath();
            for (const char* v : kVariables) {
                const QString ruta = qEnvironmentVariable(v);
                QVERIFY2(QFileInfo(ruta).isDir(), v);
                QVERIFY2(QDir(ruta).canonicalPath().startsWith(raiz), v);
            }
            // The owner's alone (the "user" bits repeat them for the running user).
            const QFile::Permissions permisos =
                QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).permissions();
            QCOMPARE(permisos & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // A program started from the test sees the same.
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hijo")});
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.readAllStandardOutput(), entornoActual());
            {
                // One inside another (a fixture and a case of its own) comes back to the first.
                const QByteArray primero = entornoActual();
                EntornoPrueba otro;
                QVERIFY(entornoActual() != primero);
                QVERIFY(!QDir(qEnvironmentVariable("HOME")).canonicalPath().startsWith(raiz));
            }
            QCOMPARE(QDir(qEnvironmentVariable("HOME")).canonicalPath(), raiz);
        }
        QCOMPARE(entornoActual(), antes);
        QVERIFY(!QFileInfo::exists(raiz));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--hijo") {
        std::fputs(entornoActual().constData(), stdout);
        return 0;
    }
    TestEntornoPrueba t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_entorno_prueba.moc"
