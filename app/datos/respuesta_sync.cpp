/*
 * Reads a synchronisation reply as a stream of parser events and fills a RespuestaSync with it
 * directly. `leer` feeds the whole body to the parser, which calls `Lector` for each key, value
 * and bracket; the depth and the last key seen tell it where a value belongs. Wrong content does
 * not stop the parsing: it is noted, and `leer` judges it at the end, so the order of the keys in
 * the reply does not matter. When a key is repeated, the last one counts, which is why many
 * branches undo what an earlier value set.
 */
#include "datos/respuesta_sync.h"

#include "base/json.h"
#include "base/limites.h"

#include <boost/json/basic_parser_impl.hpp>
#include <cmath>
#include <limits>

namespace {

// Keys of the reply and of a record share this list; `clave` tells them apart by level, so an "id"
// beside "registros" is just `otra`.
enum class Clave { otra, ok, error, registros, cursor, mas, ahora, id, mod, tipo, datos, borrado };

// What the parser reports, turned into the reply's parts. Depth 1 is the reply object, 2 the
// "registros" list, 3 one record; anything deeper (a "datos" given as an object, say) is passed
// over and only its kind counts.
struct Lector {
    // The parser requires these four limits from its handler. The largest size_t means no limit of
    // their own; only the nesting depth is bounded, in `leer`.
    constexpr static std::size_t max_object_size = std::size_t(-1);
    constexpr static std::size_t max_array_size = std::size_t(-1);
    constexpr static std::size_t max_key_size = std::size_t(-1);
    constexpr static std::size_t max_string_size = std::size_t(-1);

    RespuestaSync* res = nullptr;
    // Number of objects and lists open now. It goes up after a start is handled and down before an
    // end is, so both see the depth of the place where the value stands.
    int profundidad = 0;
    bool noEsObjeto = false;
    Clave claveArriba = Clave::otra; // key of the value being read in the reply object
    Clave claveRegistro = Clave::otra;
    bool enRegistros = false; // inside the "registros" list
    std::string texto;        // the string or key being read, in parts
    bool esFraccion = false;  // the number being read was written with a fraction or exponent

    bool ok = false;
    bool hayError = false;
    QString textoError;
    // Faults found while reading; empty means none. They are kept apart from `error` because a
    // later good value of the same key clears them.
    QString falloRegistros;
    QString falloCursor;

    // The record being read, and what it has of the required keys.
    RegistroEntrante actual;
    // `modEnRango` means something only when `modNumero` is true: a number too large for int64
    // sets the second and not the first.
    bool idTexto = false, modNumero = false, modEnRango = false, tipoTexto = false;

    // Keeps only the first fault. The number is the count of records already finished, so it
    // starts at 0: a fault in the third record reads "registro 2: ".
    void fallaRegistro(const QString& porque) {
        if (falloRegistros.isEmpty())
            falloRegistros = QStringLiteral("registro %1: ").arg(res->registros.size()) + porque;
    }

    static Clave clave(std::string_view k, bool enRegistro) {
        if (!enRegistro) {
            if (k == "ok") return Clave::ok;
            if (k == "error") return Clave::error;
            if (k == "registros") return Clave::registros;
            if (k == "cursor") return Clave::cursor;
            if (k == "mas") return Clave::mas;
            if (k == "ahora") return Clave::ahora;
            return Clave::otra;
        }
        if (k == "id") return Clave::id;
        if (k == "mod") return Clave::mod;
        if (k == "tipo") return Clave::tipo;
        if (k == "datos") return Clave::datos;
        if (k == "borrado") return Clave::borrado;
        return Clave::otra;
    }

    // Also true inside a list that stands in a record's place. What its elements write into
    // `actual` is harmless: the fault is already noted, and the next record starts from a new one.
    bool enRegistro() const { return enRegistros && profundidad == 3; }

    // A value that is not a text, number, boolean or null where a scalar was read: its kind at
    // the place where it starts.
    void compuesto() {
        // Only an object gets here at depth 0, since `on_array_begin` deals with a list there
        // itself.
        if (profundidad == 0) {
            return;
        } else if (profundidad == 1) {
            if (claveArriba == Clave::ok) ok = false;
            // An "error" that is an object or list gives no message, so `leer` uses its general
            // one.
            if (claveArriba == Clave::error) hayError = false;
            if (claveArriba == Clave::cursor)
                falloCursor = QStringLiteral("\"cursor\" no es un número válido");
            if (claveArriba == Clave::ahora) res->ahora.reset();
            if (claveArriba == Clave::mas) res->mas = false;
        } else if (enRegistros && profundidad == 2) {
            // A record must be an object; a list in its place is not one.
        } else if (enRegistro()) {
            // Empty "datos" is no fault: the record is kept and arrives without values.
            if (claveRegistro == Clave::datos) actual.datos.clear();
            if (claveRegistro == Clave::borrado) actual.borrado = false;
            if (claveRegistro == Clave::id) idTexto = false;
            if (claveRegistro == Clave::mod) modNumero = false;
            if (claveRegistro == Clave::tipo) tipoTexto = false;
        }
    }

    // A scalar value at the current place. `numero` holds its value when it is a number.
    void escalar(bool esTexto, std::optional<int64_t> numero, bool esNumero, bool logico, bool esLogico) {
        if (profundidad == 0) {
            noEsObjeto = true;
        } else if (profundidad == 1) {
            switch (claveArriba) {
            case Clave::ok:
                // Only the JSON value true counts; 1 or "true" leaves the reply refused.
                ok = esLogico && logico;
                break;
            case Clave::error:
                hayError = true;
                // Numbers and booleans are shown as written, since `texto` holds their characters
                // too. Null gives an empty message, which `leer` replaces with the general one.
                textoError = esTexto ? aQ(texto) : (esNumero || esLogico) ? aQ(texto) : QString();
                break;
            case Clave::registros:
                if (esTexto || esNumero || esLogico) {
                    falloRegistros = QStringLiteral("\"registros\" no es una lista");
                } else { // null counts as no list at all
                    // Also drops the records of an earlier "registros" list in the same reply.
                    falloRegistros.clear();
                    res->registros.clear();
                }
                break;
            case Clave::cursor:
                // `numero` is empty for a number with no int64 value: 9223372036854775808 ends up
                // as a fault, not as a wrapped cursor.
                if (esNumero && numero) {
                    res->cursor = *numero;
                    falloCursor.clear();
                } else if (esTexto || esLogico || esNumero) {
                    falloCursor = QStringLiteral("\"cursor\" no es un número válido");
                } else {
                    // A null cursor is the same as a missing one: no fault, and the caller gets no
                    // new cursor.
                    res->cursor.reset();
                    falloCursor.clear();
                }
                break;
            case Clave::mas:
                // Only the JSON value true says that records were left out.
                res->mas = esLogico && logico;
                break;
            case Clave::ahora:
                // Optional, and only a hint: anything but a number is as if it were missing.
                if (esNumero && numero)
                    res->ahora = *numero;
                else
                    res->ahora.reset();
                break;
            default:
                break;
            }
        } else if (enRegistros && profundidad == 2) {
            fallaRegistro(QStringLiteral("no es un objeto"));
        } else if (enRegistro()) {
            switch (claveRegistro) {
            case Clave::id:
                idTexto = esTexto;
                // Swapping avoids copying the text. The old `id` is left in `texto`, and the clear
                // at the end of this method removes it.
                if (esTexto) actual.id.swap(texto);
                break;
            case Clave::mod:
                modNumero = esNumero;
                // A number out of range leaves `actual.mod` as it was; `on_object_end` rejects the
                // record through this flag.
                modEnRango = numero.has_value();
                if (numero) actual.mod = *numero;
                break;
            case Clave::tipo:
                tipoTexto = esTexto;
                if (esTexto) actual.tipo.swap(texto);
                break;
            case Clave::datos:
                // Cleared first, so that a repeated "datos" that is not a text does not keep the
                // earlier values.
                actual.datos.clear();
                if (esTexto) actual.datos.swap(texto);
                break;
            case Clave::borrado:
                // Compares the characters, not just the value: "1" and 1 delete, while 1.0, true
                // and "true" do not.
                actual.borrado =
                    (esTexto && texto == "1") || (esNumero && !esLogico && numero == 1 && texto == "1");
                break;
            default:
                break;
            }
        }
        // Needed after every scalar, used or not: the next key or value is appended to `texto` and
        // would otherwise start with the remains of this one.
        texto.clear();
    }

    // The handlers all return true, which tells the parser to go on, so a body with wrong content
    // is still checked as JSON to its end.
    bool on_document_begin(json::error_code&) { return true; }
    bool on_document_end(json::error_code&) { return true; }

    bool on_object_begin(json::error_code&) {
        // Must run before the depth goes up, as it looks at the place where the object starts.
        compuesto();
        if (profundidad == 0) {
            // the reply itself
        } else if (profundidad == 1 && claveArriba == Clave::registros) {
            falloRegistros = QStringLiteral("\"registros\" no es una lista");
        } else if (enRegistros && profundidad == 2) {
            // `actual` may have been moved from by the record before, and its flags belong to that
            // record; without the reset a record lacking "mod" could pass on the earlier one's.
            actual = RegistroEntrante();
            idTexto = modNumero = modEnRango = tipoTexto = false;
            claveRegistro = Clave::otra;
        }
        ++profundidad;
        return true;
    }

    bool on_object_end(std::size_t, json::error_code&) {
        --profundidad;
        // With the depth already lowered, 2 means that a record has just closed; an object nested
        // in a record leaves 3 or more. Required keys are checked here because only now is it
        // known that none is still to come.
        if (enRegistros && profundidad == 2) {
            if (!idTexto)
                fallaRegistro(QStringLiteral("\"id\" no es texto"));
            else if (!modNumero)
                fallaRegistro(QStringLiteral("\"mod\" no es un número"));
            else if (!tipoTexto)
                fallaRegistro(QStringLiteral("\"tipo\" no es texto"));
            else if (!modEnRango)
                fallaRegistro(QStringLiteral("\"mod\" fuera de rango"));
            // After a bad record the rest is only read through: the pass fails anyway.
            if (falloRegistros.isEmpty())
                res->registros.push_back(std::move(actual));
            else
                res->registros.emplace_back();
        }
        return true;
    }

    bool on_array_begin(json::error_code&) {
        if (profundidad == 0) {
            // The list is still read through, but its elements touch nothing: no key has been
            // seen, so `claveArriba` is still `otra`.
            noEsObjeto = true;
        } else if (profundidad == 1 && claveArriba == Clave::registros) {
            // A second "registros" replaces the first, as the last of repeated keys counts.
            res->registros.clear();
            falloRegistros.clear();
            enRegistros = true;
        } else {
            compuesto();
            // `compuesto` notes no fault for a list in a record's place, so it is done here.
            if (enRegistros && profundidad == 2) fallaRegistro(QStringLiteral("no es un objeto"));
        }
        ++profundidad;
        return true;
    }

    bool on_array_end(std::size_t, json::error_code&) {
        --profundidad;
        // Lists inside a record close at depth 2 or more and must not end the reading of records.
        if (profundidad == 1 && enRegistros) enRegistros = false;
        return true;
    }

    // Keys are gathered at every depth, unlike values, because `on_key` always empties `texto`
    // afterwards.
    bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
        texto.append(s.data(), s.size());
        return true;
    }
    bool on_key(json::string_view s, std::size_t, json::error_code&) {
        texto.append(s.data(), s.size());
        // Keys at other depths change neither variable, so after a nested object the key of the
        // value that holds it still stands.
        if (profundidad == 1)
            claveArriba = clave(texto, false);
        else if (enRegistro())
            claveRegistro = clave(texto, true);
        texto.clear();
        return true;
    }

    bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
        // Text deeper than a record's own values is not stored, so large nested content costs no
        // memory here. The same limit must stand in `on_string`, or parts would be left in
        // `texto`.
        if (profundidad <= 3) texto.append(s.data(), s.size());
        return true;
    }
    bool on_string(json::string_view s, std::size_t, json::error_code&) {
        if (profundidad > 3) return true;
        texto.append(s.data(), s.size());
        escalar(true, std::nullopt, false, false, false);
        return true;
    }

    // The characters of a number are kept beside its value, for the "1" test of "borrado" and for
    // an "error" given as a number.
    bool on_number_part(json::string_view s, json::error_code&) {
        if (profundidad <= 3) texto.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t v, json::string_view s, json::error_code&) {
        if (profundidad > 3) return true;
        texto.append(s.data(), s.size());
        escalar(false, v, true, false, false);
        return true;
    }
    bool on_uint64(std::uint64_t v, json::string_view s, json::error_code&) {
        if (profundidad > 3) return true;
        texto.append(s.data(), s.size());
        // Past 9223372036854775807 there is no value to pass on: "cursor" and "mod" then count as
        // faults, and "ahora" as missing.
        const std::optional<int64_t> n = v > uint64_t(std::numeric_limits<int64_t>::max())
                                             ? std::nullopt
                                             : std::optional<int64_t>(int64_t(v));
        escalar(false, n, true, false, false);
        return true;
    }
    bool on_double(double v, json::string_view s, json::error_code&) {
        if (profundidad > 3) return true;
        texto.append(s.data(), s.size());
        esFraccion = true; // its text form is never "1", so it never deletes
        escalar(false, enteroDeReal(v), true, false, false);
        esFraccion = false;
        return true;
    }
    bool on_bool(bool b, json::error_code&) {
        if (profundidad > 3) return true;
        // Assigned, not appended: the parser gives no characters for a boolean, and "error" may
        // need them.
        texto = b ? "true" : "false";
        escalar(false, std::nullopt, false, b, true);
        return true;
    }
    bool on_null(json::error_code&) {
        if (profundidad > 3) return true;
        texto.clear();
        // All flags false is how `escalar` recognises null.
        escalar(false, std::nullopt, false, false, false);
        return true;
    }
    // The handler has to define these two, but `leer` does not turn comments on, so a reply that
    // contains one fails as invalid JSON.
    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }
};

} // namespace

bool RespuestaSync::leer(const char* cuerpo, std::size_t largo, QString* error) {
    registros.clear();
    cursor.reset();
    mas = false;
    ahora.reset();
    json::parse_options opciones;
    // Deeper nesting makes the parser stop with an error, reported like any other invalid JSON.
    opciones.max_depth = kProfundidadSync;
    json::basic_parser<Lector> p(opciones);
    p.handler().res = this;
    json::error_code ec;
    // False says that no more data follows, so a body cut short is an error instead of a wait for
    // the rest.
    const std::size_t leidos = p.write_some(false, cuerpo, largo, ec);
    const Lector& l = p.handler();
    // The parser stops after the first complete value, so in {"ok":true}x it reads one byte fewer
    // than `largo` without an error; the comparison catches that.
    if (ec || leidos != largo) {
        registros.clear();
        *error = QStringLiteral("la respuesta no es JSON válido: ") +
                 QString::fromStdString(ec ? ec.message() : std::string("datos de más"));
        return false;
    }
    if (l.noEsObjeto) {
        registros.clear();
        *error = QStringLiteral("la respuesta no es un objeto JSON");
        return false;
    }
    QString fallo;
    // The service's refusal comes first: its own message says more than a fault in the lists of a
    // refused reply. A reply of just {"ok":true} passes, with no records and no cursor.
    if (!l.ok)
        fallo = l.hayError && !l.textoError.isEmpty() ? l.textoError : QStringLiteral("Respuesta no válida");
    else if (!l.falloRegistros.isEmpty())
        fallo = l.falloRegistros;
    else if (!l.falloCursor.isEmpty())
        fallo = l.falloCursor;
    if (!fallo.isEmpty()) {
        // Only the records are emptied; `cursor`, `mas` and `ahora` may hold what was read, so a
        // caller must not use them after false.
        registros.clear();
        *error = fallo;
        return false;
    }
    return true;
}
