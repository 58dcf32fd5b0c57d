// The real program started twice on one agenda, as a user double-clicking its icon twice: the
// second start hands over to the first and ends; while the first runs, agenda_util does not
// write that agenda; a lock left by a program that was killed does not stop the next start.
#include "apoyo/entorno_prueba.h"

#include "datos/cerrojo_agenda.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

namespace {

const QString kPrograma = QStringLiteral(DIR_BIN "/agenda_quelmar");
const QString kUtil = QStringLiteral(DIR_BIN "/agenda_util");

const QByteArray kAgenda = R"({"version":1,"servidor":"","clave":"","cursor":5,"dispositivo":"pc1",)"
                           R"("ultimaSync":null,"local":{},"registros":[{"id":"c1","tipo":"cliente",)"
                           R"("datos":{"nombre":"Ana Pérez"},"mod":1000,"borrado":false,"sucio":true}]})";

QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program in `appdata`'s agenda; `cerrarTrasMs` as the window's own timer after it shows.
void arrancar(QProcess& p, const QString& appdata, int cerrarTrasMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), appdata);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("AGENDA_CERRAR_TRAS_MS"), QString::number(cerrarTrasMs));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(kPrograma, {});
    // Waiting for output waits for what it says on standard error.
    p.setReadChannel(QProcess::StandardError);
}

// Waits until the program's standard error holds `texto` (gathered into `errores`).
bool esperarTexto(QProcess& p, QString& errores, const QString& texto) {
    const QDeadlineTimer plazo(60000);
    for (;;) {
        // What an event loop already took in is read first: waiting is only for what is to come.
        errores += QString::fromUtf8(p.readAllStandardError());
        if (errores.contains(texto)) return true;
        if (plazo.hasExpired() || p.state() == QProcess::NotRunning) return false;
        p.waitForReadyRead(int(plazo.remainingTime()));
    }
}

struct Util {
    int salida = -1;
    QString err;
};

Util util(const QStringList& args, const QString& appdata) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), appdata);
    p.setProcessEnvironment(env);
    p.start(kUtil, args);
    Util u;
    if (!p.waitForFinished(60000)) return u;
    u.salida = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    u.err = QString::fromUtf8(p.readAllStandardError());
    return u;
}

} // namespace

class TestUnaInstancia : public QObject {
    Q_OBJECT

private slots:
    // Each case in a home of its own, which the programs it starts inherit: their key file and
    // settings never reach the developer's.
    void init() { m_entorno.emplace(); }
    void cleanup() { m_entorno.reset(); }

    void segundaArrancadaDejaLaAgendaALaPrimera() {
        QTemporaryDir dir;
        const QString carpeta = dir.path() + QStringLiteral("/AgendaZizirivQuelmar");
        QVERIFY(QDir().mkpath(carpeta));
        const QString agenda = carpeta + QStringLiteral("/agenda.json");
        QFile f(agenda);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kAgenda);
        f.close();
        const QString copia = dir.path() + QStringLiteral("/copia_agenda_2025-03-07_0905.json");
        QVERIFY(QFile::copy(agenda, copia));

        // The first runs until it is killed.
        QProcess primera;
        arrancar(primera, dir.path(), 600000);
        QString erroresPrimera;
        QVERIFY2(esperarTexto(primera, erroresPrimera, QStringLiteral("primer fotograma")),
                 qPrintable(erroresPrimera));
        const QByteArray antes = leer(agenda);

        QProcess segunda;
        arrancar(segunda, dir.path(), 0);
        QVERIFY(segunda.waitForFinished(60000));
        const QString erroresSegunda = QString::fromUtf8(segunda.readAllStandardError());
        QCOMPARE(segunda.exitStatus(), QProcess::NormalExit);
        QVERIFY2(segunda.exitCode() == 0, qPrintable(erroresSegunda));
        // It never made a window of its own...
        QVERIFY2(!erroresSegunda.contains(QStringLiteral("primer fotograma")), qPrintable(erroresSegunda));
        // ...and the first one was asked for its own.
        QVERIFY2(
            esperarTexto(primera, erroresPrimera, QStringLiteral("otra copia del programa pide la ventana")),
            qPrintable(erroresPrimera));
        QCOMPARE(primera.state(), QProcess::Running);

        // The commands that write the agenda refuse while the program has it.
        const QList<QStringList> escriben = {{QStringLiteral("restaurar"), copia, agenda},
                                             {QStringLiteral("sincronizar"), agenda},
                                             {QStringLiteral("generar"), QStringLiteral("5"), agenda}};
        for (const QStringList& args : escriben) {
            const Util u = util(args, dir.path());
            QVERIFY2(u.salida == 1, qPrintable(args.first() + u.err));
            QVERIFY2(u.err.contains(QStringLiteral("la agenda está abierta en el programa")),
                     qPrintable(args.first() + u.err));
        }
        QCOMPARE(leer(agenda), antes);
        QVERIFY(QDir(carpeta).entryList({QStringLiteral("*antes-de-restaurar*")}, QDir::Files).isEmpty());

        // Killed, it leaves its lock behind; the next start takes it over and works as usual.
        primera.kill();
        QVERIFY(primera.waitForFinished(60000));
        QVERIFY(QFile::exists(CerrojoAgenda::rutaCerrojo(agenda)));
        QProcess tercera;
        arrancar(tercera, dir.path(), 0);
        QVERIFY(tercera.waitForFinished(60000));
        const QString erroresTercera = QString::fromUtf8(tercera.readAllStandardError());
        QVERIFY2(tercera.exitCode() == 0, qPrintable(erroresTercera));
        QVERIFY2(erroresTercera.contains(QStringLiteral("primer fotograma")), qPrintable(erroresTercera));
        // It let the agenda go when it closed, and wrote it whole.
        QVERIFY(!QFile::exists(CerrojoAgenda::rutaCerrojo(agenda)));
        const QJsonObject o = QJsonDocument::fromJson(leer(agenda)).object();
        QCOMPARE(o.value(QStringLiteral("dispositivo")).toString(), QStringLiteral("pc1"));

        // With nobody holding it, the tool writes it.
        const Util u = util({QStringLiteral("restaurar"), copia, agenda}, dir.path());
        QVERIFY2(u.salida == 0, qPrintable(u.err));
    }

    // A double click: both start at the same moment, before either has a window. One of them
    // runs, the other hands over to it and ends.
    void dosArrancadasALaVez() {
        QTemporaryDir dir;
        QProcess una, otra;
        arrancar(una, dir.path(), 600000);
        arrancar(otra, dir.path(), 600000);
        QVERIFY(una.waitForStarted() && otra.waitForStarted());
        // Until either ends (the limit only stops a test that would otherwise hang).
        QEventLoop bucle;
        connect(&una, &QProcess::finished, &bucle, &QEventLoop::quit);
        connect(&otra, &QProcess::finished, &bucle, &QEventLoop::quit);
        QTimer::singleShot(60000, &bucle, &QEventLoop::quit);
        if (una.state() == QProcess::Running && otra.state() == QProcess::Running) bucle.exec();
        QVERIFY(una.state() != QProcess::Running || otra.state() != QProcess::Running);
        QProcess& terminada = una.state() == QProcess::Running ? otra : una;
        QProcess& abierta = una.state() == QProcess::Running ? una : otra;
        QCOMPARE(terminada.state(), QProcess::NotRunning);
        const QString errores = QString::fromUtf8(terminada.readAllStandardError());
        QCOMPARE(terminada.exitStatus(), QProcess::NormalExit);
        QVERIFY2(terminada.exitCode() == 0, qPrintable(errores));
        QVERIFY2(!errores.contains(QStringLiteral("primer fotograma")), qPrintable(errores));
        QString erroresAbierta;
        QVERIFY2(
            esperarTexto(abierta, erroresAbierta, QStringLiteral("otra copia del programa pide la ventana")),
            qPrintable(erroresAbierta));
        QVERIFY2(esperarTexto(abierta, erroresAbierta, QStringLiteral("primer fotograma")),
                 qPrintable(erroresAbierta));
        abierta.kill();
        abierta.waitForFinished(60000);
    }

    // Another user's or another folder's program is another program: each start has its own.
    void otraCarpetaEsOtroPrograma() {
        QTemporaryDir uno, otro;
        QProcess primera;
        arrancar(primera, uno.path(), 600000);
        QString errores;
        QVERIFY2(esperarTexto(primera, errores, QStringLiteral("primer fotograma")), qPrintable(errores));
        QProcess segunda;
        arrancar(segunda, otro.path(), 0);
        QVERIFY(segunda.waitForFinished(60000));
        const QString erroresSegunda = QString::fromUtf8(segunda.readAllStandardError());
        QVERIFY2(segunda.exitCode() == 0, qPrintable(erroresSegunda));
        QVERIFY2(erroresSegunda.contains(QStringLiteral("primer fotograma")), qPrintable(erroresSegunda));
        primera.kill();
        primera.waitForFinished(60000);
        errores += QString::fromUtf8(primera.readAllStandardError());
        QVERIFY2(!errores.contains(QStringLiteral("pide la ventana")), qPrintable(errores));
    }

private:
    std::optional<EntornoPrueba> m_entorno;
};

QTEST_GUILESS_MAIN(TestUnaInstancia)
#include "test_una_instancia.moc"
