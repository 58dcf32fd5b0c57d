// The real program, started and closed as a user would: it writes the agenda on close and ends
// with 0; without its application library, or with a damaged one, it ends with 1, leaving the
// agenda as it was.
#include "apoyo/entorno_prueba.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

const QString kPrograma = QStringLiteral(DIR_BIN "/agenda_quelmar");

struct Salida {
    bool terminado = false;
    QProcess::ExitStatus estado = QProcess::CrashExit;
    int codigo = -1;
    QString errores;
};

Salida ejecutar(const QString& programa, const QString& appdata) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), appdata);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("AGENDA_CERRAR_TRAS_MS"), QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.start(programa, {});
    Salida s;
    s.terminado = p.waitForFinished(60000);
    s.estado = p.exitStatus();
    s.codigo = p.exitCode();
    s.errores = QString::fromUtf8(p.readAllStandardError());
    return s;
}

QJsonObject leer(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

class TestArranquePrograma : public QObject {
    Q_OBJECT
private slots:
    // Each case in a home of its own, which the programs it starts inherit: their key file and
    // settings never reach the developer's.
    void init() { m_entorno.emplace(); }
    void cleanup() { m_entorno.reset(); }

    void arrancaYCierraGuardando() {
        QTemporaryDir dir;
        const QString agenda = dir.path() + QStringLiteral("/AgendaZizirivQuelmar/agenda.json");
        const Salida s = ejecutar(kPrograma, dir.path());
        QVERIFY2(s.terminado, qPrintable(s.errores));
        QCOMPARE(s.estado, QProcess::NormalExit);
        QVERIFY2(s.codigo == 0, qPrintable(s.errores));
        QVERIFY2(s.errores.contains(QStringLiteral("primer fotograma")), qPrintable(s.errores));
        QVERIFY(QFile::exists(agenda));
        const QJsonObject o = leer(agenda);
        QVERIFY(o.value(QStringLiteral("registros")).isArray());
        QVERIFY(!o.value(QStringLiteral("dispositivo")).toString().isEmpty());
#ifndef _WIN32
        // The per-user key it made is in the test's own home, not in the developer's.
        QVERIFY(QFile::exists(m_entorno->raiz() +
                              QStringLiteral("/.config/AgendaZizirivQuelmar/clave-local.bin")));
#endif
    }

    void conservaLaAgendaQueYaHabia() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("AgendaZizirivQuelmar"));
        const QString agenda = dir.path() + QStringLiteral("/AgendaZizirivQuelmar/agenda.json");
        QFile f(agenda);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"dispositivo":"pc1","cursor":5,"registros":[
            {"id":"c1","tipo":"cliente","datos":{"nombre":"Ana Pérez"},"mod":1000,"borrado":false,"sucio":true}]})");
        f.close();
        const Salida s = ejecutar(kPrograma, dir.path());
        QVERIFY2(s.terminado && s.codigo == 0, qPrintable(s.errores));
        const QJsonObject o = leer(agenda);
        QCOMPARE(o.value(QStringLiteral("dispositivo")).toString(), QStringLiteral("pc1"));
        const auto registros = o.value(QStringLiteral("registros")).toArray();
        QCOMPARE(registros.size(), 1);
        QCOMPARE(
            registros[0].toObject().value(QStringLiteral("datos")).toObject().value(QStringLiteral("nombre")),
            QStringLiteral("Ana Pérez"));
        // Still dirty: nothing was sent, so the next run sends it.
        QCOMPARE(registros[0].toObject().value(QStringLiteral("sucio")).toBool(), true);
    }

    void sinSusBibliotecasTerminaConUno_data() {
        QTest::addColumn<QString>("vacio"); // a file left empty in place of a library
        QTest::addColumn<QString>("aviso");
        QTest::newRow("solo el programa") << QString() << QStringLiteral("data/app.so");
        QTest::newRow("la aplicación dañada")
            << QStringLiteral("data/app.so") << QStringLiteral("data/app.so");
    }

    void sinSusBibliotecasTerminaConUno() {
        QFETCH(QString, vacio);
        QFETCH(QString, aviso);
        // The same program in a folder without some of what it loads; the agenda it finds is left
        // as it was.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")));
        const QString copia = dir.path() + QStringLiteral("/agenda_quelmar");
        QVERIFY(QFile::copy(kPrograma, copia));
        if (!vacio.isEmpty()) {
            QFile v(dir.path() + QLatin1Char('/') + vacio);
            QVERIFY(v.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("AgendaZizirivQuelmar")));
        const QString agenda = dir.path() + QStringLiteral("/AgendaZizirivQuelmar/agenda.json");
        const QByteArray antes = R"({"dispositivo":"pc1","cursor":5,"registros":[
            {"id":"c1","tipo":"cliente","datos":{"nombre":"Ana Pérez"},"mod":1000,"borrado":false,"sucio":true}]})";
        QFile f(agenda);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(antes);
        f.close();

        const Salida s = ejecutar(copia, dir.path());
        QVERIFY(s.terminado);
        QCOMPARE(s.estado, QProcess::NormalExit);
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.errores.contains(aviso), qPrintable(s.errores));
        QVERIFY2(s.errores.contains(QStringLiteral("no se ha podido crear la ventana")),
                 qPrintable(s.errores));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), antes);
        QVERIFY(!QFile::exists(agenda + QStringLiteral(".bak")));
    }

private:
    std::optional<EntornoPrueba> m_entorno;
};

QTEST_GUILESS_MAIN(TestArranquePrograma)
#include "test_arranque_programa.moc"
