// A synchronisation pass against a scripted peer: the request on the wire, when passes start,
// and every way a reply can go wrong.
#include "apoyo/entorno_prueba.h"
#include "apoyo/servidor_falso.h"
#include "datos/almacen.h"
#include "datos/sincronizacion.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace {

// The state text is the same for each kind of failed pass; the precise reason goes to the log, in
// a line with "sync: ".
const QString kSinConexion =
    QStringLiteral("Sin conexión con el servidor (los cambios se guardan y se enviarán luego)");

json::object datos(std::initializer_list<std::pair<json::string_view, json::value_ref>> v) {
    return json::object(v);
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike.
QByteArray leerEntero(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Time and network are driven separately: delays pass when a test calls avanzar() on the clock of
// the environment, while requests and replies travel through the real event loop. Hence the
// pattern of waiting for a signal of the peer before moving the clock or changing the store.
class TestSincronizacion : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Answers with what responder() has queued, and keeps the requests it received so that tests
    // can inspect them.
    std::unique_ptr<ServidorFalso> m_falso;

    // Asks for the store at each use instead of keeping a reference, because Almacen::reiniciar()
    // discards the current one.
    Almacen& a() { return Almacen::yo(); }

    // Runs one pass and waits for its end; true when it succeeded.
    bool pasar() {
        // The spy has to exist before the call: a pass may end inside sincronizar(), and the
        // signal would be lost. For the same reason the next check waits only if nothing has
        // arrived yet.
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().sincronizar();
        if (fin.isEmpty() && !fin.wait(10000)) return false;
        return fin.last().at(0).toBool();
    }
    // For tests that made their spy earlier and do something between the start and the end of the
    // pass.
    bool esperarFin(QSignalSpy& fin) { return !fin.isEmpty() || fin.wait(10000); }

    // Body of request n, counting from 0 over the whole test, the one made by conectar() included.
    // A body that is not JSON throws and so fails the test.
    json::object cuerpo(int n) {
        const QByteArray b = m_falso->peticiones().at(n).cuerpo;
        return json::parse(json::string_view(b.constData(), size_t(b.size()))).as_object();
    }

    // A loaded store that talks to the scripted peer, after one successful pass.
    void conectar() {
        a().cargarDe(m_entorno->ficheroAgenda());
        // Made after loading, which asks for a pass of its own, so that the end seen here belongs
        // to the pass with a server.
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().cambiarServidor(m_falso->url(), QStringLiteral("clave-1"));
        QVERIFY(esperarFin(fin));
        QVERIFY(fin.last().at(0).toBool());
        m_entorno->reloj().avanzar(1000); // lets the saves asked for so far happen
        a().esperarGuardado();
    }

private slots:
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        m_falso = std::make_unique<ServidorFalso>();
    }
    void cleanup() {
        // These limits are static and would carry over into the next test. Qt Test runs cleanup()
        // after a failed test too, so they are restored here and not at the end of the tests that
        // lower them.
        PasoSync::limiteMs = PasoSync::kLimitePorDefectoMs;
        PasoSync::maxBytesRespuesta = PasoSync::kMaxRespuestaPorDefecto;
        m_entorno.reset();
        m_falso.reset();
    }

    // Without a server a pass still counts as asked for, but it ends within the call: the state
    // text is set and one change is announced.
    void sinServidorNoSeEnviaNada() {
        a().cargarDe(m_entorno->ficheroAgenda());
        QSignalSpy cambio(&a(), &Almacen::cambio);
        const int pedidos = a().pasosPedidos();
        a().sincronizar();
        QCOMPARE(a().pasosPedidos(), pedidos + 1);
        QVERIFY(a().sinConexion());
        QVERIFY(!a().sincronizando());
        QCOMPARE(a().estadoSync(),
                 QStringLiteral("No hay servidor configurado: la agenda solo se guarda en este equipo"));
        QCOMPARE(cambio.count(), 1);
        // The service hears first from the pass that follows its configuration.
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().cambiarServidor(m_falso->url(), QStringLiteral("clave-1"));
        QVERIFY(esperarFin(fin));
        // A count of exactly one shows that neither loading nor the pass asked for above had sent
        // anything.
        QCOMPARE(int(m_falso->peticiones().size()), 1);
        QCOMPARE(cuerpo(0).at("clave").as_string(), "clave-1");
    }

    // Checks the exact shape of the request: the keys and their order, which records go, and how
    // their data is wrapped.
    void laPeticionLlevaLoQueDebe() {
        conectar();
        a().guardar(QStringLiteral("cita"), datos({{"titulo", "Visita"}}), QStringLiteral("c1"));
        QVERIFY(pasar()); // c1 is clean now
        a().guardar(QStringLiteral("cliente"), datos({{"nombre", "Ana Ñúñez"}, {"n", 3}}),
                    QStringLiteral("k1"));
        // Created and deleted between two passes, so the service has not heard of it. It is sent
        // all the same, as a deleted record.
        a().guardar(QStringLiteral("tarea"), datos({{"hecha", true}}), QStringLiteral("t1"));
        a().borrar(QStringLiteral("t1"));
        // Read before the pass, because the reply may move the cursor and the request must carry
        // the old one.
        const qint64 cursor = a().cursor();
        const int antes = int(m_falso->peticiones().size());
        QVERIFY(pasar());
        QCOMPARE(m_falso->peticiones().size(), antes + 1);
        const auto& p = m_falso->peticiones().last();
        QCOMPARE(p.metodo, QByteArray("POST"));
        QCOMPARE(p.ruta, QByteArray("/agenda_quelmar/api.php"));
        QCOMPARE(p.veces("Content-Type"), 1);
        QCOMPARE(p.cabecera("Content-Type"), QByteArray("application/json"));

        const json::object o = cuerpo(antes);
        QStringList claves;
        // A Boost.JSON object keeps its keys in the order in which they were parsed, so this list
        // shows the order on the wire.
        for (const auto& kv : o)
            claves << aQ(kv.key());
        QCOMPARE(claves, (QStringList{"clave", "cursor", "dispositivo", "cambios"}));
        QCOMPARE(o.at("clave"), json::value("clave-1"));
        QCOMPARE(o.at("cursor").as_int64(), cursor);
        QCOMPARE(aQ(o.at("dispositivo").as_string()), a().dispositivo());
        const json::array& cambios = o.at("cambios").as_array();
        QCOMPARE(cambios.size(), size_t(2)); // only the dirty ones, deleted ones included
        const json::object& k1 = cambios[0].as_object();
        QStringList orden;
        for (const auto& kv : k1)
            orden << aQ(kv.key());
        QCOMPARE(orden, (QStringList{"id", "tipo", "datos", "mod", "borrado"}));
        QCOMPARE(k1.at("id"), json::value("k1"));
        QCOMPARE(k1.at("tipo"), json::value("cliente"));
        // The data travels as a string that holds JSON, not as a nested object, so it has to be
        // parsed a second time to be compared.
        QVERIFY(k1.at("datos").is_string());
        QCOMPARE(json::parse(k1.at("datos").as_string()),
                 json::value(datos({{"nombre", "Ana Ñúñez"}, {"n", 3}})));
        QCOMPARE(k1.at("mod").as_int64(), a().porId("k1")->mod);
        QCOMPARE(k1.at("borrado"), json::value(false));
        QCOMPARE(cambios[1].at("id"), json::value("t1"));
        QCOMPARE(cambios[1].at("borrado"), json::value(true));
    }

    void unPasoBuenoAceptaFusionaYGuarda() {
        conectar();
        // The change also schedules a pass 3 s later, which is used up first so that it cannot mix
        // with the pass under test.
        a().guardar(QStringLiteral("cita"), datos({{"titulo", "Uno"}}), QStringLiteral("c1"));
        // The pass 3 s after the change fails, so c1 is still dirty for the pass under test.
        m_falso->responder(503, "{}");
        QSignalSpy primero(&a(), &Almacen::sincronizado);
        m_entorno->reloj().avanzar(3000);
        QVERIFY(esperarFin(primero));
        QVERIFY(a().porId("c1")->sucio);
        // Leaves no save pending, so the count of writes taken below is stable.
        a().esperarGuardado();
        // Nothing moves the test clock during the pass, so the time of the last synchronisation
        // can be compared exactly.
        const QDateTime ahora = m_entorno->reloj().ahoraLocal();
        // Brings one new record and a cursor with a fraction, which is stored as 42. It does not
        // mention c1: a good reply accepts all that was sent.
        m_falso->responder(200,
                           "{\"ok\":true,\"registros\":[{\"id\":\"x1\",\"mod\":77,\"tipo\":\"nota\","
                           "\"datos\":\"{\\\"texto\\\":\\\"hola\\\"}\",\"borrado\":0}],\"cursor\":42.9}");
        QSignalSpy cambio(&a(), &Almacen::cambio);
        const quint64 escrituras = a().escriturasHechas();
        a().sincronizar();
        QVERIFY(a().sincronizando());
        QCOMPARE(cambio.count(), 1);
        // Safe to make after the start: the reply is read by the event loop, which has not run
        // since.
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        QVERIFY(esperarFin(fin));
        QVERIFY(fin.last().at(0).toBool());
        QCOMPARE(cambio.count(), 2); // start and end: the merge itself announces nothing
        QVERIFY(!a().sincronizando());
        QVERIFY(!a().sinConexion());
        QCOMPARE(a().estadoSync(), QStringLiteral("Sincronizada"));
        QCOMPARE(a().ultimaSync().value(), ahora);
        QCOMPARE(a().cursor(), 42);
        QVERIFY(!a().porId("c1")->sucio);
        QCOMPARE(a().pendientes(), 0);
        const RegistroPtr x = a().porId("x1");
        QVERIFY(x);
        QCOMPARE(x->tipo, QStringLiteral("nota"));
        QCOMPARE(x->s("texto"), QStringLiteral("hola"));
        // A record from the service must arrive clean, or the next pass would send it straight
        // back.
        QVERIFY(!x->sucio);
        // The merge starts no pass of its own; the save comes 400 ms later.
        const int pedidos = a().pasosPedidos();
        // 399 ms and then 1 ms pin the delay down from both sides: no write just before it,
        // exactly one at it.
        m_entorno->reloj().avanzar(399);
        a().esperarGuardado();
        QCOMPARE(a().escriturasHechas(), escrituras);
        m_entorno->reloj().avanzar(1);
        a().esperarGuardado();
        QCOMPARE(a().escriturasHechas(), escrituras + 1);
        // Longer than the 3 s that follow a local change, so it would show a pass if merging were
        // taken for one. It stays well short of the pass made each minute.
        m_entorno->reloj().avanzar(4000);
        QCOMPARE(a().pasosPedidos(), pedidos);
    }

    // An idle program writes nothing: a pass that brings nothing, accepts nothing and keeps the
    // cursor leaves the file untouched (at 100k records each rewrite is tens of MB); any of the
    // three rewrites it, 400 ms later as for any change.
    void unPasoSinNadaNuevoNoReescribeElFichero_data() {
        QTest::addColumn<QByteArray>("respuesta");
        QTest::addColumn<bool>("conCambioLocal");
        QTest::addColumn<bool>("escribe");
        // Repeats the cursor that the test has already received, so nothing in it is new.
        const QByteArray vacia = "{\"ok\":true,\"registros\":[],\"cursor\":5}";
        QTest::newRow("nada nuevo") << vacia << false << false;
        QTest::newRow("trae un registro")
            << QByteArray("{\"ok\":true,\"registros\":[{\"id\":\"x1\",\"mod\":77,\"tipo\":\"nota\","
                          "\"datos\":\"{}\",\"borrado\":0}],\"cursor\":5}")
            << false << true;
        QTest::newRow("otro cursor") << QByteArray("{\"ok\":true,\"registros\":[],\"cursor\":6}") << false
                                     << true;
        // The reply is the empty one; the write comes from the sent record ceasing to be dirty,
        // which the file must remember.
        QTest::newRow("acepta lo enviado") << vacia << true << true;
    }
    void unPasoSinNadaNuevoNoReescribeElFichero() {
        QFETCH(QByteArray, respuesta);
        QFETCH(bool, conCambioLocal);
        QFETCH(bool, escribe);
        conectar();
        // Sets the cursor to 5 beforehand. Otherwise the "nothing new" reply would itself change
        // the cursor and cause a write.
        m_falso->responder(200, "{\"ok\":true,\"registros\":[],\"cursor\":5}");
        QVERIFY(pasar());
        m_entorno->reloj().avanzar(1000);
        a().esperarGuardado();
        if (conCambioLocal) {
            a().guardar(QStringLiteral("cita"), datos({{"titulo", "Uno"}}), QStringLiteral("c1"));
            // The local change reaches the file before the count is taken, so the one write
            // expected later can come only from its acceptance.
            a().guardarYa();
            a().esperarGuardado();
        }
        const QString fichero = m_entorno->ficheroAgenda();
        const QDateTime antes = QFileInfo(fichero).lastModified();
        const QByteArray contenido = leerEntero(fichero);
        const quint64 escrituras = a().escriturasHechas();

        m_falso->responder(200, respuesta);
        QVERIFY(pasar());
        // Past the 400 ms of a save but short of the 3 s of an automatic pass, so just the effect
        // of this pass is measured.
        m_entorno->reloj().avanzar(1000);
        a().esperarGuardado();
        QCOMPARE(a().escriturasHechas(), escrituras + (escribe ? 1 : 0));
        if (!escribe) {
            // Date and content are checked besides the counter, which shows that the file on disk
            // was really left alone.
            QCOMPARE(QFileInfo(fichero).lastModified(), antes);
            QCOMPARE(leerEntero(fichero), contenido);
            // Leaving the window does not write it either; closing does, with the pass's time.
            a().guardarSiHaceFalta();
            a().esperarGuardado();
            QCOMPARE(a().escriturasHechas(), escrituras);
            a().guardarYa();
            QVERIFY(a().esperarGuardado());
            QVERIFY(leerEntero(fichero) != contenido);
        }
    }

    // "crudo" is what the peer sends byte for byte, status line included, so that broken HTTP can
    // be tested too. "motivo" is a fragment expected in the log line; where it is empty, just the
    // presence of one line is checked.
    void fallos_data() {
        QTest::addColumn<QByteArray>("crudo");
        QTest::addColumn<QString>("motivo");
        const auto r = [](int estado, const QByteArray& cuerpo) {
            return ServidorFalso::respuesta(estado, cuerpo);
        };
        // Every reply also carries a valid record and a cursor: none of it may be applied.
        const QByteArray bueno =
            "{\"id\":\"nuevo\",\"mod\":5,\"tipo\":\"nota\",\"datos\":\"{}\",\"borrado\":0}";
        QTest::newRow("estado 500") << r(500, "{\"ok\":true,\"registros\":[" + bueno + "],\"cursor\":9}")
                                    << "El servidor responde 500";
        // The body alone would be a good reply: the HTTP status decides before it.
        QTest::newRow("estado 404") << r(404, "{\"ok\":true}") << "El servidor responde 404";
        // The redirection is not followed; the 302 itself is the failure that gets reported.
        QTest::newRow("redirección") << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\n"
                                                   "Content-Length: 0\r\nConnection: close\r\n\r\n")
                                     << "El servidor responde 302";
        QTest::newRow("no es JSON") << r(200, "<html>error</html>") << "no es JSON";
        QTest::newRow("vacío") << r(200, "") << "no es JSON";
        // The bytes ff and fe cannot occur in UTF-8, so the text is rejected although its
        // structure is right.
        QTest::newRow("UTF-8 roto") << r(200, "{\"ok\":true,\"error\":\"\xff\xfe\"}") << "no es JSON";
        QTest::newRow("demasiado anidado")
            << r(200, QByteArray(200, '[') + QByteArray(200, ']')) << "no es JSON";
        QTest::newRow("una lista") << r(200, "[1,2]") << "no es un objeto";
        QTest::newRow("ok falso sin error")
            << r(200, "{\"ok\":false,\"registros\":[" + bueno + "]}") << "Respuesta no válida";
        QTest::newRow("ok falso con error")
            << r(200, "{\"ok\":false,\"error\":\"Clave incorrecta\"}") << "Clave incorrecta";
        QTest::newRow("sin ok") << r(200, "{\"registros\":[" + bueno + "],\"cursor\":9}")
                                << "Respuesta no válida";
        QTest::newRow("ok como texto") << r(200, "{\"ok\":\"true\",\"cursor\":9}") << "Respuesta no válida";
        QTest::newRow("ok como 1") << r(200, "{\"ok\":1,\"cursor\":9}") << "Respuesta no válida";
        QTest::newRow("registros no lista")
            << r(200, "{\"ok\":true,\"registros\":{\"a\":1},\"cursor\":9}") << "registros";
        // The good record comes first and the 7 second, hence "registro 1". The good one must not
        // be merged either.
        QTest::newRow("registro no objeto")
            << r(200, "{\"ok\":true,\"registros\":[" + bueno + ",7],\"cursor\":9}") << "registro 1";
        QTest::newRow("id numérico") << r(200, "{\"ok\":true,\"registros\":[" + bueno +
                                                   ",{\"id\":3,\"mod\":1,\"tipo\":\"nota\"}],\"cursor\":9}")
                                     << "\"id\"";
        QTest::newRow("mod texto") << r(200,
                                        "{\"ok\":true,\"registros\":[" + bueno +
                                            ",{\"id\":\"b\",\"mod\":\"1\",\"tipo\":\"nota\"}],\"cursor\":9}")
                                   << "\"mod\"";
        // A number, but far outside int64: it is refused, not clipped.
        QTest::newRow("mod enorme") << r(200,
                                         "{\"ok\":true,\"registros\":[" + bueno +
                                             ",{\"id\":\"b\",\"mod\":1e300,\"tipo\":\"nota\"}],\"cursor\":9}")
                                    << "\"mod\"";
        QTest::newRow("sin tipo") << r(200,
                                       "{\"ok\":true,\"registros\":[" + bueno + ",{\"id\":\"b\",\"mod\":1}]}")
                                  << "\"tipo\"";
        QTest::newRow("cursor texto")
            << r(200, "{\"ok\":true,\"registros\":[" + bueno + "],\"cursor\":\"9\"}") << "\"cursor\"";
        // Announces 500 bytes and closes after a few, so the part received must not be taken for a
        // reply.
        QTest::newRow("cortada") << QByteArray(
                                        "HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n"
                                        "{\"ok\":true,\"regis")
                                 << "";
        QTest::newRow("cerrada sin respuesta") << QByteArray() << "";
        QTest::newRow("no es HTTP") << QByteArray("hola\r\n\r\n") << "";
    }

    // One body for all the ways to fail. Each must leave the store as it was, announce the end,
    // log one line and keep the changes for the next pass.
    void fallos() {
        QFETCH(QByteArray, crudo);
        QFETCH(QString, motivo);
        conectar();
        a().guardar(QStringLiteral("cita"), datos({{"titulo", "Uno"}}), QStringLiteral("c1"));
        QVERIFY(pasar());
        // Leaves two kinds of dirty record: c1, which the service accepted earlier and is now
        // edited, and n1, which it has not seen.
        a().guardar(QStringLiteral("cita"), datos({{"titulo", "Dos"}}), QStringLiteral("c1"));
        a().guardar(QStringLiteral("nota"), datos({{"texto", "x"}}), QStringLiteral("n1"));
        m_entorno->reloj().avanzar(1000); // the save of those changes is done before the pass
        a().esperarGuardado();
        // The state before the fault, to be compared after it: cursor, time of the last good pass,
        // writes made and generation.
        const qint64 cursor = a().cursor();
        const auto ultima = a().ultimaSync();
        const quint64 escrituras = a().escriturasHechas();
        const quint64 generacion = a().generacion();

        // Qt sends a request again by itself when a connection closes before any answer: the
        // script repeats the fault so that it reaches the store.
        for (int k = 0; k < 4; ++k)
            m_falso->responder(crudo);
        CapturaRegistro registro;
        QSignalSpy cambio(&a(), &Almacen::cambio);
        QVERIFY(!pasar());
        // Drops the repeats not used up; one left over would spoil the good pass at the end.
        m_falso->olvidarGuion();
        QVERIFY(a().sinConexion());
        QVERIFY(!a().sincronizando());
        QCOMPARE(a().estadoSync(), kSinConexion);
        // One announcement at the start and one at the end, as in a good pass.
        QCOMPARE(cambio.count(), 2);
        QCOMPARE(a().pendientes(), 2);
        QVERIFY(a().porId("c1")->sucio);
        QVERIFY(a().porId("n1")->sucio);
        QVERIFY(!a().porId("nuevo"));
        QCOMPARE(a().generacion(), generacion); // nothing of the reply reached the store
        QCOMPARE(a().cursor(), cursor);
        QCOMPARE(a().ultimaSync(), ultima);
        const QStringList lineas = registro.con(QStringLiteral("sync: "));
        // Exactly one line for each failed pass, with no repeats for Qt's own resends.
        QCOMPARE(lineas.size(), 1);
        QVERIFY2(lineas.first().contains(motivo), qPrintable(lineas.first()));
        m_entorno->reloj().avanzar(1000);
        a().esperarGuardado();
        QCOMPARE(a().escriturasHechas(), escrituras); // no save is asked for

        // The next pass sends the same changes again.
        QVERIFY(pasar());
        // Both records go again, since a failed pass accepts nothing.
        const json::array cambios = cuerpo(int(m_falso->peticiones().size()) - 1).at("cambios").as_array();
        QCOMPARE(cambios.size(), size_t(2));
        QCOMPARE(a().pendientes(), 0);
    }

    void unaRespuestaQueNoLlegaSeCortaALos40Segundos() {
        conectar();
        a().guardar(QStringLiteral("cita"), datos({{"titulo", "Uno"}}), QStringLiteral("c1"));
        m_falso->callar();
        CapturaRegistro registro;
        QSignalSpy recibida(m_falso.get(), &ServidorFalso::recibida);
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().sincronizar();
        // The clock moves only once the peer has the request, so what runs out is the wait for an
        // answer and not an earlier step.
        QVERIFY(recibida.wait(5000));
        m_entorno->reloj().avanzar(39999);
        // Gives an end that came too early the chance to be delivered, so that the next check
        // would notice it.
        QCoreApplication::processEvents();
        QVERIFY(a().sincronizando());
        // The limit of 40000 ms is completed by this last one.
        m_entorno->reloj().avanzar(1);
        QVERIFY(esperarFin(fin));
        QVERIFY(!fin.last().at(0).toBool());
        QVERIFY(!a().sincronizando());
        QCOMPARE(a().estadoSync(), kSinConexion);
        QVERIFY(a().porId("c1")->sucio);
        // value(0) gives an empty string if nothing was logged, so the check fails instead of
        // reading outside the list.
        QVERIFY(registro.con(QStringLiteral("sync: ")).value(0).contains(QStringLiteral("sin respuesta")));
    }

    void conElLimiteRebajadoFallaSinMoverElReloj() {
        conectar();
        // The clock is not advanced in this test: the lowered limit has to run out by itself while
        // the spy waits.
        PasoSync::limiteMs = 300;
        m_falso->callar();
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().sincronizar();
        QVERIFY(fin.wait(5000));
        QVERIFY(!fin.last().at(0).toBool());
        QVERIFY(a().sinConexion());
        // The service answers again: the next pass succeeds.
        QVERIFY(pasar());
    }

    void respuestaEnorme_data() {
        QTest::addColumn<QByteArray>("crudo");
        // Valid JSON with "ok" true and a text of 3 MiB, against a limit of 1 MiB set by the test.
        // Only its size can make it fail.
        const QByteArray relleno = "{\"ok\":true,\"x\":\"" + QByteArray(3 << 20, 'a') + "\"}";
        QTest::newRow("anunciada") << ServidorFalso::respuesta(200, relleno);
        // Without a Content-Length the reply ends when the connection closes, so its size can be
        // known only by counting the bytes as they come.
        QTest::newRow("sin longitud") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") + relleno;
    }

    void respuestaEnorme() {
        QFETCH(QByteArray, crudo);
        conectar();
        PasoSync::maxBytesRespuesta = 1 << 20;
        a().guardar(QStringLiteral("cita"), datos({{"titulo", "Uno"}}), QStringLiteral("c1"));
        m_falso->responder(crudo);
        CapturaRegistro registro;
        QVERIFY(!pasar());
        QVERIFY(a().porId("c1")->sucio);
        const QString linea = registro.con(QStringLiteral("sync: ")).value(0);
        QVERIFY2(linea.contains(QStringLiteral("bytes")), qPrintable(linea));
    }

    void unPasoPedidoMientrasOtroCorreSeDescarta() {
        conectar();
        m_falso->callar();
        // The peer stays silent, so this limit is what ends the running pass.
        PasoSync::limiteMs = 500;
        QSignalSpy recibida(m_falso.get(), &ServidorFalso::recibida);
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        const int pedidos = a().pasosPedidos();
        const int peticiones = int(m_falso->peticiones().size());
        // Two calls in a row, then a third once the request has arrived: the later ones meet a
        // pass at two different stages. All three are counted as asked for, but there is one
        // request and one end.
        a().sincronizar();
        a().sincronizar();
        QVERIFY(recibida.wait(5000));
        a().sincronizar();
        QVERIFY(fin.wait(5000));
        QCOMPARE(a().pasosPedidos(), pedidos + 3);
        QCOMPARE(fin.count(), 1);
        QVERIFY(!a().sincronizando()); // nothing was kept for later
        QCOMPARE(int(m_falso->peticiones().size()), peticiones + 1);
        // The next pass is the next request the service gets.
        QSignalSpy enviada(m_falso.get(), &ServidorFalso::enviada);
        QVERIFY(pasar());
        // A single request was answered since the spy was made; a pass kept back from before would
        // have added another.
        QCOMPARE(enviada.count(), 1);
        QCOMPARE(fin.count(), 2);
        QCOMPARE(int(m_falso->peticiones().size()), peticiones + 2);
    }

    void unCambioDuranteElPasoSigueSucioYVaEnElSiguiente() {
        conectar();
        a().guardar(QStringLiteral("cita"), datos({{"titulo", "Uno"}}), QStringLiteral("c1"));
        // The mark of the version about to be sent, to tell it later from the edit made during the
        // pass.
        const qint64 enviado = a().porId("c1")->mod;
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().sincronizar(); // the request is on its way; its reply is read by the event loop
        a().guardar(QStringLiteral("cita"), datos({{"titulo", "Dos"}}), QStringLiteral("c1"));
        const qint64 nuevo = a().porId("c1")->mod;
        // The mark has to grow although the test does not move the clock between the two edits.
        // With equal marks, the reply to the first version could pass for an acceptance of the
        // second.
        QVERIFY(nuevo > enviado);
        QVERIFY(esperarFin(fin));
        QVERIFY(fin.last().at(0).toBool());
        // The reply accepts the version that was sent, not the one now in the store. Marking c1
        // clean here would lose the edit for the service.
        QVERIFY(a().porId("c1")->sucio);
        QCOMPARE(a().pendientes(), 1);
        const int n = int(m_falso->peticiones().size());
        QCOMPARE(cuerpo(n - 1).at("cambios").as_array().at(0).at("mod").as_int64(), enviado);
        QVERIFY(pasar());
        // The earlier count n is the index of the request just made, as the indexes start at 0.
        const json::array cambios = cuerpo(n).at("cambios").as_array();
        QCOMPARE(cambios.size(), size_t(1));
        QCOMPARE(cambios[0].at("mod").as_int64(), nuevo);
        QCOMPARE(json::parse(cambios[0].at("datos").as_string()), json::value(datos({{"titulo", "Dos"}})));
        QVERIFY(!a().porId("c1")->sucio);
    }

    // Each change starts the 3 s wait anew. Ten changes 100 ms apart therefore give one pass with
    // ten records, not ten passes.
    void diezCambiosDanUnPasoTresSegundosDespuesDelUltimo() {
        conectar();
        const int pedidos = a().pasosPedidos();
        const int peticiones = int(m_falso->peticiones().size());
        for (int k = 0; k < 10; ++k) {
            // No id is given, so each call makes a new record, and the ten add up in the request.
            a().guardar(QStringLiteral("tarea"), datos({{"n", k}}));
            m_entorno->reloj().avanzar(100);
        }
        m_entorno->reloj().avanzar(2899); // 2999 ms after the last change
        QCOMPARE(a().pasosPedidos(), pedidos);
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        m_entorno->reloj().avanzar(1);
        QCOMPARE(a().pasosPedidos(), pedidos + 1);
        QVERIFY(esperarFin(fin));
        QCOMPARE(int(m_falso->peticiones().size()), peticiones + 1);
        QCOMPARE(cuerpo(peticiones).at("cambios").as_array().size(), size_t(10));
        QCOMPARE(a().pendientes(), 0);
        // A second wait of the same length shows that no pass was left over from the earlier
        // changes.
        m_entorno->reloj().avanzar(3000);
        QCOMPARE(a().pasosPedidos(), pedidos + 1);
    }

    // No server is set here, and passes are counted all the same. The minute runs from the load:
    // none at 59999 ms, one at 60000, and two more in the next 120000, which makes 4 in all.
    void unPasoCadaMinutoDesdeLaCarga() {
        a().cargarDe(m_entorno->ficheroAgenda());
        QCOMPARE(a().pasosPedidos(), 1); // the one of loading
        m_entorno->reloj().avanzar(59999);
        QCOMPARE(a().pasosPedidos(), 1);
        m_entorno->reloj().avanzar(1);
        QCOMPARE(a().pasosPedidos(), 2);
        m_entorno->reloj().avanzar(120000);
        QCOMPARE(a().pasosPedidos(), 4);
    }

    // "servidor" is a suffix added to the peer's address, so an empty one means the same address.
    void cambiarServidor_data() {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<bool>("otroServicio");
        QTest::newRow("igual") << QString() << QStringLiteral("clave-1") << false;
        // Address and key are stored without blanks at the ends, but a text that differs by such a
        // blank still counts as another service.
        QTest::newRow("blanco al final") << QStringLiteral(" ") << QStringLiteral("clave-1") << true;
        QTest::newRow("otra clave") << QString() << QStringLiteral("clave-2") << true;
        QTest::newRow("clave con blanco") << QString() << QStringLiteral(" clave-1") << true;
    }

    void cambiarServidor() {
        QFETCH(QString, servidor);
        QFETCH(QString, clave);
        QFETCH(bool, otroServicio);
        conectar();
        // One live record and one deleted, both accepted below. With another service both must
        // become dirty again, deletions included.
        a().guardar(QStringLiteral("cita"), datos({{"titulo", "Uno"}}), QStringLiteral("c1"));
        a().guardar(QStringLiteral("nota"), datos({{"texto", "x"}}), QStringLiteral("n1"));
        a().borrar(QStringLiteral("n1"));
        m_falso->responder(200, "{\"ok\":true,\"registros\":[],\"cursor\":1234}");
        QVERIFY(pasar());
        QCOMPARE(a().cursor(), 1234);
        QCOMPARE(a().pendientes(), 0);
        m_entorno->reloj().avanzar(1000);
        a().esperarGuardado();

        const QString direccion = m_falso->url() + servidor;
        // Keeps the new pass open, so that cursor and pending changes can be checked before a
        // reply alters them.
        m_falso->callar();
        QSignalSpy recibida(m_falso.get(), &ServidorFalso::recibida);
        const quint64 escrituras = a().escriturasHechas();
        a().cambiarServidor(direccion, clave);
        QCOMPARE(a().servidor(), m_falso->url());
        QCOMPARE(a().clave(), clave.trimmed());
        QVERIFY(a().sincronizando()); // a pass starts at once
        // A cursor has meaning only for the service that gave it. For another one the store starts
        // at 0 and offers all its records again; for the same one it goes on from 1234.
        QCOMPARE(a().cursor(), otroServicio ? 0 : 1234);
        QCOMPARE(a().pendientes(), otroServicio ? 2 : 0);
        QVERIFY(recibida.wait(5000));
        const json::object o = cuerpo(int(m_falso->peticiones().size()) - 1);
        QCOMPARE(o.at("cursor").as_int64(), otroServicio ? 0 : 1234);
        QCOMPARE(o.at("cambios").as_array().size(), size_t(otroServicio ? 2 : 0));
        m_entorno->reloj().avanzar(400);
        a().esperarGuardado();
        // Applying the settings costs one write, even when they are the same as before.
        QCOMPARE(a().escriturasHechas(), escrituras + 1);
    }

    void cambiarDeServidorDuranteUnPasoOlvidaLaRespuestaDelAnterior() {
        conectar();
        a().guardar(QStringLiteral("cita"), datos({{"titulo", "Uno"}}), QStringLiteral("c1"));
        // The old service would accept c1 and hand out its own cursor.
        m_falso->responder(
            200,
            "{\"ok\":true,\"registros\":[{\"id\":\"viejo\",\"mod\":1,\"tipo\":\"nota\"}],\"cursor\":999}");
        // It answers only once the store has moved to the new service.
        m_falso->retener();
        // The second service stays silent, so its pass is still running at the end and any change
        // in the store could come only from the old reply.
        ServidorFalso nuevo;
        nuevo.callar();
        QSignalSpy recibidaVieja(m_falso.get(), &ServidorFalso::recibida);
        QSignalSpy enviadaVieja(m_falso.get(), &ServidorFalso::enviada);
        QSignalSpy recibida(&nuevo, &ServidorFalso::recibida);
        a().sincronizar();
        QVERIFY(recibidaVieja.wait(5000));
        // Unlike a plain sincronizar(), which is dropped while a pass runs, a change of server
        // starts its own pass at once and abandons the old one.
        a().cambiarServidor(nuevo.url(), QStringLiteral("clave-nueva"));
        QVERIFY(recibida.wait(5000));
        m_falso->soltar();
        QVERIFY(!enviadaVieja.isEmpty() || enviadaVieja.wait(5000));
        // Lets the late reply of the old service reach the program, if it still can, before the
        // checks.
        QCoreApplication::processEvents();
        QVERIFY(a().sincronizando());
        QVERIFY(!a().porId("viejo"));
        QCOMPARE(a().cursor(), 0);
        QVERIFY(a().porId("c1")->sucio);
        const json::object o = json::parse(nuevo.peticiones().last().cuerpo.toStdString()).as_object();
        QCOMPARE(o.at("cursor").as_int64(), 0);
        // c1 was on its way to the old service, which does not count as accepted: the new service
        // gets it too.
        QCOMPARE(o.at("cambios").as_array().size(), size_t(1));
    }

    void unaDireccionQueNoEsHttpFallaSinEnviar() {
        conectar();
        const int peticiones = int(m_falso->peticiones().size());
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        CapturaRegistro registro;
        a().cambiarServidor(QStringLiteral("ftp://127.0.0.1/agenda"), QStringLiteral("k"));
        // The pass may end inside the call or later; esperarFin() covers both, because the spy was
        // made before.
        QVERIFY(esperarFin(fin));
        QVERIFY(!fin.last().at(0).toBool());
        QVERIFY(a().sinConexion());
        QVERIFY(!a().sincronizando());
        QCOMPARE(int(m_falso->peticiones().size()), peticiones);
        QVERIFY(registro.con(QStringLiteral("sync: ")).value(0).contains(QStringLiteral("dirección")));
    }

    void sinConexionAlServidor() {
        conectar();
        a().guardar(QStringLiteral("cita"), datos({{"titulo", "Uno"}}), QStringLiteral("c1"));
        // Copied first, since the peer that knows its address is destroyed on the next line.
        const QString url = m_falso->url();
        m_falso.reset(); // nobody listens on that port any more
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        // Address and key are the same as before, so this serves simply to start a pass, and c1
        // stays dirty when it fails.
        a().cambiarServidor(url, QStringLiteral("clave-1"));
        QVERIFY(esperarFin(fin));
        QVERIFY(!fin.last().at(0).toBool());
        QCOMPARE(a().estadoSync(), kSinConexion);
        QVERIFY(a().porId("c1")->sucio);
    }

    void elAlmacenSeDescartaConUnPasoEnCurso() {
        conectar();
        m_falso->responder(
            200, "{\"ok\":true,\"registros\":[{\"id\":\"tarde\",\"mod\":1,\"tipo\":\"nota\"}],\"cursor\":7}");
        m_falso->retener();
        QSignalSpy recibida(m_falso.get(), &ServidorFalso::recibida);
        QSignalSpy enviada(m_falso.get(), &ServidorFalso::enviada);
        a().sincronizar();
        // The request must have reached the peer before the store is discarded; otherwise there
        // would be no late answer to test.
        QVERIFY(recibida.wait(5000));
        Almacen::reiniciar();
        // The answer goes out after the store is gone: nothing of it may reach the new one.
        m_falso->soltar();
        QVERIFY(!enviada.isEmpty() || enviada.wait(5000));
        QCoreApplication::processEvents();
        // Checked on the store that yo() gives after the reset: it has no pass running and did not
        // receive the record of the late answer.
        QVERIFY(!Almacen::yo().sincronizando());
        QVERIFY(!Almacen::yo().porId(QStringLiteral("tarde")));
    }
};

QTEST_GUILESS_MAIN(TestSincronizacion)
#include "test_sincronizacion.moc"
