// The ways in which computers could end with different agendas while every pass says
// "Sincronizada": identifiers no store may hold, a service that went back, a clock that is off.
// Against a scripted peer, so that each reply is exactly the case.
#include "apoyo/entorno_prueba.h"
#include "apoyo/servidor_falso.h"
#include "base/limites.h"
#include "datos/almacen.h"
#include "datos/fusion_sync.h"
#include "datos/sincronizacion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <limits>

namespace {

// Serialized JSON as bytes, the form in which bodies go to the scripted peer and agendas go to
// disk. It takes a json::value, so objects convert on the call.
QByteArray texto(const json::value& v) {
    return QByteArray::fromStdString(json::serialize(v));
}

// A record as the service would send it. "datos" is JSON text inside a string, not a nested
// object, and "borrado" is a number, so the store has to parse the first and convert the second.
// The type is fixed to "cliente" because these tests vary only the identifier, the stamp and the
// name.
json::object entrante(const std::string& id, qint64 mod, const QString& titulo) {
    return json::object{{"id", id},
                        {"mod", mod},
                        {"tipo", "cliente"},
                        {"datos", json::serialize(json::object{{"nombre", aJ(titulo)}})},
                        {"borrado", 0}};
}

// Without a cursor the key is left out altogether, which is a different reply from one that gives
// 0.
QByteArray respuesta(const json::array& registros, std::optional<qint64> cursor = std::nullopt) {
    json::object o{{"ok", true}, {"registros", registros}};
    if (cursor) o["cursor"] = *cursor;
    return texto(o);
}

// A 200 answer with extra header lines (each ending in \r\n).
QByteArray conCabeceras(const QByteArray& cuerpo, const QByteArray& cabeceras) {
    // The extra lines are placed before Content-Length, so one that lacked its \r\n would swallow
    // that header. The length is counted in bytes of the serialized body.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + cabeceras +
           "Content-Length: " + QByteArray::number(cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + cuerpo;
}

// Every record shares the identifier "r", so two of them differ only in what the caller passes and
// the merge result can be put down to that difference.
Registro reg(qint64 mod, bool sucio, const char* nombre = "a", const char* tipo = "cliente",
             bool borrado = false) {
    Registro r;
    r.id = QStringLiteral("r");
    r.tipo = QString::fromLatin1(tipo);
    r.datos = json::object{{"nombre", nombre}};
    r.mod = mod;
    r.sucio = sucio;
    r.borrado = borrado;
    return r;
}

} // namespace

// QTest runs each private slot as a test, once per row when a slot with the same name plus _data
// exists. Tests that need a peer call conectar, queue replies with responder, start a pass with
// pasar and then look at the store and at the requests the peer received. The store is a
// singleton, so its state is shared by all helpers and has to be reset between cases.
class TestSyncDivergencias : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    std::unique_ptr<ServidorFalso> m_falso;

    Almacen& a() { return Almacen::yo(); }
    RelojManual& reloj() { return m_entorno->reloj(); }

    // QSignalSpy::wait only sees emissions that arrive while it waits, so a signal already
    // recorded must be checked first or the wait would run its full ten seconds and fail.
    bool esperarFin(QSignalSpy& fin) { return !fin.isEmpty() || fin.wait(10000); }
    // Runs one pass and tells whether it succeeded, from the signal's first argument. The spy is
    // made before sincronizar so that no emission can be missed, and last() is reached only once
    // there is at least one.
    bool pasar() {
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().sincronizar();
        return esperarFin(fin) && fin.last().at(0).toBool();
    }
    // Waits until no pass is under way (a pass may start another at once).
    bool quieto() {
        // Each turn waits for one end of pass and then asks again, since the store may already be
        // in the next one. The ten seconds are per pass, not for the whole loop.
        while (a().sincronizando()) {
            QSignalSpy fin(&a(), &Almacen::sincronizado);
            if (!fin.wait(10000)) return false;
        }
        return true;
    }
    json::object peticion(qsizetype n) const {
        // The local copy keeps the bytes alive while the parser reads them through the view.
        const QByteArray b = m_falso->peticiones().at(n).cuerpo;
        return json::parse(json::string_view(b.constData(), size_t(b.size()))).as_object();
    }
    json::object ultimaPeticion() const { return peticion(m_falso->peticiones().size() - 1); }

    // Loads the agenda and points the store at the peer. Changing the server starts a pass by
    // itself, so there is no call to sincronizar here. That first pass uses a request and the
    // peer's unscripted reply, so tests queue their replies after this call and count requests
    // from a size taken later.
    void conectar() {
        a().cargarDe(m_entorno->ficheroAgenda());
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().cambiarServidor(m_falso->url(), QStringLiteral("k"));
        QVERIFY(esperarFin(fin));
        QVERIFY(fin.last().at(0).toBool());
    }

private slots:
    void init() {
        // Runs before every test and every data row, so no row sees records, cursor or replies of
        // the one before.
        m_entorno = std::make_unique<EntornoPrueba>();
        m_falso = std::make_unique<ServidorFalso>();
    }
    void cleanup() {
        // The store goes first, while the peer and the clock it was using still exist; the rest
        // follows in the reverse order of init.
        Almacen::reiniciar();
        m_falso.reset();
        m_entorno.reset();
    }

    // --- The merge rule ---------------------------------------------------------------------

    void fusionar_data() {
        QTest::addColumn<bool>("hayLocal");
        QTest::addColumn<qint64>("modLocal");
        QTest::addColumn<bool>("sucio");
        QTest::addColumn<QString>("nombreLocal");
        QTest::addColumn<qint64>("modEntrante");
        QTest::addColumn<QString>("nombreEntrante");
        QTest::addColumn<bool>("ganaEntrante");
        // With hayLocal false the other local columns are ignored: a null local always loses, even
        // to equal content.
        QTest::newRow("sin registro local") << false << qint64(0) << false << "a" << qint64(5) << "a" << true;
        QTest::newRow("limpio, mismo sello y contenido")
            << true << qint64(10) << false << "a" << qint64(10) << "a" << false;
        QTest::newRow("limpio, mismo sello, otro contenido")
            << true << qint64(10) << false << "a" << qint64(10) << "b" << true;
        QTest::newRow("limpio, sello mayor")
            << true << qint64(10) << false << "a" << qint64(11) << "a" << true;
        // A clean record holds no change of its own, so the service's version is taken even with
        // an older stamp, 9 against 10.
        QTest::newRow("limpio, sello menor")
            << true << qint64(10) << false << "a" << qint64(9) << "b" << true;
        QTest::newRow("sucio, el local es más nuevo")
            << true << qint64(10) << true << "a" << qint64(9) << "b" << false;
        // On a tie, 10 against 10, a dirty record gives way. The next row shows that this holds
        // for equal content too, where a clean record would have stayed local.
        QTest::newRow("sucio, mismo sello") << true << qint64(10) << true << "a" << qint64(10) << "b" << true;
        QTest::newRow("sucio, mismo sello y contenido")
            << true << qint64(10) << true << "a" << qint64(10) << "a" << true;
        QTest::newRow("sucio, el entrante es más nuevo")
            << true << qint64(10) << true << "a" << qint64(11) << "b" << true;
    }
    void fusionar() {
        QFETCH(bool, hayLocal);
        QFETCH(qint64, modLocal);
        QFETCH(bool, sucio);
        QFETCH(QString, nombreLocal);
        QFETCH(qint64, modEntrante);
        QFETCH(QString, nombreEntrante);
        QFETCH(bool, ganaEntrante);
        const Registro local = reg(modLocal, sucio, qPrintable(nombreLocal));
        const Registro llega = reg(modEntrante, false, qPrintable(nombreEntrante));
        // The :: is needed because this slot has the same name as the free function and hides it.
        QCOMPARE(::fusionar(hayLocal ? &local : nullptr, llega) == Gana::entrante, ganaEntrante);
    }
    // Stamps are equal and the local record is clean, so only a difference in content can make the
    // incoming one win. The last comparison is the control: with nothing different, the local one
    // stays.
    void fusionarMiraTipoYBorrado() {
        const Registro local = reg(10, false);
        QCOMPARE(::fusionar(&local, reg(10, false, "a", "tarea")), Gana::entrante);
        QCOMPARE(::fusionar(&local, reg(10, false, "a", "cliente", true)), Gana::entrante);
        QCOMPARE(::fusionar(&local, reg(10, false, "a", "cliente", false)), Gana::local);
    }

    // --- Identifiers ------------------------------------------------------------------------

    void guardarSinIdentificadorCreaSiempreUnoNuevo() {
        // The identifier is left out, empty, and one character over the limit. All three must get
        // a fresh one, and a list of three shows that no save overwrote another.
        a().cargarDe(m_entorno->ficheroAgenda());
        const RegistroPtr uno = a().guardar("cliente", json::object{{"nombre", "Ana"}});
        const RegistroPtr dos = a().guardar("cliente", json::object{{"nombre", "Luis"}}, QStringLiteral(""));
        const RegistroPtr tres =
            a().guardar("cliente", json::object{{"nombre", "Eva"}}, QString(kLargoMaxId + 1, u'x'));
        QVERIFY(!uno->id.isEmpty());
        QVERIFY(!dos->id.isEmpty());
        QVERIFY(idAdmisible(tres->id));
        QCOMPARE(QSet<QString>({uno->id, dos->id, tres->id}).size(), 3);
        QCOMPARE(a().lista("cliente").size(), 3);
        // Looking up the rejected identifiers finds nothing, so no record was stored under them.
        QVERIFY(!a().porId(QString()));
        QVERIFY(!a().porId(QString(kLargoMaxId + 1, u'x')));
    }

    void identificadorAdmisible_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("admisible");
        QTest::newRow("vacío") << QString() << false;
        QTest::newRow("200 letras") << QString(200, u'a') << true;
        QTest::newRow("201 letras") << QString(201, u'a') << false;
        QTest::newRow("200 eñes") << QString(200, u'ñ') << true;
        // The limit counts characters, not storage units. Each of these takes two QChar and four
        // UTF-8 bytes, so 200 of them are 400 units or 800 bytes and still pass, while 201 do not.
        QTest::newRow("200 caracteres de fuera del plano básico")
            << QString::fromUcs4(std::u32string(200, U'\U0001F600').c_str(), 200) << true;
        QTest::newRow("201 caracteres de fuera del plano básico")
            << QString::fromUcs4(std::u32string(201, U'\U0001F600').c_str(), 201) << false;
    }
    void identificadorAdmisible() {
        QFETCH(QString, id);
        QFETCH(bool, admisible);
        QCOMPARE(idAdmisible(id), admisible);
        // The UTF-8 overload must agree with the QString one on every row, although the two see
        // different lengths for the same text.
        QCOMPARE(idAdmisible(std::string_view(id.toStdString())), admisible);
    }

    // A record that reaches a computer with an identifier no store may hold is left out, and the
    // next new records saved by a screen stay two.
    void unRegistroConIdentificadorVacioOLargoNoEntra_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("vacío") << QString();
        QTest::newRow("de 201 caracteres") << QString(201, u'z');
    }
    void unRegistroConIdentificadorVacioOLargoNoEntra() {
        QFETCH(QString, id);
        conectar();
        CapturaRegistro log;
        // The bad record travels with a good one: the pass must still succeed and keep "bueno",
        // dropping only the other.
        m_falso->responder(
            200, respuesta({entrante(id.toStdString(), 100, "Perdido"), entrante("bueno", 100, "Bueno")}));
        QVERIFY(pasar());
        QVERIFY(a().porId(QStringLiteral("bueno")));
        QCOMPARE(a().registros().size(), size_t(1));
        QVERIFY(!log.con(QStringLiteral("sync: se deja fuera")).isEmpty());

        const RegistroPtr c1 = a().guardar("cliente", json::object{{"nombre", "Primero"}});
        const RegistroPtr c2 = a().guardar("cliente", json::object{{"nombre", "Segundo"}});
        QVERIFY(c1->id != c2->id);
        // Three are "bueno" and the two just saved; fewer would mean that one save had replaced
        // another.
        QCOMPARE(a().lista("cliente").size(), 3);
    }

    void unFicheroConIdentificadoresVaciosLosDejaFuera() {
        {
            // The inner block matters: QFile flushes and closes when it ends, before cargarDe
            // reads the file.
            json::array regs;
            for (const std::string& id : {std::string(), std::string("bueno"), std::string(201, 'z')}) {
                Registro r;
                r.id = aQ(id);
                r.tipo = QStringLiteral("cliente");
                r.mod = 5;
                regs.emplace_back(r.aJson());
            }
            QDir().mkpath(QFileInfo(m_entorno->ficheroAgenda()).path());
            QFile f(m_entorno->ficheroAgenda());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(
                texto(json::object{{"registros", regs}, {"servidor", ""}, {"dispositivo", "123456789012"}}));
        }
        CapturaRegistro log;
        a().cargarDe(m_entorno->ficheroAgenda());
        QCOMPARE(a().registros().size(), size_t(1));
        QVERIFY(a().porId(QStringLiteral("bueno")));
        // Two of the three records are dropped, the empty one and the one of 201 characters, yet
        // the log gets a single line for both.
        QCOMPARE(log.con(QStringLiteral("cargar:")).filter(QStringLiteral("sin identificador")).size(), 1);
    }

    // --- A service that went back -----------------------------------------------------------

    void unServicioQueVuelveAtrasRecibeLaAgendaEnteraUnaVez() {
        conectar();
        for (const char* n : {"Ana", "Luis", "Eva"})
            a().guardar("cliente", json::object{{"nombre", n}});
        m_falso->responder(200, respuesta({}, 5000));
        QVERIFY(pasar());
        QCOMPARE(a().cursor(), 5000);
        QCOMPARE(a().pendientes(), 0);

        // The base was put back: the service's cursor is below the one it gave.
        CapturaRegistro log;
        const qsizetype antes = m_falso->peticiones().size();
        // The store sent 5000 and gets 3000, so it starts a second pass by itself, which takes the
        // next queued reply. That makes two requests for one call to pasar.
        m_falso->responder(200, respuesta({}, 3000));
        m_falso->responder(200, respuesta({entrante("perdido", 90, "Lo que se dio tras la copia")}, 3100));
        QVERIFY(pasar());
        // pasar can return at the end of the first pass; without this wait the checks below could
        // run before the resend is over.
        QVERIFY(quieto());
        QCOMPARE(m_falso->peticiones().size(), antes + 2);
        const json::object reenvio = ultimaPeticion();
        QCOMPARE(reenvio.at("cursor").as_int64(), 0);
        // Nothing was pending, so these three are the whole agenda sent again, with cursor 0 to
        // ask for everything in return.
        QCOMPARE(reenvio.at("cambios").as_array().size(), size_t(3));
        QVERIFY(a().porId(QStringLiteral("perdido")));
        QCOMPARE(a().cursor(), 3100);
        QCOMPARE(a().pendientes(), 0);
        QCOMPARE(log.con(QStringLiteral("sync: el servidor da el cursor")).size(), 1);

        // A service that keeps giving less than it is sent gets no second whole agenda: its
        // cursor is taken, with a line in the log.
        m_falso->responder(200, respuesta({}, 3050));
        // 3050 is below the 3100 sent, but this time there is one request, no changes in it, and
        // the lower cursor is kept.
        QVERIFY(pasar());
        QVERIFY(quieto());
        QCOMPARE(m_falso->peticiones().size(), antes + 3);
        QCOMPARE(ultimaPeticion().at("cambios").as_array().size(), size_t(0));
        QCOMPARE(a().cursor(), 3050);
        QCOMPARE(log.con(QStringLiteral("sync: el servidor vuelve a dar")).size(), 1);

        // Once it gives again at least what it is sent, a later going back is answered anew.
        m_falso->responder(200, respuesta({}, 3050));
        QVERIFY(pasar());
        m_falso->responder(200, respuesta({}, 100));
        QVERIFY(pasar());
        QVERIFY(quieto());
        QCOMPARE(ultimaPeticion().at("cursor").as_int64(), 0);
        // By now the agenda has four records: the three saved here and "perdido", which came from
        // the service.
        QCOMPARE(ultimaPeticion().at("cambios").as_array().size(), a().registros().size());
    }

    void unCursorMuyAdelantadoNoDejaSinRegistros() {
        conectar();
        a().guardar("cliente", json::object{{"nombre", "Ana"}});
        // A hostile reply puts the cursor far ahead of any service.
        m_falso->responder(200, respuesta({}, std::numeric_limits<qint64>::max() - 1000));
        QVERIFY(pasar());
        QCOMPARE(a().cursor(), std::numeric_limits<qint64>::max() - 1000);
        // The real service answers with its own, lower cursor: everything is asked for again.
        m_falso->responder(200, respuesta({}, 42));
        m_falso->responder(200, respuesta({entrante("de-otro", 50, "Otro equipo")}, 43));
        QVERIFY(pasar());
        QVERIFY(quieto());
        QCOMPARE(ultimaPeticion().at("cursor").as_int64(), 0);
        QVERIFY(a().porId(QStringLiteral("de-otro")));
        QCOMPARE(a().cursor(), 43);
    }

    // --- The service's clock ----------------------------------------------------------------

    void relojDelServicio_data() {
        // The test's clock, EntornoPrueba's default: 2025-03-07 08:15:30 UTC.
        const qint64 t = 1741335330000LL;
        const QByteArray unaHoraYUnMinutoDespues = "Date: Fri, 07 Mar 2025 09:16:30 GMT\r\n";
        QTest::addColumn<QByteArray>("cabeceras");
        QTest::addColumn<qint64>("ahora"); // 0: no "ahora"
        QTest::addColumn<qint64>("desfase");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("sin hora") << QByteArray() << qint64(0) << qint64(0) << QString();
        // Date has whole seconds only, and the expected offset places the service's time at the
        // middle of that second: 61 minutes plus 500 ms, 3660500 in all. "ahora" comes in
        // milliseconds and gets no such addition.
        QTest::newRow("Date, una hora y un minuto por delante")
            << unaHoraYUnMinutoDespues << qint64(0) << qint64(61 * 60000 + 500)
            << "El reloj de este equipo va 61 minutos atrasado";
        QTest::newRow("ahora, una hora y un minuto por detrás")
            << QByteArray() << t - 61 * 60000 << qint64(-61 * 60000)
            << "El reloj de este equipo va 61 minutos adelantado";
        QTest::newRow("ahora manda sobre Date")
            << unaHoraYUnMinutoDespues << t + 3 * 60000 << qint64(3 * 60000)
            << "El reloj de este equipo va 3 minutos atrasado";
        // Exactly 60000 ms is still ignored: the offset stays at 0 instead of taking the small
        // difference.
        QTest::newRow("un minuto de diferencia no cuenta")
            << QByteArray() << t + 60000 << qint64(0) << QString();
        // An absurd time is discarded whole, leaving the offset at 0 rather than at some capped
        // value.
        QTest::newRow("un año imposible no se cree")
            << QByteArray() << qint64(253402300799000) << qint64(0) << QString();
        QTest::newRow("una Date ilegible no cuenta")
            << QByteArray("Date: mañana\r\n") << qint64(0) << qint64(0) << QString();
    }
    void relojDelServicio() {
        QFETCH(QByteArray, cabeceras);
        QFETCH(qint64, ahora);
        QFETCH(qint64, desfase);
        QFETCH(QString, aviso);
        conectar();
        json::object o{{"ok", true}, {"registros", json::array()}};
        if (ahora) o["ahora"] = ahora;
        m_falso->responder(conCabeceras(texto(o), cabeceras));
        QVERIFY(pasar());
        QCOMPARE(a().desfaseReloj(), desfase);
        QCOMPARE(a().avisoReloj(), aviso);
        // New records take the corrected clock.
        const RegistroPtr r = a().guardar("cliente", json::object{{"nombre", "Ana"}});
        // The stamp is one above the corrected time. In the first Date row that is the clock plus
        // 3660501.
        QCOMPARE(r->mod, reloj().ahoraMs() + desfase + 1);
    }

    // A computer an hour ahead learns it: its stamps go back to the service's time, but a
    // record's stamp never goes back.
    void elSelloDeUnRegistroNuncaVuelveAtras() {
        // With the clock at T, the first save is stamped T+1. The offset then puts corrected time
        // an hour before T, so the edit takes T+2 and the deletion T+3, each one above the
        // record's last stamp.
        conectar();
        const RegistroPtr antes = a().guardar("cliente", json::object{{"nombre", "Ana"}});
        m_falso->responder(200, texto(json::object{{"ok", true},
                                                   {"registros", json::array()},
                                                   {"ahora", reloj().ahoraMs() - 3600000}}));
        QVERIFY(pasar());
        QCOMPARE(a().desfaseReloj(), -3600000);
        const RegistroPtr despues = a().guardar("cliente", json::object{{"nombre", "Ana B."}}, antes->id);
        // This also needs "antes" to keep its old stamp: an edit puts a new record in place and
        // does not alter the one already handed out.
        QCOMPARE(despues->mod, antes->mod + 1);
        a().borrar(antes->id);
        // A deleted record can still be found by its identifier, with a stamp of its own, so that
        // the deletion can be merged like any other change.
        QCOMPARE(a().porId(antes->id)->mod, antes->mod + 2);
        // A new record does take the service's time.
        QCOMPARE(a().guardar("tarea", json::object{})->mod, reloj().ahoraMs() - 3600000 + 1);
    }

    // A failed pass still tells the time (a 500 comes with a Date as well).
    void unPasoFallidoTambienDaLaHora() {
        conectar();
        const QByteArray cuerpo = "{\"ok\":false}";
        // Written out by hand because conCabeceras always answers 200. The Date is the one of the
        // 61-minute row, so the same notice is expected although the pass fails.
        m_falso->responder("HTTP/1.1 500 X\r\nDate: Fri, 07 Mar 2025 09:16:30 GMT\r\nContent-Length: " +
                           QByteArray::number(cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + cuerpo);
        QVERIFY(!pasar());
        QCOMPARE(a().avisoReloj(), QStringLiteral("El reloj de este equipo va 61 minutos atrasado"));
    }
};

// No display is needed, but the application object is: the waits above run its event loop. The
// .moc goes below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSyncDivergencias)
#include "test_sync_divergencias.moc"
