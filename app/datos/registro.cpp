/*
 * Turns a record into its two JSON forms and back, and reads single values out of `datos` as the
 * type a caller asks for. The readers report no failure: a missing key or an unusable value gives
 * an empty text, false, 0 or an invalid date. `s` is what `utf8` and `f` fall back on, and
 * `textoDe` decides the text form of whatever is not stored as text.
 */
#include "datos/registro.h"

#include "base/limites.h"
#include "datos/escritura_json.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

QString textoDe(const json::value& v) {
    switch (v.kind()) {
    case json::kind::null:
        return {};
    case json::kind::string:
        return aQ(v.get_string());
    case json::kind::double_: {
        // Shortest form that reads back the same number, as people write it ("12.7", "3.0").
        char buf[64];
        const auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, v.get_double());
        std::string t(buf, ec == std::errc() ? fin : buf);
        // 12.0 leaves to_chars as "12" and gets ".0", which keeps it apart from the integer 12;
        // "12.7" and "1e+300" already carry a mark. The "n" leaves "inf" and "nan" as they are.
        if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
        return QString::fromStdString(t);
    }
    default:
        return aQ(json::serialize(v));
    }
}

json::object Registro::aJson() const {
    json::object o;
    o.reserve(6);
    o.emplace("id", aJ(id));
    o.emplace("tipo", aJ(tipo));
    o.emplace("datos", datos);
    o.emplace("mod", mod);
    o.emplace("borrado", borrado);
    o.emplace("sucio", sucio);
    return o;
}

json::object Registro::aServidor() const {
    json::object o;
    o.reserve(5);
    o.emplace("id", aJ(id));
    o.emplace("tipo", aJ(tipo));
    // Written by the same writer as the file, so that both carry the values alike.
    SalidaJson texto;
    texto.valores(datos);
    // Must stay a text: `cuerpoPeticion` measures it with as_string().
    o.emplace("datos", std::string_view(texto.texto()));
    o.emplace("mod", mod);
    o.emplace("borrado", borrado);
    return o;
}

std::optional<Registro> Registro::deJson(const json::value& v, QString* error) {
    // The copy is the one that gets emptied, so the caller's value stays whole.
    json::value copia = v;
    return deJson(std::move(copia), error);
}

// Every check that can fail comes before `datos` is moved out, so `v` is unchanged when the result
// is nullopt.
std::optional<Registro> Registro::deJson(json::value&& v, QString* error) {
    auto falla = [&](const char* porque) -> std::optional<Registro> {
        if (error) *error = QString::fromLatin1(porque);
        return std::nullopt;
    };
    json::object* o = v.if_object();
    if (!o) return falla("el registro no es un objeto");
    Registro r;
    const json::value* id = o->if_contains("id");
    const json::value* tipo = o->if_contains("tipo");
    const json::value* mod = o->if_contains("mod");
    if (!id || !id->is_string()) return falla("\"id\" no es texto");
    if (!tipo || !tipo->is_string()) return falla("\"tipo\" no es texto");
    if (!mod || !mod->is_number()) return falla("\"mod\" no es un número");
    const auto m = enteroDeNumero(*mod);
    if (!m) return falla("\"mod\" fuera de rango");
    r.id = aQ(id->get_string());
    r.tipo = aQ(tipo->get_string());
    r.mod = *m;
    // A missing "datos" leaves the map empty; one that is present but not an object, null
    // included, rejects the record.
    if (json::value* d = o->if_contains("datos")) {
        if (!d->is_object()) return falla("\"datos\" no es un objeto");
        r.datos = std::move(d->get_object());
    }
    const json::value* borrado = o->if_contains("borrado");
    const json::value* sucio = o->if_contains("sucio");
    // Anything but the JSON value true, such as 1 or "true", reads as false without rejecting the
    // record.
    r.borrado = borrado && borrado->is_bool() && borrado->get_bool();
    r.sucio = sucio && sucio->is_bool() && sucio->get_bool();
    return r;
}

QString Registro::s(std::string_view clave) const {
    const json::value* v = valor(clave);
    return v ? textoDe(*v) : QString();
}

// The view points into the record or into `aparte`, so it must not outlive either, nor a change to
// `aparte`.
std::string_view Registro::utf8(std::string_view clave, QByteArray& aparte) const {
    const json::value* v = valor(clave);
    if (v && v->is_string()) return std::string_view(v->get_string());
    aparte = s(clave).toUtf8();
    return std::string_view(aparte.constData(), size_t(aparte.size()));
}

bool Registro::b(std::string_view clave) const {
    const json::value* v = valor(clave);
    return v && v->is_bool() && v->get_bool();
}

qint64 Registro::i(std::string_view clave) const {
    const json::value* v = valor(clave);
    if (v && v->is_number()) return enteroDeNumero(*v).value_or(0);
    bool ok = false;
    // The whole text must be an integer: "42" gives 42, "12.7" gives 0.
    const qint64 n = (v ? textoDe(*v) : QString()).toLongLong(&ok);
    return ok ? n : 0;
}

QDate Registro::f(std::string_view clave) const {
    // Nearly every stored date is "yyyy-MM-dd" in ASCII digits: read straight from the value, with
    // the same result as the text parse below, which takes every other form.
    if (const json::value* v = valor(clave); v && v->is_string()) {
        const json::string& c = v->get_string();
        const auto digito = [&c](std::size_t k) { return c[k] >= '0' && c[k] <= '9'; };
        // The size is tested first, which keeps the indexes below inside the text. "2024-03-05"
        // gives 2024, 3 and 5; "2024-02-30" also passes and becomes an invalid QDate.
        if (c.size() == 10 && c[4] == '-' && c[7] == '-' && digito(0) && digito(1) && digito(2) &&
            digito(3) && digito(5) && digito(6) && digito(8) && digito(9)) {
            const auto n = [&c](std::size_t k, int cifras) {
                int x = 0;
                for (int i = 0; i < cifras; ++i)
                    x = x * 10 + (c[k + i] - '0');
                return x;
            };
            return QDate(n(0, 4), n(5, 2), n(8, 2));
        }
    }
    const QString t = s(clave);
    if (t.isEmpty()) return {};
    if (t.size() == 10) return QDate::fromString(t, Qt::ISODate);
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    // The day can change here: "2024-03-05T23:30:00Z" is 6 March on a computer at UTC+1.
    if (dt.isValid()) return dt.toLocalTime().date();
    return QDate::fromString(t, Qt::ISODate);
}
