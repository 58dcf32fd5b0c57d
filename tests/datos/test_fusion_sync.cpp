// How the records of a reply are merged into the store: which side wins, what "borrado" and a
// damaged "datos" give, and that the merge keeps places and kinds straight.
#include "apoyo/entorno_prueba.h"
#include "apoyo/servidor_falso.h"
#include "datos/almacen.h"
#include "datos/sincronizacion.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A successful reply with a single record and no "cursor" key. Tests that check the cursor build
// their reply themselves.
QByteArray respuestaCon(const json::object& registro) {
    json::object o;
    o["ok"] = true;
    o["registros"] = json::array{registro};
    return QByteArray::fromStdString(json::serialize(o));
}

// Builds a record as the service sends it: "datos" is JSON text inside a string, not a nested
// object, and "borrado" is the number 0. Tests overwrite single keys to damage it.
json::object entrante(const QString& id, qint64 mod, const json::object& valores,
                      const QString& tipo = "cita") {
    json::object r;
    r["id"] = aJ(id);
    r["mod"] = mod;
    r["tipo"] = aJ(tipo);
    r["datos"] = json::serialize(valores);
    r["borrado"] = 0;
    return r;
}

// Position in the store's overall list, or -1 when the identifier is absent. It shows whether a
// merge replaced a record in place or moved it.
qsizetype lugar(const QString& id) {
    const auto& v = Almacen::yo().registros();
    for (size_t k = 0; k < v.size(); ++k)
        if (v[k]->id == id) return qsizetype(k);
    return -1;
}

} // namespace

// Each test scripts the next reply with m_falso->responder, runs a pass and then inspects the
// store. The store is the shared Almacen::yo(), so init must bring it to a known state before
// every row.
class TestFusionSync : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    std::unique_ptr<ServidorFalso> m_falso;

    Almacen& a() { return Almacen::yo(); }

    // wait() only notices signals emitted after it is called, so a signal that has already arrived
    // must be looked for first. Gives up after ten seconds.
    bool esperarFin(QSignalSpy& fin) { return !fin.isEmpty() || fin.wait(10000); }
    // The spy is attached before the pass starts so that the closing signal cannot be missed. True
    // only when the signal came and its first argument reports success.
    bool pasar() {
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().sincronizar();
        return esperarFin(fin) && fin.last().at(0).toBool();
    }

private slots:
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        m_falso = std::make_unique<ServidorFalso>();
        a().cargarDe(m_entorno->ficheroAgenda());
        // Changing the server sets off a pass of its own. Waiting for it here keeps its closing
        // signal from being taken for that of the pass under test.
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().cambiarServidor(m_falso->url(), QStringLiteral("k"));
        QVERIFY(esperarFin(fin));
        // Three clean records; "r" in the middle is the one the rows play with.
        for (const char* id : {"antes", "r", "despues"}) {
            // The clock is advanced by hand between saves, so the three records are not saved at
            // the same instant.
            a().guardar(QStringLiteral("cita"), json::object{{"titulo", "local"}}, QString::fromLatin1(id));
            m_entorno->reloj().avanzar(10);
        }
        // This pass sends the three records and leaves them clean. Tests rely on that, since clean
        // and pending records follow different merge rules.
        QVERIFY(pasar());
        QCOMPARE(a().pendientes(), 0);
    }
    void cleanup() {
        m_entorno.reset();
        m_falso.reset();
    }

    // "delta" is added to the local stamp to give the incoming one. A clean record yields to any
    // reply that differs in stamp or content, even an older one. A record with an unsent change
    // yields only to a stamp equal to or above its own: with local 100, 99 loses and 100 wins.
    void quienGana_data() {
        QTest::addColumn<QString>("local");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("mismoContenido");
        QTest::addColumn<bool>("gana");
        QTest::newRow("nuevo") << "ninguno" << 0 << false << true;
        QTest::newRow("limpio, mismo sello y contenido") << "limpio" << 0 << true << false;
        QTest::newRow("limpio, mismo sello, otro contenido") << "limpio" << 0 << false << true;
        QTest::newRow("limpio, sello mayor") << "limpio" << 1 << false << true;
        QTest::newRow("limpio, sello menor") << "limpio" << -1 << false << true;
        QTest::newRow("limpio, sello mayor, mismo contenido") << "limpio" << 5 << true << true;
        QTest::newRow("sucio, sello menor") << "sucio" << -1 << false << false;
        QTest::newRow("sucio, mismo sello") << "sucio" << 0 << false << true;
        QTest::newRow("sucio, sello mayor") << "sucio" << 1 << false << true;
    }

    void quienGana() {
        QFETCH(QString, local);
        QFETCH(int, delta);
        QFETCH(bool, mismoContenido);
        QFETCH(bool, gana);
        // "otro" is not in the store, which makes the reply a new record; the other rows aim at
        // "r", at position 1.
        const QString id = local == u"ninguno" ? QStringLiteral("otro") : QStringLiteral("r");
        const json::object valores =
            mismoContenido ? json::object{{"titulo", "local"}} : json::object{{"titulo", "servidor"}};
        const qsizetype sitio = lugar(id);

        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().sincronizar();
        // The request leaves when the event loop runs: a change made now happens during the pass.
        if (local == u"sucio")
            a().guardar(QStringLiteral("cita"), json::object{{"titulo", "durante"}}, QStringLiteral("r"));
        // Read after the change made during the pass, so delta is measured from the edited
        // version's stamp. For a record that does not exist yet, 5000 merely serves as a base.
        const RegistroPtr antes = a().porId(id);
        const qint64 base = antes ? antes->mod : 5000;
        m_falso->responder(200, respuestaCon(entrante(id, base + delta, valores)));
        QVERIFY(esperarFin(fin));
        QVERIFY(fin.last().at(0).toBool());

        const RegistroPtr r = a().porId(id);
        QVERIFY(r);
        if (gana) {
            QCOMPARE(r->mod, base + delta);
            QCOMPARE(r->s("titulo"), mismoContenido ? QStringLiteral("local") : QStringLiteral("servidor"));
            QVERIFY(!r->sucio);
        } else {
            // Pointers are compared, not values: a rejected reply must leave the very same object
            // in the store, not an equal copy.
            QCOMPARE(r.get(), antes.get());
        }
        // The three records of init fill positions 0 to 2, so a new one lands at 3.
        QCOMPARE(lugar(id), sitio < 0 ? qsizetype(3) : sitio); // replaced in place, new at the end
        QCOMPARE(a().registros().size(), size_t(sitio < 0 ? 4 : 3));
        // A local change that beat the reply still has to be sent, so it stays pending. In every
        // other case nothing is left to send.
        QCOMPARE(a().pendientes(), (local == u"sucio" && !gana) ? 1 : 0);
    }

    // Only the number 1 and the text "1" mark a deletion; true and 2 do not. The null QByteArray
    // of the last row means the key is left out altogether.
    void borrado_data() {
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<bool>("borrado");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("\"1\"") << QByteArray("\"1\"") << true;
        QTest::newRow("true") << QByteArray("true") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("\"0\"") << QByteArray("\"0\"") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("2") << QByteArray("2") << false;
        QTest::newRow("falta") << QByteArray() << false;
    }

    void borrado() {
        QFETCH(QByteArray, valor);
        QFETCH(bool, borrado);
        const qint64 mod = a().porId("r")->mod + 1;
        // Assembled as raw text so that the row's value goes in literally, whatever its type.
        QByteArray elemento = "{\"id\":\"r\",\"mod\":" + QByteArray::number(mod) +
                              ",\"tipo\":\"cita\",\"datos\":\"{\\\"titulo\\\":\\\"x\\\"}\"";
        if (!valor.isNull()) elemento += ",\"borrado\":" + valor;
        elemento += "}";
        m_falso->responder(200, "{\"ok\":true,\"registros\":[" + elemento + "]}");
        QVERIFY(pasar());
        QCOMPARE(a().porId("r")->borrado, borrado);
        QCOMPARE(a().porId("r")->s("titulo"), QStringLiteral("x")); // a tombstone keeps its values
        // lista leaves deleted records out, going from 3 to 2, while porId still finds them.
        QCOMPARE(a().lista("cita").size(), borrado ? 2 : 3);
    }

    // Only a string whose text parses to an object yields values. An object sent directly, without
    // the string around it, counts as damaged too.
    void datos_data() {
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("objeto") << QByteArray("\"{\\\"titulo\\\":\\\"bien\\\"}\"") << "bien";
        QTest::newRow("no es JSON") << QByteArray("\"{titulo: mal\"") << "";
        QTest::newRow("texto vacío") << QByteArray("\"\"") << "";
        QTest::newRow("una lista") << QByteArray("\"[1,2]\"") << "";
        QTest::newRow("un número en texto") << QByteArray("\"3\"") << "";
        QTest::newRow("objeto sin texto") << QByteArray("{\"titulo\":\"bien\"}") << "";
        QTest::newRow("número") << QByteArray("5") << "";
        QTest::newRow("falta") << QByteArray() << "";
    }

    void datos() {
        QFETCH(QByteArray, valor);
        QFETCH(QString, titulo);
        QByteArray elemento = "{\"id\":\"nuevo\",\"mod\":9,\"tipo\":\"nota\"";
        if (!valor.isNull()) elemento += ",\"datos\":" + valor;
        elemento += "}";
        m_falso->responder(200, "{\"ok\":true,\"registros\":[" + elemento + "],\"cursor\":3}");
        QVERIFY(pasar()); // a damaged value is no reason to fail the pass
        const RegistroPtr r = a().porId("nuevo");
        QVERIFY(r);
        QCOMPARE(r->s("titulo"), titulo);
        // A damaged or absent value gives an empty object, and the record is stored all the same.
        QCOMPARE(r->datos.empty(), titulo.isEmpty());
        // The cursor moves on even though the record was damaged, so one bad value does not hold
        // back later passes.
        QCOMPARE(a().cursor(), 3);
    }

    // The record keeps its identifier but must leave one kind's list and enter the other's; a
    // stale entry would show up as 3 in "cita".
    void otroTipoCambiaDeLista() {
        const qint64 mod = a().porId("r")->mod + 1;
        m_falso->responder(200, respuestaCon(entrante("r", mod, {{"texto", "t"}}, "tarea")));
        QVERIFY(pasar());
        QCOMPARE(a().porId("r")->tipo, QStringLiteral("tarea"));
        QCOMPARE(a().lista("cita").size(), 2);
        QCOMPARE(a().lista("tarea").size(), 1);
        QCOMPARE(a().lista("tarea").first()->id, QStringLiteral("r"));
    }

    void elOrdenDeLaRespuestaCuenta() {
        // The same identifier twice: each element is merged in turn against the store as it is.
        json::object o;
        o["ok"] = true;
        // After the first element "z" is clean with stamp 10. The second has a lower stamp, 8, but
        // other content, and a clean record yields to that, so 8 remains.
        o["registros"] = json::array{entrante("z", 10, {{"titulo", "primero"}}),
                                     entrante("z", 8, {{"titulo", "segundo"}})};
        m_falso->responder(200, QByteArray::fromStdString(json::serialize(o)));
        QVERIFY(pasar());
        QCOMPARE(a().porId("z")->s("titulo"), QStringLiteral("segundo"));
        QCOMPARE(a().porId("z")->mod, 8);
    }

    void unaRespuestaGrande() {
        // Every value must land in its own record, damaged ones as empty values.
        const int n = 4007;
        json::array registros;
        for (int k = 0; k < n; ++k) {
            json::object r =
                entrante(QStringLiteral("g%1").arg(k), 100 + k, {{"n", k}, {"t", "texto"}}, "nota");
            // The two kinds of damage overlap at k = 38, where 38 % 7 is 3 and 38 % 11 is 5; there
            // the number overwrites the broken text. Both must end as empty values.
            if (k % 7 == 3) r["datos"] = "{roto";
            if (k % 11 == 5) r["datos"] = k;
            registros.push_back(std::move(r));
        }
        // The same identifier again at the end: the later element wins, in place.
        registros.push_back(entrante("g1", 5, {{"n", -1}}, "nota"));
        json::object o{{"ok", true}, {"registros", std::move(registros)}, {"cursor", 77}};
        m_falso->responder(200, QByteArray::fromStdString(json::serialize(o)));
        QVERIFY(pasar());
        // 3 + 4007 records: the repeated "g1" must not add another.
        QCOMPARE(a().registros().size(), size_t(3 + n));
        for (int k = 0; k < n; ++k) {
            const RegistroPtr r = a().porId(QStringLiteral("g%1").arg(k));
            QVERIFY(r);
            // The list and the identifier index must lead to the same object, with "g" plus k at
            // position 3 + k.
            QCOMPARE(a().registros()[size_t(3 + k)].get(), r.get());
            if (k == 1) {
                QCOMPARE(r->i("n"), -1);
                QCOMPARE(r->mod, 5);
            } else if (k % 7 == 3 || k % 11 == 5) {
                QVERIFY2(r->datos.empty(), qPrintable(r->id));
            } else {
                QCOMPARE(r->i("n"), k);
                QCOMPARE(r->s("t"), QStringLiteral("texto"));
            }
        }
        QCOMPARE(a().cursor(), 77);
    }

    void enUnAlmacenVacioTambienCuentaElOrden() {
        // A first download: repeated identifiers still end as the rules say, in one place.
        Almacen::reiniciar();
        json::object o;
        o["ok"] = true;
        o["registros"] = json::array{entrante("z", 10, {{"titulo", "primero"}}), entrante("y", 3, {}),
                                     entrante("z", 8, {{"titulo", "segundo"}}, "tarea")};
        QString error;
        QVERIFY(aplicarRespuesta(Almacen::yo(), QByteArray::fromStdString(json::serialize(o)), {}, &error));
        QCOMPARE(a().registros().size(), size_t(2));
        // "z" keeps the first place it took, although its final values and kind come from the
        // third element.
        QCOMPARE(a().registros()[0]->id, QStringLiteral("z"));
        QCOMPARE(a().porId("z")->s("titulo"), QStringLiteral("segundo"));
        QCOMPARE(a().porId("z")->mod, 8);
        QCOMPARE(a().lista("tarea").size(), 1);
        QVERIFY(a().lista("cita").size() == 1 && a().lista("cita").first()->id == u"y");
    }

    void valoresDeTodoTipoIdaYVuelta() {
        // What this computer sends comes back, through the service's text, exactly as it was.
        const json::object v =
            json::parse("{\"t\":\"Ñandú \\\"€\\\" \\\\ \\n\",\"n\":-12.5,\"e\":12,\"b\":true,\"z\":null,"
                        "\"l\":[\"a\",{\"x\":[1,2]}],\"m\":{\"p\":{\"q\":\"r\"}}}")
                .as_object();
        a().guardar(QStringLiteral("nota"), v, QStringLiteral("v"));
        QVERIFY(pasar());
        const QByteArray enviado = m_falso->peticiones().last().cuerpo;
        // The other records are clean, so the request carries just this change and it is the first
        // in "cambios".
        const json::object cambio =
            json::parse(enviado.toStdString()).as_object().at("cambios").as_array().at(0).as_object();
        json::object vuelta;
        // A new identifier makes the reply a new record; under "v" it would be merged against the
        // local copy it came from.
        vuelta["id"] = "v2";
        vuelta["mod"] = cambio.at("mod");
        vuelta["tipo"] = "nota";
        // The text is passed back exactly as sent, without parsing it here, so any loss must come
        // from the store's own writing or reading.
        vuelta["datos"] = cambio.at("datos");
        vuelta["borrado"] = 0;
        m_falso->responder(200, respuestaCon(vuelta));
        QVERIFY(pasar());
        QCOMPARE(a().porId("v2")->datos, v);
    }
};

// The application object supplies the event loop that QSignalSpy::wait and the requests depend on.
QTEST_GUILESS_MAIN(TestFusionSync)
#include "test_fusion_sync.moc"
