// Reading a reply of the service in one pass: every check of the protocol, and agreement with a
// plain reading of the whole document on many generated replies.
#include "base/json.h"
#include "datos/respuesta_sync.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

namespace {

// The protocol read the obvious way, from the whole document: the reference.
struct Referencia {
    // Set at the very end of referencia(), so each early return leaves it false and error filled
    // in.
    bool ok = false;
    // A short tag such as "JSON" or "registro" for a fault of form, or the service's own text when
    // it refused. The tags are not the wording of the reader under test.
    QString error;
    std::vector<RegistroEntrante> registros;
    // Empty both when the reply has no "cursor" and when it is null.
    std::optional<int64_t> cursor;
};

// Turns a JSON number into int64, cutting a fraction towards zero: 5.9 gives 5 and -7.9 gives -7.
// A value that is not a number, or does not fit, gives nullopt.
std::optional<int64_t> entero(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64())
        return v.get_uint64() > uint64_t(INT64_MAX) ? std::nullopt
                                                    : std::optional<int64_t>(int64_t(v.get_uint64()));
    if (v.is_double()) {
        const double d = std::trunc(v.get_double());
        // The bounds lie just inside the int64 range (about 9.223e18), because casting a double
        // outside that range is undefined. 1e300 stops here.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return std::nullopt;
        return int64_t(d);
    }
    return std::nullopt;
}

// The checks run in a fixed order: syntax, object, "ok", records, cursor. As "ok" comes before the
// records, a refused reply with a bad record in it still reports the service's error.
Referencia referencia(const QByteArray& cuerpo) {
    Referencia r;
    json::parse_options op;
    // Boost.JSON would otherwise apply its own default depth of 32, and the reference could then
    // reject a document that the reader accepts, or the reverse.
    op.max_depth = kProfundidadSync;
    boost::system::error_code ec;
    const json::value doc = json::parse(cuerpo.toStdString(), ec, {}, op);
    // The comma operator stores the tag first and then returns r; the same form is used for the
    // faults below.
    if (ec) return r.error = "JSON", r;
    if (!doc.is_object()) return r.error = "objeto", r;
    const json::object& o = doc.as_object();
    const json::value* ok = o.if_contains("ok");
    // Nothing but the boolean true passes: 1 and "true" count as a refusal, just like a missing
    // "ok".
    if (!ok || !ok->is_bool() || !ok->get_bool()) {
        const json::value* e = o.if_contains("error");
        QString t;
        // A string is taken as it is, and a number or boolean as its JSON text, so 503 becomes
        // "503". An object, a list, null or an empty string leaves t empty and gives the general
        // message.
        if (e && e->is_string())
            t = aQ(e->get_string());
        else if (e && (e->is_number() || e->is_bool()))
            t = aQ(json::serialize(*e));
        r.error = t.isEmpty() ? QStringLiteral("Respuesta no válida") : t;
        return r;
    }
    // A missing list and a null one both mean a reply without records, which is valid.
    if (const json::value* l = o.if_contains("registros"); l && !l->is_null()) {
        if (!l->is_array()) return r.error = "registros", r;
        for (const json::value& e : l->as_array()) {
            const json::object* eo = e.if_object();
            // One bad record spoils the whole reply: the good ones read before it are dropped too.
            if (!eo) return r.registros.clear(), r.error = "registro", r;
            const json::value* id = eo->if_contains("id");
            const json::value* mod = eo->if_contains("mod");
            const json::value* tipo = eo->if_contains("tipo");
            // These three fields are required, and "mod" must also fit in int64. "datos" and
            // "borrado" are optional, and a wrong type there does not fail the record.
            if (!id || !id->is_string() || !mod || !mod->is_number() || !tipo || !tipo->is_string() ||
                !entero(*mod))
                return r.registros.clear(), r.error = "registro", r;
            RegistroEntrante x;
            x.id = id->get_string();
            x.tipo = tipo->get_string();
            x.mod = *entero(*mod);
            const json::value* d = eo->if_contains("datos");
            // Any other kind of value, an object included, leaves datos empty.
            if (d && d->is_string()) x.datos = d->get_string();
            const json::value* b = eo->if_contains("borrado");
            // Deleted means the string "1" or the integer 1. The boolean true and the number 1.0,
            // which parses as a double, both mean not deleted.
            x.borrado =
                b && ((b->is_string() && b->get_string() == "1") || (b->is_int64() && b->get_int64() == 1));
            r.registros.push_back(std::move(x));
        }
    }
    if (const json::value* c = o.if_contains("cursor"); c && !c->is_null()) {
        // The cursor is judged last, so records already gathered have to be thrown away when it is
        // wrong.
        if (!c->is_number() || !entero(*c)) return r.registros.clear(), r.error = "cursor", r;
        r.cursor = entero(*c);
    }
    r.ok = true;
    return r;
}

// A value of any kind, nested a little: what a faulty service might put anywhere.
json::value cualquiera(QRandomGenerator& g, int nivel = 0) {
    // The last two cases nest further values. From level 3 on they cannot be drawn, which is what
    // ends the recursion.
    switch (g.bounded(nivel > 2 ? 9 : 11)) {
    case 0:
        return nullptr;
    case 1:
        return g.bounded(2) == 1;
    case 2:
        // Yields -1 to 2, so both 0 and 1, the values that matter for "borrado", come up often.
        return int64_t(g.bounded(3)) - 1 + (g.bounded(2) ? 0 : 1);
    case 3:
        // A double equal to 1: good as "mod" or "cursor", but not a mark of deletion.
        return 1.0;
    case 4:
        return "1";
    case 5:
        return "texto \"con\" ñ";
    case 6:
        return 1e300;
    case 7:
        // Above INT64_MAX but within uint64, so it exercises the unsigned branch of entero().
        return uint64_t(18000000000000000000ull);
    case 8:
        // A string that looks like an object: valid as "datos", and to be kept as text.
        return "{\"a\":1}";
    case 9:
        return json::array{cualquiera(g, nivel + 1), cualquiera(g, nivel + 1)};
    default:
        return json::object{{"x", cualquiera(g, nivel + 1)}};
    }
}

// One time in 40 the record is any value at all. Otherwise each field is right 28 times in 30,
// missing once and arbitrary once, so that most faults come alone.
json::value registroAlAzar(QRandomGenerator& g) {
    if (g.bounded(40) == 0) return cualquiera(g);
    json::object r;
    const auto poner = [&](const char* clave, json::value bueno) {
        const unsigned t = g.bounded(30);
        if (t == 0) return; // missing
        r[clave] = t == 1 ? cualquiera(g) : std::move(bueno);
    };
    // With just 50 possible ids, the same id can appear twice in a reply; both records must then
    // be kept.
    poner("id", json::string("r" + std::to_string(g.bounded(50))));
    poner("mod", int64_t(g.bounded(1000)));
    poner("tipo", "cita");
    // A third of the values are arbitrary on top of the faults from poner: an odd "datos" does not
    // fail the reply, so this costs no valid ones.
    poner("datos", g.bounded(3) ? json::value("{\"titulo\":\"x\"}") : cualquiera(g));
    poner("borrado", g.bounded(2) ? json::value(g.bounded(2)) : cualquiera(g));
    // An unknown field, whatever it holds, must be skipped without disturbing its neighbours.
    if (g.bounded(5) == 0) r["extra"] = cualquiera(g);
    return r;
}

} // namespace

// Hand-written replies pin down single rules and messages; generated ones are then compared with
// referencia(), which catches combinations nobody wrote down.
class TestRespuestaSync : public QObject {
    Q_OBJECT

private slots:
    // "error" is a fragment to be found in the message, not the whole of it. For valid rows it
    // stays empty and is not looked at.
    void casos_data() {
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("valida");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("registros");
        QTest::addColumn<qint64>("cursor"); // -1: none
        const auto fila = [](const char* nombre, const QByteArray& c, bool v, const QString& e, int n,
                             qint64 cur) { QTest::newRow(nombre) << c << v << e << n << cur; };
        const QByteArray r = "{\"id\":\"a\",\"mod\":3,\"tipo\":\"cita\",\"datos\":\"{}\",\"borrado\":0}";
        fila("mínima", "{\"ok\":true}", true, "", 0, -1);
        fila("completa", "{\"ok\":true,\"registros\":[" + r + "," + r + "],\"cursor\":9}", true, "", 2, 9);
        fila("cursor con fracción", "{\"ok\":true,\"cursor\":5.9}", true, "", 0, 5);
        fila("cursor nulo", "{\"ok\":true,\"cursor\":null}", true, "", 0, -1);
        fila("cursor texto", "{\"ok\":true,\"cursor\":\"5\"}", false, "cursor", 0, -1);
        fila("cursor lista", "{\"ok\":true,\"cursor\":[5]}", false, "cursor", 0, -1);
        fila("cursor enorme", "{\"ok\":true,\"cursor\":1e300}", false, "cursor", 0, -1);
        fila("registros nulo", "{\"ok\":true,\"registros\":null}", true, "", 0, -1);
        fila("registros objeto", "{\"ok\":true,\"registros\":{\"a\":1}}", false, "registros", 0, -1);
        fila("registros texto", "{\"ok\":true,\"registros\":\"[]\"}", false, "registros", 0, -1);
        // Records are counted from 0 in the message, so the null after one good record is number
        // 1.
        fila("registro nulo", "{\"ok\":true,\"registros\":[" + r + ",null]}", false, "registro 1", 0, -1);
        fila("registro lista", "{\"ok\":true,\"registros\":[[" + r + "]]}", false, "registro 0", 0, -1);
        // The inner "id" is a number. If it were mistaken for the record's own, the row would
        // fail.
        fila("datos como objeto",
             "{\"ok\":true,\"registros\":[{\"id\":\"a\",\"mod\":1,\"tipo\":\"t\",\"datos\":{\"id\":5}}]}",
             true, "", 1, -1);
        // The counterpart of the row above: an "id" inside another value does not stand in for the
        // missing one.
        fila("id en lo hondo no cuenta",
             "{\"ok\":true,\"registros\":[{\"x\":{\"id\":\"a\"},\"mod\":1,\"tipo\":\"t\"}]}", false, "\"id\"",
             0, -1);
        // The bad record 7 is met before "ok" is known, yet the service's error must win. A
        // one-pass reader therefore has to hold back its verdict on the records until the end.
        fila("ok al final", "{\"registros\":[7],\"error\":\"Mal\",\"ok\":false}", false, "Mal", 0, -1);
        // With a repeated key the last value counts, as in the Boost.JSON document the reference
        // reads.
        fila("ok repetido", "{\"ok\":false,\"ok\":true}", true, "", 0, -1);
        fila("error numérico", "{\"ok\":false,\"error\":503}", false, "503", 0, -1);
        fila("error objeto", "{\"ok\":false,\"error\":{\"m\":\"x\"}}", false, "Respuesta no válida", 0, -1);
        fila("lista", "[{\"ok\":true}]", false, "objeto", 0, -1);
        fila("número", "5", false, "objeto", 0, -1);
        fila("texto de más", "{\"ok\":true} x", false, "JSON", 0, -1);
        fila("dos documentos", "{\"ok\":true}{\"ok\":true}", false, "JSON", 0, -1);
        // 80 nested lists go beyond kProfundidadSync, and that is reported as bad JSON.
        fila("anidado en exceso", "{\"ok\":true,\"x\":" + QByteArray(80, '[') + QByteArray(80, ']') + "}",
             false, "JSON", 0, -1);
    }

    void casos() {
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, valida);
        QFETCH(QString, error);
        QFETCH(int, registros);
        QFETCH(qint64, cursor);
        RespuestaSync r;
        QString e;
        QCOMPARE(r.leer(cuerpo.constData(), size_t(cuerpo.size()), &e), valida);
        if (!valida) {
            QVERIFY2(e.contains(error), qPrintable(e));
            // A caller must not find half a reply after a failure.
            QVERIFY(r.registros.empty());
            return;
        }
        QCOMPARE(int(r.registros.size()), registros);
        QCOMPARE(r.cursor.value_or(-1), cursor);
    }

    // Only the JSON value true says that the service left records for the next pass.
    void mas_data() {
        QTest::addColumn<QByteArray>("valor"); // empty: no "mas" at all
        QTest::addColumn<bool>("mas");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("sin él") << QByteArray() << false;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("1") << QByteArray("1") << false;
        QTest::newRow("texto") << QByteArray("\"true\"") << false;
        QTest::newRow("nulo") << QByteArray("null") << false;
        QTest::newRow("lista") << QByteArray("[true]") << false;
        // The value smuggles in a second key: the body ends in "mas":true,"mas":false, and the
        // last one counts.
        QTest::newRow("true y luego false") << QByteArray("true,\"mas\":false") << false;
    }

    void mas() {
        QFETCH(QByteArray, valor);
        QFETCH(bool, mas);
        const QByteArray cuerpo =
            "{\"ok\":true,\"registros\":[],\"cursor\":4" + (valor.isEmpty() ? "" : ",\"mas\":" + valor) + "}";
        RespuestaSync r;
        r.mas = !mas; // what a reading before left behind does not count
        QString e;
        QVERIFY2(r.leer(cuerpo.constData(), size_t(cuerpo.size()), &e), qPrintable(e));
        QCOMPARE(r.mas, mas);
        QCOMPARE(r.cursor.value_or(-1), 4);
    }

    void losValoresDeUnRegistro() {
        // The fields come in an unusual order and with escapes. After C++ has read the literal,
        // one level of JSON escaping remains to be undone: "datos" turns into JSON text that still
        // has its own \" inside.
        const QByteArray c = "{\"ok\":true,\"registros\":[{\"borrado\":\"1\",\"datos\":\"{\\\"t\\\":"
                             "\\\"\\u00f1\\\\\\\"\\\"}\","
                             "\"tipo\":\"p\\u00f3liza\",\"mod\":-7.9,\"id\":\"a\\\"b\"},"
                             "{\"id\":\"c\",\"mod\":18,\"tipo\":\"x\",\"borrado\":1.0,\"datos\":5}]}";
        RespuestaSync r;
        QString e;
        QVERIFY2(r.leer(c.constData(), size_t(c.size()), &e), qPrintable(e));
        QCOMPARE(r.registros.size(), size_t(2));
        QCOMPARE(r.registros[0].id, std::string("a\"b"));
        QCOMPARE(r.registros[0].tipo, std::string("póliza"));
        // Cut towards zero, not rounded down to -8.
        QCOMPARE(r.registros[0].mod, int64_t(-7));
        QCOMPARE(r.registros[0].datos, std::string("{\"t\":\"ñ\\\"\"}"));
        QVERIFY(r.registros[0].borrado);
        // "datos" was the number 5 and "borrado" was 1.0: both are tolerated and count as absent.
        QCOMPARE(r.registros[1].datos, std::string());
        QVERIFY(!r.registros[1].borrado);
    }

    void coincideConLaLecturaDelDocumentoEntero() {
        // The fixed seed gives the same 3000 replies in each run, so a failure can be repeated.
        QRandomGenerator g(4242);
        int validas = 0;
        for (int n = 0; n < 3000; ++n) {
            json::object o;
            // Of eight draws, 0 leaves "ok" out, 1 and 2 put any value there, and the other five
            // give true.
            const unsigned ok = g.bounded(8);
            if (ok > 0) o["ok"] = ok > 2 ? json::value(true) : cualquiera(g);
            if (g.bounded(4) == 0) o["error"] = g.bounded(2) ? json::value("Fallo") : cualquiera(g);
            if (g.bounded(6)) {
                json::array l;
                const unsigned cuantos = g.bounded(6);
                for (unsigned k = 0; k < cuantos; ++k)
                    l.push_back(registroAlAzar(g));
                o["registros"] = g.bounded(20) ? json::value(std::move(l)) : cualquiera(g);
            }
            if (g.bounded(3))
                o["cursor"] = g.bounded(4) ? json::value(int64_t(g.bounded(100))) : cualquiera(g);
            const QByteArray cuerpo = QByteArray::fromStdString(json::serialize(o));
            const Referencia ref = referencia(cuerpo);
            RespuestaSync r;
            QString e;
            const bool valida = r.leer(cuerpo.constData(), size_t(cuerpo.size()), &e);
            QVERIFY2(valida == ref.ok, cuerpo.constData());
            if (!valida) {
                // These two texts must match exactly, since they are the general message and the
                // service's own. For faults of form the reference has mere tags, so agreeing on
                // the failure is enough.
                if (ref.error == u"Respuesta no válida" || ref.error == u"Fallo") QCOMPARE(e, ref.error);
                continue;
            }
            ++validas;
            // Compares the optionals themselves, so a missing cursor differs from a cursor of 0.
            QCOMPARE(r.cursor, ref.cursor);
            QCOMPARE(r.registros.size(), ref.registros.size());
            for (size_t k = 0; k < r.registros.size(); ++k) {
                QCOMPARE(r.registros[k].id, ref.registros[k].id);
                QCOMPARE(r.registros[k].tipo, ref.registros[k].tipo);
                QCOMPARE(r.registros[k].mod, ref.registros[k].mod);
                QCOMPARE(r.registros[k].datos, ref.registros[k].datos);
                QVERIFY2(r.registros[k].borrado == ref.registros[k].borrado, cuerpo.constData());
            }
        }
        QVERIFY(validas > 300); // the generator must also make good replies
    }
};

QTEST_GUILESS_MAIN(TestRespuestaSync)
#include "test_respuesta_sync.moc"
