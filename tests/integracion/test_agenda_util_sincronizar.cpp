// agenda_util sincronizar: one pass of a local agenda file, run headless against the service.
#include "apoyo/entorno_prueba.h"
#include "apoyo/servidor_prueba.h"
#include "base/json.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

namespace {

// Runs agenda_util sincronizar as a separate process against a test service and compares three
// views of the pass: the printed JSON, the agenda file and, in the second test, what the service
// still has to send. unPaso() covers one successful pass and three that fail, where the changes
// must stay pending. The other test fills the service as a second computer and checks that one
// command fetches it all. leerFichero() gives an empty object for unreadable JSON, so later
// lookups of a key fail.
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
    // salida is more than the exit code: unPaso() derives from it whether the changes remain
    // pending, whether a sync time is stored and what sinConexion says.
    void unPaso_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("salida");
        QTest::addColumn<QString>("estado");
        QTest::newRow("bien") << "bien" << 0 << "Sincronizada";
        // A wrong key shows the same message as a stopped service, so the text alone does not tell
        // the two apart.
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
        // The address was read before stopping, so the agenda points to a service that was there
        // and no longer answers.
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
        // Standard output must be one JSON object and nothing else; otherwise the raw output
        // becomes the failure message.
        QVERIFY2(!ec && v.is_object(), out.constData());
        QStringList claves;
        for (const auto& kv : v.as_object())
            claves << aQ(kv.key());
        // Compares lists, so the order of the keys counts, and a further key would fail too.
        QCOMPARE(claves, (QStringList{"estado", "sinConexion", "pendientes", "cursor"}));
        QCOMPARE(aQ(v.at("estado").as_string()), estado);
        QCOMPARE(v.at("sinConexion").as_bool(), salida != 0);
        // The two changes written into the file are either both sent, leaving 0, or both still
        // waiting.
        QCOMPARE(v.at("pendientes").as_int64(), salida == 0 ? 0 : 2);

        // The file was written at once with the outcome.
        const json::object guardado = leerFichero(fichero);
        QCOMPARE(guardado.at("cursor"), v.at("cursor"));
        // A failed pass must not record a sync time.
        QCOMPARE(guardado.at("ultimaSync").is_null(), salida != 0);
        QVERIFY(guardado.at("clave").as_string() != srv.clave().toStdString()); // protected now
        // The marks in the file must agree with the printed count: cleared after a successful
        // pass, kept after a failed one so that the changes are sent later.
        for (const json::value& r : guardado.at("registros").as_array())
            QCOMPARE(r.at("sucio").as_bool(), salida != 0);
        if (salida == 0) QVERIFY(v.at("cursor").as_int64() > 0);
    }

    // More than one reply carries: the command goes on, page after page, until it has them all.
    void traeTodoAunqueVengaEnVariasPaginas() {
        EntornoPrueba entorno;
        ServidorPrueba::Opciones op;
        // With 5 records to a page, the 23 sent below need at least five replies (four of 5 and
        // one of 3).
        op.paginaRegistros = 5;
        ServidorPrueba srv(op);
        QVERIFY(srv.arrancado());
        qint64 cursor = 0;
        // Plays another computer, pc2, sending one change per request with ids otro0 to otro22.
        // Each request carries the cursor returned by the one before.
        for (int k = 0; k < 23; ++k) {
            json::object c{{"id", "otro" + std::to_string(k)},
                           {"tipo", "nota"},
                           {"datos", "{}"},
                           {"mod", 10 + k},
                           {"borrado", false}};
            json::object o{{"clave", aJ(srv.clave())},
                           {"cursor", cursor},
                           {"dispositivo", "pc2"},
                           {"cambios", json::array{c}}};
            const auto r = srv.enviar(QByteArray::fromStdString(json::serialize(o)));
            // Checked on each turn, so a rejected change fails here and not later as a missing
            // record.
            QCOMPARE(r.estado, 200);
            cursor = json::parse(r.cuerpo.toStdString()).at("cursor").as_int64();
        }
        const QString fichero = entorno.raiz() + QStringLiteral("/pc/agenda.json");
        QVERIFY(ServidorPrueba::escribirAgendaConCambios(fichero, srv.url(), srv.clave()));

        QProcess p;
        p.start(QStringLiteral(DIR_BIN "/agenda_util"), {QStringLiteral("sincronizar"), fichero});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const json::value v = json::parse(p.readAllStandardOutput().trimmed().toStdString());
        // Fetching many pages must not keep the agenda's own changes from being sent.
        QCOMPARE(v.at("pendientes").as_int64(), 0);
        const json::object guardado = leerFichero(fichero);
        // A set, so a record that arrived twice would count once; the loop below then checks each
        // id by name.
        QSet<QString> ids;
        for (const json::value& r : guardado.at("registros").as_array())
            ids << aQ(r.at("id").as_string());
        QCOMPARE(ids.size(), 25); // its own two and the other computer's 23
        for (int k = 0; k < 23; ++k)
            QVERIFY(ids.contains(QStringLiteral("otro%1").arg(k)));
        // Its cursor is the service's last: nothing is left to fetch.
        json::object o{{"clave", aJ(srv.clave())},
                       {"cursor", v.at("cursor")},
                       {"dispositivo", "pc3"},
                       {"cambios", json::array()}};
        // Asks as a third computer, pc3, sending no changes and starting from the cursor the
        // command printed. An empty list with no "mas" key shows that the command did not stop a
        // page early.
        const json::value resto =
            json::parse(srv.enviar(QByteArray::fromStdString(json::serialize(o))).cuerpo.toStdString());
        QVERIFY(resto.at("registros").as_array().empty());
        QVERIFY(!resto.as_object().contains("mas"));
        // The stored cursor must be the printed one, because the next pass starts from the file.
        QCOMPARE(guardado.at("cursor"), v.at("cursor"));
    }
};

QTEST_GUILESS_MAIN(TestAgendaUtilSincronizar)
#include "test_agenda_util_sincronizar.moc"
