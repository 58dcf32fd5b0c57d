// agenda_servidor over real HTTP: the key, what it refuses, which version of a record it keeps,
// what a reply holds, and that its base survives a restart and parallel passes. All of it on a
// SQLite file and again on a PostgreSQL database.
#include "apoyo/dos_bases.h"
#include "apoyo/postgres_prueba.h"
#include "apoyo/servidor_prueba.h"
#include "base/json.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

json::object cambio(const char* id, qint64 mod, const char* datos = "{}", bool borrado = false,
                    const char* tipo = "cita") {
    return json::object{{"id", id}, {"tipo", tipo}, {"datos", datos}, {"mod", mod}, {"borrado", borrado}};
}

QByteArray peticion(const QString& clave, qint64 cursor, const json::array& cambios,
                    const char* equipo = "pc1") {
    json::object o;
    o["clave"] = aJ(clave);
    o["cursor"] = cursor;
    o["dispositivo"] = equipo;
    o["cambios"] = cambios;
    return QByteArray::fromStdString(json::serialize(o));
}

json::object leer(const QByteArray& b) {
    boost::system::error_code ec;
    json::value v = json::parse(json::string_view(b.constData(), size_t(b.size())), ec);
    return ec || !v.is_object() ? json::object() : v.as_object();
}

} // namespace

class TestServidorAgenda : public QObject {
    Q_OBJECT

public:
    explicit TestServidorAgenda(bool postgres) : m_postgres(postgres) {}

private:
    const bool m_postgres;
    std::unique_ptr<BasesPostgres> m_pg;
    std::unique_ptr<ServidorPrueba> m_srv;

    // Posts a pass and gives the reply; fails the test on anything but 200.
    json::object pasar(qint64 cursor, const json::array& cambios, const char* equipo = "pc1") {
        const auto r = m_srv->enviar(peticion(m_srv->clave(), cursor, cambios, equipo));
        if (r.estado != 200) qWarning() << "estado" << r.estado << r.cuerpo << r.error;
        return r.estado == 200 ? leer(r.cuerpo) : json::object();
    }
    json::array todo() { return pasar(0, {}).at("registros").as_array(); }

private slots:
    void initTestCase() {
        if (!m_postgres) return;
        if (const QString falta = PostgresPrueba::faltaPorque(); !falta.isEmpty()) QSKIP(qPrintable(falta));
        m_pg = std::make_unique<BasesPostgres>();
        QVERIFY2(m_pg->servidor().arrancado(), qPrintable(m_pg->servidor().error()));
    }
    void cleanupTestCase() { m_pg.reset(); }
    void init() {
        m_srv = std::make_unique<ServidorPrueba>();
        QVERIFY2(m_srv->arrancado(), qPrintable(m_srv->error()));
    }
    void cleanup() { m_srv.reset(); }

    void unaClaveIncorrectaSeRechaza() {
        const auto r = m_srv->enviar(peticion("otra", 0, {cambio("a", 5)}));
        QCOMPARE(r.estado, 403);
        QCOMPARE(r.cuerpo, QByteArray("{\"ok\":false,\"error\":\"Clave incorrecta\"}"));
        const auto casi = m_srv->enviar(peticion(m_srv->clave() + " ", 0, {cambio("a", 5)}));
        QCOMPARE(casi.estado, 403);
        QVERIFY(todo().empty()); // nothing of those requests was kept
    }

    void peticionesMalformadas_data() {
        QTest::addColumn<QByteArray>("cuerpo");
        const QByteArray c = "\"clave\":\"clave-de-prueba-0123456789\"";
        QTest::newRow("no es JSON") << QByteArray("{\"clave\":");
        QTest::newRow("vacía") << QByteArray();
        QTest::newRow("una lista") << QByteArray("[]");
        QTest::newRow("sin clave") << QByteArray("{\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[]}");
        QTest::newRow("clave numérica")
            << QByteArray("{\"clave\":5,\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[]}");
        QTest::newRow("cursor texto") << "{" + c + ",\"cursor\":\"0\",\"dispositivo\":\"d\",\"cambios\":[]}";
        QTest::newRow("sin dispositivo") << "{" + c + ",\"cursor\":0,\"cambios\":[]}";
        QTest::newRow("cambios objeto") << "{" + c + ",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":{}}";
        QTest::newRow("cambio no objeto") << "{" + c + ",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[1]}";
        const QByteArray pre = "{" + c + ",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[";
        QTest::newRow("id numérico")
            << pre + "{\"id\":1,\"tipo\":\"t\",\"datos\":\"{}\",\"mod\":1,\"borrado\":false}]}";
        QTest::newRow("datos objeto")
            << pre + "{\"id\":\"a\",\"tipo\":\"t\",\"datos\":{},\"mod\":1,\"borrado\":false}]}";
        QTest::newRow("mod texto")
            << pre + "{\"id\":\"a\",\"tipo\":\"t\",\"datos\":\"{}\",\"mod\":\"1\",\"borrado\":false}]}";
        QTest::newRow("borrado texto")
            << pre + "{\"id\":\"a\",\"tipo\":\"t\",\"datos\":\"{}\",\"mod\":1,\"borrado\":\"no\"}]}";
        QTest::newRow("sin tipo") << pre + "{\"id\":\"a\",\"datos\":\"{}\",\"mod\":1,\"borrado\":false}]}";
        // A good change before a bad one: the whole request is refused, the good one included.
        QTest::newRow("uno bueno y uno malo")
            << pre +
                   "{\"id\":\"b\",\"tipo\":\"t\",\"datos\":\"{}\",\"mod\":1,\"borrado\":false},{\"id\":2}]}";
        QTest::newRow("UTF-8 roto") << "{" + c + ",\"cursor\":0,\"dispositivo\":\"\xff\",\"cambios\":[]}";
        QTest::newRow("anidado sin fin") << QByteArray(100000, '[');
    }

    void peticionesMalformadas() {
        QFETCH(QByteArray, cuerpo);
        const auto r = m_srv->enviar(cuerpo);
        QCOMPARE(r.estado, 400);
        const json::object o = leer(r.cuerpo);
        QCOMPARE(o.at("ok"), json::value(false));
        QVERIFY(o.at("error").is_string());
        QVERIFY(todo().empty());
    }

    void soloSeAdmitePost_data() {
        QTest::addColumn<QByteArray>("metodo");
        for (const char* m : {"GET", "PUT", "PATCH", "DELETE", "OPTIONS", "HEAD"})
            QTest::newRow(m) << QByteArray(m);
    }

    void soloSeAdmitePost() {
        QFETCH(QByteArray, metodo);
        QNetworkAccessManager red;
        QNetworkRequest p{QUrl(m_srv->url())};
        QNetworkReply* r =
            metodo == "HEAD" ? red.head(p) : red.sendCustomRequest(p, metodo, QByteArray("{}"));
        QEventLoop bucle;
        connect(r, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
        bucle.exec();
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 405);
        QCOMPARE(r->rawHeader("Allow"), QByteArray("POST"));
        delete r;
        // Another path is not the service.
        const QString otra = m_srv->url().replace(QStringLiteral("api.php"), QStringLiteral("otra.php"));
        QVERIFY(ServidorPrueba::enviar(otra, peticion(m_srv->clave(), 0, {})).estado >= 400);
    }

    void unCuerpoDemasiadoGrandeSeRechazaAntesDeLeerlo() {
        ServidorPrueba::Opciones op;
        op.maxMb = 1;
        m_srv = std::make_unique<ServidorPrueba>(op);
        QVERIFY(m_srv->arrancado());
        const std::string grande(2 << 20, 'x');
        const auto r = m_srv->enviar(peticion(m_srv->clave(), 0, {cambio("a", 1, grande.c_str())}));
        QCOMPARE(r.estado, 413);
        QCOMPARE(leer(r.cuerpo).at("ok"), json::value(false));
        // Just under the limit is fine, and the service goes on answering.
        const std::string casi(900 << 10, 'x');
        QVERIFY(!pasar(0, {cambio("a", 1, casi.c_str())}).empty());
        QCOMPARE(todo().size(), size_t(1));
    }

    void laRespuestaLlevaLoDeLosDemas() {
        const json::object r1 =
            pasar(0, {cambio("a", 10, "{\"x\": [1, 2]}"), cambio("b", 11, "{}", true)}, "pc1");
        QCOMPARE(r1.at("ok"), json::value(true));
        QVERIFY(r1.at("registros").as_array().empty()); // pc1 holds what it has just sent
        const qint64 c1 = r1.at("cursor").as_int64();
        QVERIFY(c1 > 0);

        // Another computer: everything from 0, nothing from the cursor just handed out.
        const json::object r2 = pasar(0, {}, "pc2");
        const json::array& regs = r2.at("registros").as_array();
        QCOMPARE(regs.size(), size_t(2));
        QStringList claves;
        for (const auto& kv : regs[0].as_object())
            claves << aQ(kv.key());
        QCOMPARE(claves, (QStringList{"id", "mod", "tipo", "datos", "borrado"}));
        QCOMPARE(regs[0].at("id"), json::value("a"));
        QCOMPARE(regs[0].at("mod"), json::value(10));
        QCOMPARE(regs[0].at("tipo"), json::value("cita"));
        QCOMPARE(regs[0].at("datos"), json::value("{\"x\": [1, 2]}")); // the text as received
        QCOMPARE(regs[0].at("borrado"), json::value(0));
        QCOMPARE(regs[1].at("borrado"), json::value(1));
        QCOMPARE(r2.at("cursor").as_int64(), c1);
        const json::object r3 = pasar(c1, {cambio("c", 3)}, "pc2");
        QVERIFY(r3.at("registros").as_array().empty());
        QVERIFY(r3.at("cursor").as_int64() > c1);
        const json::object r4 = pasar(c1, {}, "pc1");
        QCOMPARE(r4.at("registros").as_array().size(), size_t(1));
        QCOMPARE(r4.at("registros").at(0).at("id"), json::value("c"));
        QCOMPARE(r4.at("cursor"), r3.at("cursor"));
        const json::object r5 = pasar(r4.at("cursor").as_int64(), {});
        QVERIFY(r5.at("registros").as_array().empty());
        QCOMPARE(r5.at("cursor"), r3.at("cursor"));
    }

    // A first upload gets back only what it did not bring: the versions of others that beat its
    // own, and the records it did not have. What it sent and the service kept, or already had
    // exactly so, does not come back.
    void unaPrimeraSubidaNoRecibeLoQueEnvia() {
        pasar(0,
              {cambio("ajeno", 1), cambio("gana", 50, "{\"de\":\"pc2\"}"), cambio("igual", 7, "{\"v\":1}")},
              "pc2");
        json::array cambios;
        for (int k = 0; k < 500; ++k)
            cambios.push_back(cambio(("r" + std::to_string(k)).c_str(), 100 + k));
        cambios.push_back(cambio("gana", 40, "{\"de\":\"pc1\"}"));
        cambios.push_back(cambio("igual", 7, "{\"v\":1}"));
        const json::object r = pasar(0, cambios, "pc1");
        QMap<QString, json::value> llegan;
        for (const json::value& x : r.at("registros").as_array())
            llegan.insert(aQ(x.at("id").as_string()), x.at("datos"));
        QCOMPARE(llegan.keys(), (QStringList{"ajeno", "gana"}));
        QCOMPARE(llegan.value("gana"), json::value("{\"de\":\"pc2\"}"));
        // Nothing was left out of the base, and the cursor covers what this pass wrote.
        QCOMPARE(todo().size(), size_t(503));
        QVERIFY(pasar(r.at("cursor").as_int64(), {}, "pc3").at("registros").as_array().empty());
    }

    // A reply carries at most a page: by count, by the bytes of its records (a record larger than
    // that still goes, alone), in sequence order, with the cursor where the page ends and "mas"
    // while records remain. Paging from 0 brings every record once, in the order they were kept.
    void lasRespuestasVanPorPaginas_data() {
        QTest::addColumn<qint64>("porPagina");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QList<int>>("tamanos"); // of each record's values, in sending order
        QTest::addColumn<QList<int>>("paginas"); // records per page
        QTest::newRow("por número") << qint64(3) << qint64(0) << QList<int>(7, 10) << QList<int>{3, 3, 1};
        QTest::newRow("justo dos páginas") << qint64(3) << qint64(0) << QList<int>(6, 10) << QList<int>{3, 3};
        QTest::newRow("una sola") << qint64(10) << qint64(0) << QList<int>(4, 10) << QList<int>{4};
        QTest::newRow("por bytes") << qint64(100) << qint64(2500) << QList<int>(5, 1000)
                                   << QList<int>{2, 2, 1};
        QTest::newRow("uno enorme va solo")
            << qint64(100) << qint64(2500) << QList<int>{10, 10, 9000, 10, 10} << QList<int>{2, 1, 2};
        QTest::newRow("el primero enorme")
            << qint64(100) << qint64(2500) << QList<int>{9000, 9000, 10} << QList<int>{1, 1, 1};
    }

    void lasRespuestasVanPorPaginas() {
        QFETCH(qint64, porPagina);
        QFETCH(qint64, bytes);
        QFETCH(QList<int>, tamanos);
        QFETCH(QList<int>, paginas);
        ServidorPrueba::Opciones op;
        op.paginaRegistros = porPagina;
        op.paginaBytes = bytes;
        m_srv = std::make_unique<ServidorPrueba>(op);
        QVERIFY2(m_srv->arrancado(), qPrintable(m_srv->error()));
        json::array cambios;
        QStringList enviados;
        for (int k = 0; k < tamanos.size(); ++k) {
            const std::string datos = "{\"t\":\"" + std::string(size_t(tamanos[k]), 'x') + "\"}";
            enviados << QStringLiteral("r%1").arg(k);
            cambios.push_back(cambio(qPrintable(enviados.last()), 100 + k, datos.c_str()));
        }
        // Sent one at a time, so the sequence order is known whatever the base does with a batch;
        // from its own cursor, pc2 gets nothing back and the highest sequence.
        qint64 ultimo = 0;
        for (const json::value& c : cambios)
            ultimo = pasar(ultimo, {c}, "pc2").at("cursor").as_int64();

        QStringList llegan;
        QList<int> vistas;
        qint64 cursor = 0;
        for (int vuelta = 0; vuelta < 20; ++vuelta) {
            const json::object r = pasar(cursor, {}, "pc1");
            const json::array& regs = r.at("registros").as_array();
            for (const json::value& x : regs)
                llegan << aQ(x.at("id").as_string());
            vistas << int(regs.size());
            const qint64 siguiente = r.at("cursor").as_int64();
            QVERIFY(siguiente > cursor);
            cursor = siguiente;
            const bool mas = r.contains("mas");
            if (mas) QCOMPARE(r.at("mas"), json::value(true));
            if (!mas) break;
        }
        QCOMPARE(vistas, paginas);
        QCOMPARE(llegan, enviados);
        QCOMPARE(cursor, ultimo);
        const json::object despues = pasar(cursor, {}, "pc1");
        QVERIFY(despues.at("registros").as_array().empty());
        QVERIFY(!despues.contains("mas"));
    }

    // What a computer sends again exactly as kept is left out of its pages too, and the page
    // still holds as many of the others as it may; the cursor covers what was left out.
    void unaPaginaDejaFueraLoQueTieneElQueEnvia() {
        ServidorPrueba::Opciones op;
        op.paginaRegistros = 3;
        m_srv = std::make_unique<ServidorPrueba>(op);
        QVERIFY2(m_srv->arrancado(), qPrintable(m_srv->error()));
        qint64 ultimo = 0;
        for (const char* id : {"a", "b", "c", "d", "e", "f", "g", "h"})
            ultimo = pasar(ultimo, {cambio(id, 5)}, "pc2").at("cursor").as_int64();
        const json::object r1 = pasar(0, {cambio("b", 5), cambio("c", 5), cambio("d", 5)}, "pc1");
        QStringList primera;
        for (const json::value& x : r1.at("registros").as_array())
            primera << aQ(x.at("id").as_string());
        QCOMPARE(primera, (QStringList{"a", "e", "f"}));
        QCOMPARE(r1.at("mas"), json::value(true));
        const json::object r2 = pasar(r1.at("cursor").as_int64(), {}, "pc1");
        QStringList segunda;
        for (const json::value& x : r2.at("registros").as_array())
            segunda << aQ(x.at("id").as_string());
        QCOMPARE(segunda, (QStringList{"g", "h"}));
        QVERIFY(!r2.contains("mas"));

        // The held ones right after a full page, and nothing else: covered by the cursor, and no
        // page of nothing to come.
        const json::object r3 =
            pasar(0, {cambio("d", 5), cambio("e", 5), cambio("f", 5), cambio("g", 5), cambio("h", 5)}, "pc3");
        QStringList tercera;
        for (const json::value& x : r3.at("registros").as_array())
            tercera << aQ(x.at("id").as_string());
        QCOMPARE(tercera, (QStringList{"a", "b", "c"}));
        QVERIFY(!r3.contains("mas"));
        QCOMPARE(r3.at("cursor").as_int64(), ultimo);
        QCOMPARE(r2.at("cursor").as_int64(), ultimo);
    }

    void laRespuestaSeComprimeConGzipSiSePide() {
        json::array cambios;
        for (int k = 0; k < 200; ++k)
            cambios.push_back(
                cambio(("r" + std::to_string(k)).c_str(), k, "{\"texto\":\"una nota bastante larga\"}"));
        pasar(0, cambios);
        const QByteArray cuerpo = peticion(m_srv->clave(), 0, {});
        auto pedir = [&](const QByteArray& codificaciones, QByteArray* codificacion) {
            QNetworkAccessManager red;
            QNetworkRequest p{QUrl(m_srv->url())};
            p.setRawHeader("Content-Type", "application/json");
            // Set by hand, Qt leaves the body as it comes; unset, Qt offers its own and expands it.
            if (!codificaciones.isNull()) p.setRawHeader("Accept-Encoding", codificaciones);
            QNetworkReply* r = red.post(p, cuerpo);
            QEventLoop bucle;
            connect(r, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
            bucle.exec();
            *codificacion = r->rawHeader("Content-Encoding");
            const QByteArray res = r->readAll();
            delete r;
            return res;
        };
        QByteArray cod;
        const QByteArray plano = pedir("identity", &cod);
        QVERIFY(cod.isEmpty());
        QCOMPARE(leer(plano).at("registros").as_array().size(), size_t(200));
        const QByteArray gzip = pedir("gzip, deflate, br", &cod);
        QCOMPARE(cod, QByteArray("gzip"));
        QVERIFY(gzip.size() < plano.size() / 4);
        pedir("br", &cod);
        QVERIFY(cod.isEmpty()); // never brotli: far too slow for a large agenda
        // The same reply as the plain one, but for the service's clock, which has moved on.
        json::object sinPedir = leer(pedir(QByteArray(), &cod));
        json::object sinComprimir = leer(plano);
        QVERIFY(sinPedir.at("ahora").as_int64() >= sinComprimir.at("ahora").as_int64());
        sinPedir.erase("ahora");
        sinComprimir.erase("ahora");
        QCOMPARE(json::serialize(sinPedir), json::serialize(sinComprimir));
    }

    void seQuedaLaVersionDeSelloMayor() {
        pasar(0, {cambio("r", 10, "{\"v\":\"a\"}")}, "pc1");
        // An older version loses; the reply gives the sender the stored one.
        const json::object r = pasar(0, {cambio("r", 5, "{\"v\":\"b\"}")}, "pc2");
        QCOMPARE(r.at("registros").as_array().size(), size_t(1));
        QCOMPARE(r.at("registros").at(0).at("datos"), json::value("{\"v\":\"a\"}"));
        QCOMPARE(r.at("registros").at(0).at("mod"), json::value(10));
        const qint64 cursor = r.at("cursor").as_int64();

        // The same stamp with other content: the later arrival wins and travels anew.
        const json::object t = pasar(cursor, {cambio("r", 10, "{\"v\":\"c\"}")}, "pc3");
        QVERIFY(t.at("registros").as_array().empty());
        const qint64 cursorT = t.at("cursor").as_int64();
        QVERIFY(cursorT > cursor);
        const json::object otro = pasar(cursor, {}, "pc1");
        QCOMPARE(otro.at("registros").as_array().size(), size_t(1));
        QCOMPARE(otro.at("registros").at(0).at("datos"), json::value("{\"v\":\"c\"}"));

        // The very same version again (a reply lost on its way): nothing new for anyone.
        const json::object u = pasar(cursorT, {cambio("r", 10, "{\"v\":\"c\"}")}, "pc3");
        QVERIFY(u.at("registros").as_array().empty());
        QCOMPARE(u.at("cursor").as_int64(), cursorT);

        // A deletion is a version like any other and keeps travelling as a tombstone.
        pasar(cursorT, {cambio("r", 11, "{\"v\":\"c\"}", true)}, "pc1");
        const json::object v = pasar(cursorT, {}, "pc2");
        QCOMPARE(v.at("registros").at(0).at("borrado"), json::value(1));
        const json::array t2 = todo();
        QCOMPARE(t2.size(), size_t(1));
        QCOMPARE(t2[0].at("borrado"), json::value(1));
        QCOMPARE(t2[0].at("datos"), json::value("{\"v\":\"c\"}"));
    }

    void losTextosRarosSeGuardanTalCual() {
        const char* id = "x'); DROP TABLE registros; --";
        const char* datos = "{\"t\":\"Ñandú 😀 \\\" ' %s \\u0000\"}";
        pasar(0, {cambio(id, 1, datos, false, "ti\"po")});
        const json::array t = todo();
        QCOMPARE(t.size(), size_t(1));
        QCOMPARE(t[0].at("id"), json::value(id));
        QCOMPARE(t[0].at("tipo"), json::value("ti\"po"));
        QCOMPARE(t[0].at("datos"), json::value(datos));
    }

    void laBaseSobreviveAUnReinicio() {
        ServidorPrueba::Opciones op;
        const QString base = m_srv->base();
        const qint64 cursor = pasar(0, {cambio("a", 1), cambio("b", 2)}).at("cursor").as_int64();
        m_srv->parar();
        QVERIFY(m_srv->registro().contains(QStringLiteral("detenido")));
        op.base = base;
        auto otro = std::make_unique<ServidorPrueba>(op);
        QVERIFY(otro->arrancado());
        m_srv.swap(otro);
        QCOMPARE(todo().size(), size_t(2));
        const json::object r = pasar(cursor, {cambio("c", 3)});
        QVERIFY(r.at("cursor").as_int64() > cursor);
        QCOMPARE(pasar(cursor, {}, "pc2").at("registros").as_array().size(), size_t(1));
    }

    // The base's write-ahead log deleted (or the base moved away) while the service runs: no
    // change is answered "ok" that a crash then loses, and the service says why it refuses.
    void unFicheroDeLaBaseBorradoNoDaOk_data() {
        QTest::addColumn<QString>("borrar");
        QTest::addColumn<bool>("paseDespues");
        QTest::newRow("registro, con un pase después") << QStringLiteral("-wal") << true;
        QTest::newRow("registro, sin pase hasta el fallo") << QStringLiteral("-wal") << false;
        QTest::newRow("la base movida") << QString() << true;
    }

    void unFicheroDeLaBaseBorradoNoDaOk() {
        if (m_postgres) QSKIP("solo hay ficheros de la base con SQLite");
        QFETCH(QString, borrar);
        QFETCH(bool, paseDespues);
        QTemporaryDir dir;
        ServidorPrueba::Opciones op;
        op.base = dir.filePath(QStringLiteral("agenda.sqlite"));
        m_srv = std::make_unique<ServidorPrueba>(op);
        QVERIFY(m_srv->arrancado());
        QSet<QString> aceptados;
        auto enviar = [&](int desde, int cuantos) {
            json::array cambios;
            for (int k = desde; k < desde + cuantos; ++k)
                cambios.push_back(cambio(("r" + std::to_string(k)).c_str(), 100 + k, "{\"t\":\"una cita\"}"));
            const auto r = m_srv->enviar(peticion(m_srv->clave(), 0, cambios));
            if (r.estado == 200 && leer(r.cuerpo).at("ok") == json::value(true))
                for (int k = desde; k < desde + cuantos; ++k)
                    aceptados.insert(QStringLiteral("r%1").arg(k));
            return r;
        };
        for (int k = 0; k < 10; ++k)
            QCOMPARE(enviar(k * 30, 30).estado, 200);
        QCOMPARE(aceptados.size(), 300);

        if (borrar.isEmpty())
            QVERIFY(QFile::rename(op.base, op.base + QStringLiteral(".movida")));
        else
            QVERIFY(QFile::remove(op.base + borrar));
        if (paseDespues) {
            for (int k = 10; k < 13; ++k) {
                const auto r = enviar(k * 30, 30);
                QCOMPARE(r.estado, 500);
                const QString error = aQ(leer(r.cuerpo).at("error").as_string());
                QVERIFY2(error.contains(borrar.isEmpty() ? QStringLiteral("fichero de la base")
                                                         : QStringLiteral("registro de escritura")),
                         qPrintable(error));
            }
        }
        // Found out and logged by the service itself, with or without a pass.
        QTRY_VERIFY_WITH_TIMEOUT(m_srv->registro().contains(QStringLiteral("se ha borrado o cambiado")),
                                 10000);
        QCOMPARE(m_srv->enviar(peticion(m_srv->clave(), 0, {})).estado, 500); // any pass, from now on
        m_srv->matar();
        if (borrar.isEmpty()) return; // the base it had open is not the one there now

        m_srv = std::make_unique<ServidorPrueba>(op);
        QVERIFY(m_srv->arrancado());
        QSet<QString> enLaBase;
        for (const json::value& x : todo())
            enLaBase.insert(aQ(x.at("id").as_string()));
        for (const QString& id : aceptados)
            QVERIFY2(enLaBase.contains(id), qPrintable(id + QStringLiteral(" se aceptó y se ha perdido")));
        // The service works again once restarted.
        QCOMPARE(enviar(1000, 1).estado, 200);
    }

    // The base holds the office's clients: no other user of the machine reads it, nor its
    // companions; a base that others could read is closed to them when the service opens it.
    void laBaseSoloLaLeeElServicio_data() {
        QTest::addColumn<bool>("yaExistia");
        QTest::newRow("nueva") << false;
        QTest::newRow("hecha antes, legible por todos") << true;
    }

    void laBaseSoloLaLeeElServicio() {
        if (m_postgres) QSKIP("los permisos de PostgreSQL son cosa de su servidor");
        QFETCH(bool, yaExistia);
        QTemporaryDir dir;
        ServidorPrueba::Opciones op;
        op.base = dir.filePath(QStringLiteral("agenda.sqlite"));
        if (yaExistia) {
            m_srv = std::make_unique<ServidorPrueba>(op);
            QVERIFY(m_srv->arrancado());
            m_srv->matar(); // the log and the shared memory stay behind
            for (const char* f : {"", "-wal", "-shm"})
                QVERIFY(QFile::setPermissions(op.base + f, QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ReadGroup | QFile::ReadOther));
        }
        m_srv = std::make_unique<ServidorPrueba>(op);
        QVERIFY(m_srv->arrancado());
        QVERIFY(!pasar(0, {cambio("a", 1, "{\"dni\":\"12345678Z\"}")}).empty());
        for (const char* f : {"", "-wal", "-shm"}) {
            QVERIFY2(QFile::exists(op.base + f), f);
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(op.base + f).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, mode_t(0600));
        }
        if (yaExistia) QVERIFY(m_srv->registro().contains(QStringLiteral("era legible por otros usuarios")));
    }

    void pasesEnParaleloNoPierdenNada() {
        QNetworkAccessManager red;
        QList<QNetworkReply*> respuestas;
        constexpr int kEquipos = 24;
        for (int k = 0; k < kEquipos; ++k) {
            QNetworkRequest p{QUrl(m_srv->url())};
            p.setRawHeader("Content-Type", "application/json");
            const std::string id = "r" + std::to_string(k);
            respuestas << red.post(p, peticion(m_srv->clave(), 0, {cambio(id.c_str(), 100 + k)},
                                               ("pc" + std::to_string(k)).c_str()));
        }
        QSet<qint64> cursores;
        for (QNetworkReply* r : respuestas) {
            if (!r->isFinished()) {
                QEventLoop bucle;
                connect(r, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
                bucle.exec();
            }
            QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            cursores.insert(leer(r->readAll()).at("cursor").as_int64());
            delete r;
        }
        QCOMPARE(cursores.size(), kEquipos); // every pass got a sequence of its own
        QCOMPARE(todo().size(), size_t(kEquipos));
    }

    void sinClaveNoArranca() {
        QProcess p;
        p.start(ServidorPrueba::binario(), {"--puerto", "0", "--base", QDir::temp().filePath("x.sqlite"),
                                            "--clave-fichero", "/no/existe"});
        QVERIFY(p.waitForFinished(5000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(!QFile::exists(QDir::temp().filePath("x.sqlite")));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return enSqliteYPostgres<TestServidorAgenda>(argc, argv);
}
#include "test_servidor_agenda.moc"
