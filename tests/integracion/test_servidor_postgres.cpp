// Several agenda_servidor processes on one PostgreSQL base, as an office with many computers runs
// them behind a balancer: the computers end with the same agenda whichever service they reach, a
// service killed in the middle of a burst loses nothing it answered "ok" for, and a SQLite base is
// carried over with its sequence numbers.
#include "apoyo/ejecucion.h"
#include "apoyo/entorno_prueba.h"
#include "apoyo/equipos_prueba.h"
#include "apoyo/postgres_prueba.h"
#include "apoyo/servidor_prueba.h"
#include "base/json.h"

#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs real agenda_servidor processes and checks what they answer over HTTP. Requests are built by
// peticion and sent by ServidorPrueba::enviar or by an asynchronous client; leer parses the
// replies and version turns each record into one text, so a whole base becomes a map that can be
// compared in one step. The tests share the PostgreSQL server that initTestCase starts in m_pg,
// and those that store records there take a base of their own from nuevaBase, so no test sees
// another's records. Two services given the same base share nothing else.
const QString kClave = QStringLiteral("clave-de-prueba-0123456789");

// Boost.JSON writes members in the order they were put in, so "clave" stays first in the body; the
// service answers 400 to a body that starts with another member. With cursor 0 and no changes it
// is a plain read of everything.
QByteArray peticion(qint64 cursor, const json::array& cambios, const std::string& equipo) {
    json::object o{{"clave", aJ(kClave)}, {"cursor", cursor}, {"dispositivo", equipo}, {"cambios", cambios}};
    return QByteArray::fromStdString(json::serialize(o));
}

// A body that is not JSON, or not an object, gives an empty object instead of an exception.
// Calling at() on that one throws, so code that may meet a broken reply asks contains() first.
json::object leer(const QByteArray& b) {
    boost::system::error_code ec;
    json::value v = json::parse(json::string_view(b.constData(), size_t(b.size())), ec);
    return ec || !v.is_object() ? json::object() : v.as_object();
}

// A record as the protocol carries it, in one comparable text.
QString version(const json::value& x) {
    const json::value& b = x.at("borrado"); // true/false as sent, 1/0 as the service answers
    const bool borrado = b.is_bool() ? b.as_bool() : b.as_int64() == 1;
    // The first change of the burst test gives cita|1760000000001|-|{"de":0}, the same text
    // whether it is taken from the request or from a reply.
    return aQ(x.at("tipo").as_string()) + u'|' + QString::number(x.at("mod").as_int64()) + u'|' +
           (borrado ? u'B' : u'-') + u'|' + aQ(x.at("datos").as_string());
}

// Everything the service at `url` holds, id -> version; `repetidos` counts ids that came twice.
QMap<QString, QString> todoDe(const QString& url, int* repetidos = nullptr) {
    const auto r = ServidorPrueba::enviar(url, peticion(0, {}, "revisor"));
    QMap<QString, QString> f;
    // A refused read gives an empty map and leaves `repetidos` as it was, so a count of zero
    // proves something only together with a check of the size or the content.
    if (r.estado != 200) return f;
    const json::object o = leer(r.cuerpo);
    for (const json::value& x : o.at("registros").as_array()) {
        const QString id = aQ(x.at("id").as_string());
        // Counted before the assignment below, which would hide the repetition: the map keeps just
        // the last version of an id.
        if (repetidos && f.contains(id)) ++*repetidos;
        f[id] = version(x);
    }
    return f;
}

} // namespace

class TestServidorPostgres : public QObject {
    Q_OBJECT

    std::unique_ptr<PostgresPrueba> m_pg;

    // `base` is either a PostgreSQL address or the path of a SQLite file. The key is the one
    // peticion sends, so requests built here are let in.
    ServidorPrueba::Opciones en(const QString& base) {
        ServidorPrueba::Opciones op;
        op.base = base;
        op.clave = kClave;
        return op;
    }

private slots:
    void initTestCase() {
        // A skip in initTestCase skips the whole class, including the tests that need no
        // PostgreSQL. m_pg is then null, which the reset in cleanupTestCase accepts.
        if (const QString falta = PostgresPrueba::faltaPorque(); !falta.isEmpty()) QSKIP(qPrintable(falta));
        m_pg = std::make_unique<PostgresPrueba>();
        QVERIFY2(m_pg->arrancado(), qPrintable(m_pg->error()));
    }
    void cleanupTestCase() { m_pg.reset(); }

    // Four computers, two of them on each service, edit and delete at random: at the end every
    // computer holds every record once, with its newest version, and so does the base.
    void dosServiciosUnaBaseAcabanIgualEnTodos() {
        EntornoPrueba entorno;
        const QString base = m_pg->nuevaBase();
        QVERIFY2(!base.isEmpty(), qPrintable(m_pg->error()));
        ServidorPrueba a(en(base)), b(en(base));
        QVERIFY2(a.arrancado(), qPrintable(a.error()));
        QVERIFY2(b.arrancado(), qPrintable(b.error()));
        Equipos pcs(entorno.raiz(), QStringList{a.url(), b.url()}, kClave, 4);

        // A fixed seed repeats the same draws on each run, so the step number in a failure message
        // can be reached again.
        const quint32 semilla = 20261219;
        QRandomGenerator azar(semilla);
        Foto modelo;
        QHash<QString, qint64> sello;
        // Keeps the version with the highest stamp for each id, the one all the computers must end
        // with. An equal stamp changes nothing, so the first one noted stays.
        auto anotar = [&](const RegistroPtr& r) {
            if (!sello.contains(r->id) || r->mod > sello[r->id]) {
                sello[r->id] = r->mod;
                modelo[r->id] = huella(*r, false);
            }
        };
        Almacen* al = nullptr;
        for (int paso = 0; paso < 80; ++paso) {
            entorno.reloj().avanzar(1000);
            QVERIFY2(pcs.usar(int(azar.bounded(4))), qPrintable(QStringLiteral("paso %1").arg(paso)));
            // Taken again after each usar, because yo() gives the store of the computer in use.
            al = &Almacen::yo();
            for (int k = 0, n = 1 + int(azar.bounded(3)); k < n; ++k) {
                const auto& regs = al->registros();
                // Of 100 values, 0 to 39 create, 40 to 79 edit and 80 to 99 delete. An empty store
                // creates whatever the draw, since the other two branches need a record to pick.
                const int tirada = int(azar.bounded(100));
                if (tirada < 40 || regs.empty()) {
                    // `k` is at most 2, so paso * 10 + k differs for each change of the run: step
                    // 7 writes 70, 71 and 72. Two versions can't be taken for each other.
                    anotar(al->guardar(QStringLiteral("cita"), json::object{{"v", paso * 10 + k}}));
                } else if (tirada < 80) {
                    const RegistroPtr r = regs[azar.bounded(quint32(regs.size()))];
                    anotar(al->guardar(r->tipo, json::object{{"v", paso * 10 + k}, {"e", true}}, r->id));
                } else {
                    // Copied out of the list because it is needed again after borrar. The deleted
                    // record must still be found by porId: anotar reads its stamp, and a deletion
                    // competes with edits by that stamp like another version.
                    const QString id = regs[azar.bounded(quint32(regs.size()))]->id;
                    al->borrar(id);
                    anotar(al->porId(id));
                }
            }
        }
        // Has to come before the comparison: a computer that was not used in the last steps lacks
        // what the others wrote in them.
        QVERIFY(pcs.ronda());
        // The model was noted at the moment of each change, without the mark that foto() adds.
        // Expecting "|limpio" on each record makes the test fail if a computer still holds one in
        // another state.
        Foto limpio;
        for (auto it = modelo.cbegin(); it != modelo.cend(); ++it)
            limpio[it.key()] = it.value() + QStringLiteral("|limpio");
        for (int pc = 0; pc < 4; ++pc) {
            QVERIFY(pcs.usar(pc));
            // Deleted records count here too, as they are in the model. The size is checked apart
            // from foto(), which is keyed by id and would fold a duplicate into one entry.
            QCOMPARE(int(Almacen::yo().registros().size()), limpio.size()); // each one once
            QCOMPARE(foto(), limpio);
        }
        QVERIFY(pcs.apagar());
        int repetidos = 0;
        const auto enA = todoDe(a.url(), &repetidos);
        QCOMPARE(repetidos, 0);
        // The model holds texts from huella and this map holds texts from version, so only their
        // sizes can be compared.
        QCOMPARE(enA.size(), modelo.size());
        QCOMPARE(todoDe(b.url()), enA);
    }

    // Eight computers post passes at once, half of them to each service, every one with its own
    // cursor; the first service is killed while passes to it are under way. A computer whose pass
    // failed sends the same changes again through the other one, as the program does. Every
    // change answered "ok" is in the base, and every computer ends with exactly what the base
    // holds: no pass skipped a change that another process committed later.
    void unServicioMatadoEnPlenaRafagaNoPierdeLoAceptado() {
        const QString base = m_pg->nuevaBase();
        QVERIFY2(!base.isEmpty(), qPrintable(m_pg->error()));
        ServidorPrueba a(en(base)), b(en(base));
        QVERIFY2(a.arrancado(), qPrintable(a.error()));
        QVERIFY2(b.arrancado(), qPrintable(b.error()));
        const QStringList urls{a.url(), b.url()};

        // A client has one pass under way at a time: the next is launched from the handler of the
        // previous reply. Everything runs in the test's event loop, so these fields need no lock.
        struct Cliente {
            int n = 0;
            int servicio = 0;
            qint64 cursor = 0;
            int pases = 0;
            json::array pendientes; // sent, not yet answered "ok"
            QMap<QString, QString> replica;
            QRandomGenerator azar;
        };
        constexpr int kClientes = 8, kPases = 40;
        // Sized once and not grown afterwards, because the reply handlers keep pointers to its
        // elements.
        std::vector<Cliente> clientes(kClientes);
        // One counter for all the clients: a change sent later has a higher stamp, so the last
        // version sent of an id is also the one that must win.
        qint64 sello = 1760000000000;
        QHash<QString, qint64> aceptado;       // id -> the newest stamp answered "ok"
        QHash<QString, QString> ultimaEnviada; // id -> the newest version anybody sent
        // The -1 means that the first service has not been killed yet.
        int respuestas = 0, enCursoEnA = 0, enCursoEnAAlMatar = -1, terminados = 0, fallidos = 0;
        QNetworkAccessManager red;
        QEventLoop bucle;
        // A std::function so that the reply handler can call it again. Changes left from a failed
        // pass stay in `pendientes` and the new ones are added behind them, so a retry carries
        // both.
        std::function<void(Cliente&)> lanzar = [&](Cliente& c) {
            for (int k = 0, n = 1 + int(c.azar.bounded(3)); k < n; ++k) {
                QString id;
                // About half of the changes edit a record of the replica, often one made by
                // another computer, which is what brings conflicts. New ids such as c3-12-1 don't
                // repeat, because `pases` goes up with each reply.
                if (c.replica.isEmpty() || c.azar.bounded(2) == 0)
                    id = QStringLiteral("c%1-%2-%3").arg(c.n).arg(c.pases).arg(k);
                else
                    id = std::next(c.replica.begin(), qsizetype(c.azar.bounded(quint32(c.replica.size()))))
                             .key();
                const json::object x{{"id", aJ(id)},
                                     {"tipo", "cita"},
                                     {"datos", "{\"de\":" + std::to_string(c.n) + "}"},
                                     {"mod", ++sello},
                                     {"borrado", false}};
                c.pendientes.push_back(x);
                // Noted on sending, not on acceptance. It still ends as what the base must hold,
                // since no client stops while it has a change unanswered.
                c.replica[id] = ultimaEnviada[id] = version(x);
            }
            QNetworkRequest p{QUrl(urls[c.servicio])};
            p.setRawHeader("Content-Type", "application/json");
            // A pass that gets no answer ends as a failure after 20 seconds; without this it could
            // keep the loop from ending.
            p.setTransferTimeout(20000);
            QNetworkReply* r = red.post(p, peticion(c.cursor, c.pendientes, "pc" + std::to_string(c.n)));
            const int servicio = c.servicio;
            if (servicio == 0) ++enCursoEnA;
            // The client travels as a pointer because the parameter `c` is gone when the reply
            // comes. With `bucle` as context, the connection ends with the loop if the test
            // returns early.
            connect(r, &QNetworkReply::finished, &bucle, [&, r, servicio, cl = &c] {
                Cliente& c = *cl;
                if (servicio == 0) --enCursoEnA;
                r->deleteLater();
                const json::object o = leer(r->readAll());
                // A connection cut by the kill has no status, which reads as 0, so it counts as a
                // failure without looking at the body.
                const bool ok = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
                                o.contains("ok") && o.at("ok") == json::value(true);
                if (ok) {
                    for (const json::value& x : c.pendientes) {
                        const QString id = aQ(x.at("id").as_string());
                        // One pass can carry the same id twice, with different stamps; the higher
                        // one stays.
                        aceptado[id] = std::max<qint64>(aceptado.value(id), x.at("mod").as_int64());
                    }
                    // Nothing was added while the reply was awaited, so the list is exactly what
                    // this "ok" covers. The cursor moves only in this branch: a failed pass asks
                    // again from the same place.
                    c.pendientes.clear();
                    for (const json::value& x : o.at("registros").as_array())
                        c.replica[aQ(x.at("id").as_string())] = version(x);
                    c.cursor = o.at("cursor").as_int64();
                    ++respuestas;
                } else {
                    ++fallidos;
                    c.servicio = 1; // the balancer sends it to the service still alive
                }
                // 8 * 40 / 3 is 106, so the kill comes at the 106th accepted pass. A failed reply
                // leaves `respuestas` at 106 and passes here again; the negative mark keeps the
                // kill to one.
                if (respuestas == kClientes * kPases / 3 && enCursoEnAAlMatar < 0) {
                    enCursoEnAAlMatar = enCursoEnA;
                    a.matar();
                }
                // Failed passes count towards the 40, but a client with changes pending goes on
                // beyond them. The last client to finish ends the loop.
                if (++c.pases < kPases || !c.pendientes.empty())
                    lanzar(c);
                else if (++terminados == kClientes)
                    bucle.quit();
            });
        };
        for (int k = 0; k < kClientes; ++k) {
            clientes[size_t(k)].n = k;
            clientes[size_t(k)].servicio = k % 2;
            clientes[size_t(k)].azar.seed(quint32(1000 + k));
            lanzar(clientes[size_t(k)]);
        }
        bucle.exec();
        // Without passes under way at the kill the test would prove nothing about a burst, so that
        // case fails instead of passing quietly.
        QVERIFY2(enCursoEnAAlMatar > 0, "el servicio no tenía pases en curso cuando se le mató");
        QVERIFY(fallidos > 0);

        int repetidos = 0;
        // Read through the second service, the one still running.
        const auto enLaBase = todoDe(b.url(), &repetidos);
        QCOMPARE(repetidos, 0);
        for (auto it = aceptado.cbegin(); it != aceptado.cend(); ++it) {
            QVERIFY2(enLaBase.contains(it.key()),
                     qPrintable(it.key() + QStringLiteral(" se aceptó y se ha perdido")));
            QCOMPARE(enLaBase.value(it.key()), ultimaEnviada.value(it.key()));
        }
        // No change is left unanswered by now, so the base must hold each id that was sent and no
        // other.
        QCOMPARE(enLaBase.size(), ultimaEnviada.size());
        // One more pass each, from the cursor it holds: then it has what the base has.
        for (Cliente& c : clientes) {
            const auto r =
                ServidorPrueba::enviar(b.url(), peticion(c.cursor, {}, "pc" + std::to_string(c.n)));
            QCOMPARE(r.estado, 200);
            const json::object o = leer(r.cuerpo);
            for (const json::value& x : o.at("registros").as_array())
                c.replica[aQ(x.at("id").as_string())] = version(x);
            // Catches a cursor that ran ahead. If a pass had been given cursor 12 while number 11
            // was not yet committed, this last pass would ask from 12, number 11 would not come
            // and the replica would lack it.
            QCOMPARE(c.replica, enLaBase);
        }
    }

    // The office moves from one SQLite file to PostgreSQL: the computers go on from the cursors
    // they hold, with nothing sent twice and nothing missed.
    void migrarCopiaLaBaseConSusSecuencias() {
        QTemporaryDir dir;
        const QString fichero = dir.filePath(QStringLiteral("agenda.sqlite"));
        qint64 cursor = 0;
        {
            // The inner block ends this service before migrar opens its file.
            ServidorPrueba s(en(fichero));
            QVERIFY(s.arrancado());
            const auto r =
                ServidorPrueba::enviar(s.url(), peticion(0,
                                                         {json::object{{"id", "a"},
                                                                       {"tipo", "cita"},
                                                                       {"datos", "{\"t\":\"Ñu \\u0000\"}"},
                                                                       {"mod", 5},
                                                                       {"borrado", false}},
                                                          json::object{{"id", "b\xc3\xb1"},
                                                                       {"tipo", "tarea"},
                                                                       {"datos", "{}"},
                                                                       {"mod", 6},
                                                                       {"borrado", true}}},
                                                         "pc1"));
            QCOMPARE(r.estado, 200);
            cursor = leer(r.cuerpo).at("cursor").as_int64();
        }
        const QString base = m_pg->nuevaBase();
        QVERIFY(!base.isEmpty());
        const Ejecucion e = ejecutarPrograma(
            QStringLiteral("agenda_servidor"),
            {QStringLiteral("migrar"), QStringLiteral("--desde"), fichero, QStringLiteral("--a"), base});
        QVERIFY2(e.salida == 0, qPrintable(e.err));
        QVERIFY2(e.out.contains(QStringLiteral("2 registros copiados")), qPrintable(e.out));

        ServidorPrueba s(en(base));
        QVERIFY2(s.arrancado(), qPrintable(s.error()));
        const json::object desdeCursor =
            leer(ServidorPrueba::enviar(s.url(), peticion(cursor, {}, "pc1")).cuerpo);
        // Had the copy given the records higher numbers, they would come again here to a computer
        // that already has them.
        QVERIFY(desdeCursor.at("registros").as_array().empty());
        QCOMPARE(desdeCursor.at("cursor").as_int64(), cursor);
        const json::object todo = leer(ServidorPrueba::enviar(s.url(), peticion(0, {}, "pc2")).cuerpo);
        // From 0 both records come, the deleted one included, in the order they were first sent;
        // the checks by position below rely on that.
        QCOMPARE(todo.at("registros").as_array().size(), size_t(2));
        QCOMPARE(todo.at("registros").at(0).at("datos"), json::value("{\"t\":\"Ñu \\u0000\"}"));
        QCOMPARE(todo.at("registros").at(1).at("id"), json::value("b\xc3\xb1"));
        QCOMPARE(todo.at("registros").at(1).at("borrado"), json::value(1));
        const auto r = ServidorPrueba::enviar(
            s.url(),
            peticion(cursor,
                     {json::object{
                         {"id", "c"}, {"tipo", "cita"}, {"datos", "{}"}, {"mod", 7}, {"borrado", false}}},
                     "pc1"));
        // New numbers must go on after the copied ones. If the count began again at 1, a computer
        // holding the old cursor could miss this record.
        QVERIFY(leer(r.cuerpo).at("cursor").as_int64() > cursor);

        // Into a base that holds records already: refused, and that base is left as it was.
        const Ejecucion otra = ejecutarPrograma(
            QStringLiteral("agenda_servidor"),
            {QStringLiteral("migrar"), QStringLiteral("--desde"), fichero, QStringLiteral("--a"), base});
        QCOMPARE(otra.salida, 1);
        QVERIFY2(otra.err.contains(QStringLiteral("ya tiene registros")), qPrintable(otra.err));
        // The two copied records and "c", which was written after the first copy and would be
        // missing if the second had replaced the base.
        QCOMPARE(todoDe(s.url()).size(), 3);
    }

    // Exit code 2 is for options that are wrong in themselves, 1 for a well-formed order that
    // can't be carried out. The rows that expect 2 also name files that the test doesn't make, so
    // the options are judged first.
    void migrarRechazaLoQueNoEsUnaBase_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("salida");
        QTest::addColumn<QString>("dice");
        QTest::newRow("el fichero no existe")
            << QStringList{"--desde", "/no/existe.sqlite", "--a", "postgresql:///x"} << 1
            << QStringLiteral("no existe la base");
        QTest::newRow("sin destino") << QStringList{"--desde", "x.sqlite"} << 2 << QStringLiteral("faltan");
        QTest::newRow("destino no postgresql")
            << QStringList{"--desde", "x.sqlite", "--a", "y.sqlite"} << 2 << QStringLiteral("postgresql://");
        QTest::newRow("opción desconocida") << QStringList{"--de", "x"} << 2 << QStringLiteral("desconocida");
    }

    void migrarRechazaLoQueNoEsUnaBase() {
        QFETCH(QStringList, args);
        QFETCH(int, salida);
        QFETCH(QString, dice);
        const Ejecucion e =
            ejecutarPrograma(QStringLiteral("agenda_servidor"), QStringList{QStringLiteral("migrar")} + args);
        QCOMPARE(e.salida, salida);
        QVERIFY2(e.err.contains(dice), qPrintable(e.err));
        // SQLite by default creates a missing file when it opens it; a refused source must not
        // appear that way.
        QVERIFY(!QFile::exists(QStringLiteral("/no/existe.sqlite")));
    }

    // The PostgreSQL server restarted under a running service (an update, a failover): the next
    // passes, reading or writing, are answered as if nothing had happened.
    void unReinicioDePostgresNoSeNotaEnLosPases() {
        const QString base = m_pg->nuevaBase();
        QVERIFY(!base.isEmpty());
        ServidorPrueba s(en(base));
        QVERIFY2(s.arrancado(), qPrintable(s.error()));
        auto escribir = [&](const char* id, qint64 mod) {
            return ServidorPrueba::enviar(
                s.url(),
                peticion(
                    0,
                    {json::object{
                        {"id", id}, {"tipo", "cita"}, {"datos", "{}"}, {"mod", mod}, {"borrado", false}}},
                    "pc1"));
        };
        // Puts the service to work on the base before the restart, so that it has already used the
        // server that goes away.
        QCOMPARE(escribir("a", 1).estado, 200);
        QVERIFY2(m_pg->reiniciar(), qPrintable(m_pg->error()));
        const auto leido = ServidorPrueba::enviar(s.url(), peticion(0, {}, "pc2"));
        QVERIFY2(leido.estado == 200, leido.cuerpo.constData());
        // A second restart, because the read has already got over the first one. The write then
        // has to recover by itself.
        QVERIFY2(m_pg->reiniciar(), qPrintable(m_pg->error()));
        const auto escrito = escribir("b", 2);
        QVERIFY2(escrito.estado == 200, escrito.cuerpo.constData());
        // QMap gives its keys sorted, so the list can be compared as it is.
        QCOMPARE(todoDe(s.url()).keys(), (QStringList{"a", "b"}));
    }

    // A password in the address never reaches the log.
    void laClaveDeLaBaseNoSaleEnElRegistro() {
        // A host that starts with a slash is a socket directory for libpq. This one doesn't exist,
        // so opening the base fails without any network.
        ServidorPrueba s(en(QStringLiteral("postgresql://agenda:secreto-de-la-base@/nohay?host=/nohay")));
        QVERIFY(!s.arrancado());
        // Shows that the failure was logged; otherwise the next check would pass on an empty log.
        QVERIFY(s.registro().contains(QStringLiteral("no se puede abrir la base")));
        QVERIFY2(!s.registro().contains(QStringLiteral("secreto-de-la-base")), qPrintable(s.registro()));
    }
};

// Runs on a QCoreApplication, which gives the event loop that the network needs without asking for
// a display. The .moc is included below because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestServidorPostgres)
#include "test_servidor_postgres.moc"
