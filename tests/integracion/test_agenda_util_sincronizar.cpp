// agenda_util sincronizar: one pass of a local agenda file, run headless against the service.
#include "apoyo/entorno_prueba.h"
#include "apoyo/servidor_prueba.h"
#include "base/json.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

json::object leerFichero(const QString& ruta) {
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    boost::system::error_code ec;
    const json::value v = json::parse(f.readAll().toStdString(), ec);
    return ec || !v.is_object() ? json::object() : v.as_object();
}

} // namespace

class TestAgendaUtilSincronizar : public QObject {
    Q_OBJECT

private slots:
    void unPaso_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("salida");
        QTest::addColumn<QString>("estado");
        QTest::newRow("bien") << "bien" << 0 << "Sincronizada";
        QTest::newRow("clave incorrecta")
            << "clave" << 1 << "Sin conexión con el servidor (los cambios se guardan y se enviarán luego)";
        QTest::newRow("servicio parado")
            << "parado" << 1 << "Sin conexión con el servidor (los cambios se guardan y se enviarán luego)";
        QTest::newRow("sin servidor")
            << "vacio" << 1 << "No hay servidor configurado: la agenda solo se guarda en este equipo";
    }

    void unPaso() {
        QFETCH(QString, caso);
        QFETCH(int, salida);
        QFETCH(QString, estado);
        EntornoPrueba entorno;
        ServidorPrueba srv;
        QVERIFY(srv.arrancado());
        QString url = srv.url();
        if (caso == u"vacio") url.clear();
        if (caso == u"parado") srv.parar();

        // A file as a computer leaves it: the key in plain text (as typed into the file by hand)
        // and two changes not yet sent.
        const QString fichero = entorno.raiz() + QStringLiteral("/pc/agenda.json");
        QVERIFY(ServidorPrueba::escribirAgendaConCambios(
            fichero, url, caso == u"clave" ? QStringLiteral("otra") : srv.clave(), true));

        QProcess p;
        p.start(QStringLiteral(DIR_BIN "/agenda_util"), {QStringLiteral("sincronizar"), fichero});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), salida);
        const QByteArray out = p.readAllStandardOutput().trimmed();
        boost::system::error_code ec;
        const json::value v = json::parse(out.toStdString(), ec);
        QVERIFY2(!ec && v.is_object(), out.constData());
        QStringList claves;
        for (const auto& kv : v.as_object())
            claves << aQ(kv.key());
        QCOMPARE(claves, (QStringList{"estado", "sinConexion", "pendientes", "cursor"}));
        QCOMPARE(aQ(v.at("estado").as_string()), estado);
        QCOMPARE(v.at("sinConexion").as_bool(), salida != 0);
        QCOMPARE(v.at("pendientes").as_int64(), salida == 0 ? 0 : 2);

        // The file was written at once with the outcome.
        const json::object guardado = leerFichero(fichero);
        QCOMPARE(guardado.at("cursor"), v.at("cursor"));
        QCOMPARE(guardado.at("ultimaSync").is_null(), salida != 0);
        QVERIFY(guardado.at("clave").as_string() != srv.clave().toStdString()); // protected now
        for (const json::value& r : guardado.at("registros").as_array())
            QCOMPARE(r.at("sucio").as_bool(), salida != 0);
        if (salida == 0) QVERIFY(v.at("cursor").as_int64() > 0);
    }
};

QTEST_GUILESS_MAIN(TestAgendaUtilSincronizar)
#include "test_agenda_util_sincronizar.moc"
