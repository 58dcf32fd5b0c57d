/*
 * Parses the JSON body of a request as a stream, checking it against a fixed shape while the bytes
 * arrive. `escribir` feeds each piece to a Boost.JSON `basic_parser`, whose callbacks in
 * `Manejador` track the position, keep the wanted values and refuse the request at the first value
 * out of place. The parser owns the handler, so the public methods read their answers from that
 * one object through `Impl::m()`. `estado` leaves `Leyendo` once and then stays as it is. The
 * caller writes every piece, calls `terminar`, and relies on the values only if that returns
 * `Completa`.
 */
#include "lector_peticion.h"

#include <boost/json/basic_parser_impl.hpp>
#include <cmath>
#include <limits>
#include <optional>

namespace json = boost::json;

namespace {

// Deeper values can only be in members the service does not know; they are skipped, and this
// bounds the parser's own stack.
constexpr std::size_t kProfundidad = 64;
// A key longer than this is not the service's: it is refused without keeping more of it.
constexpr std::size_t kMaxClave = 1024;

// The longest record identifier accepted, in characters; the same limit as the computers'.
constexpr std::size_t kLargoMaxId = 200;

// Characters of a UTF-8 text: the bytes that do not continue a sequence.
std::size_t caracteres(std::string_view t) {
    // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 for them alone.
    // "año" is 4 bytes, of which the second byte of the ñ is not counted: 3 characters.
    std::size_t n = 0;
    for (const char c : t)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// An integer from a number written with a fraction or exponent, or too long for the integer
// callbacks. The fraction is dropped towards zero: 12.9 gives 12 and -12.9 gives -12.
std::optional<int64_t> enteroDe(double d) {
    d = std::trunc(d);
    // Converting a double outside the range of int64_t is undefined behaviour, so the check comes
    // before the cast. The bound 9.2e18 lies a little under 2^63 (about 9.223e18), which keeps the
    // comparison clear of rounding at the edge.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return std::nullopt;
    return int64_t(d);
}

// The member whose value is expected next. `Ninguno` means that no value is pending, as between
// members or between the elements of "cambios"; `Otro` marks an unknown member, whose value is
// skipped.
enum class Campo { Ninguno, Clave, Cursor, Dispositivo, Cambios, Id, Tipo, Datos, Mod, Borrado, Otro };

} // namespace

// The parser's callbacks, written as a small state machine over `nivel` and `campo`. A good
// request takes `nivel` from 0 to 1 at its brace, to 2 at the list, to 3 and back to 2 for each
// change, then to 1 and 0. A callback that returns false must have set `ec`, which is what makes
// `write_some` stop.
struct LectorPeticion::Manejador {
    // `basic_parser` requires its handler to declare these four limits; the largest size_t leaves
    // them without effect.
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    explicit Manejador(std::function<bool(std::string_view)> c) : claveCorrecta(std::move(c)) {}

    std::function<bool(std::string_view)> claveCorrecta;
    LectorPeticion::Estado estado = LectorPeticion::Estado::Leyendo;
    std::string motivo;
    bool claveAceptada = false;

    // Where the parser is: 0 outside the document, 1 in the request object, 2 in "cambios", 3 in
    // one change; values of unknown members are skipped whole, `saltando` counting their depth.
    int nivel = 0;
    int saltando = 0;
    // True until the request object's first member name has been read; that name has to be
    // "clave".
    bool primerMiembro = true;
    Campo campo = Campo::Ninguno;
    std::string clave; // the name of the member being read, then the key's text
    std::string texto; // the text value being read

    // Optional, so that a member that was not sent can be told from one sent as 0 or as an empty
    // text.
    std::optional<int64_t> cursor;
    std::optional<std::string> dispositivo;
    bool hayCambios = false;
    std::deque<CambioRecibido> cambios;
    CambioRecibido actual;
    // Which members the current change has brought. The fields of `actual` cannot tell this
    // themselves: a "borrado" sent as false looks like one never sent.
    bool tieneId = false, tieneTipo = false, tieneDatos = false, tieneMod = false, tieneBorrado = false;

    // Refuses the request with a reason for the client. Only the first refusal is recorded; `ec`
    // is set in any case, because the parser needs it to stop.
    bool fallar(std::string porque, json::error_code& ec) {
        if (estado == LectorPeticion::Estado::Leyendo) {
            estado = LectorPeticion::Estado::Malformada;
            motivo = std::move(porque);
        }
        ec = json::error::syntax;
        return false;
    }
    // Only finished changes are in `cambios`, so its size is the index, from 0, of the one being
    // read: a fault in the third change is reported as "cambio 2: ".
    std::string donde() const { return "cambio " + std::to_string(cambios.size()) + ": "; }

    // A value that is not what the member being read needs.
    bool tipoErroneo(json::error_code& ec) {
        switch (campo) {
        // A key of the wrong type gets the same answer as a missing one.
        case Campo::Clave:
            return fallar("falta \"clave\"", ec);
        case Campo::Cursor:
            return fallar("\"cursor\" no es un número", ec);
        case Campo::Dispositivo:
            return fallar("\"dispositivo\" no es texto", ec);
        case Campo::Cambios:
            return fallar("\"cambios\" no es una lista", ec);
        case Campo::Id:
            return fallar(donde() + "\"id\" no es texto", ec);
        case Campo::Tipo:
            return fallar(donde() + "\"tipo\" no es texto", ec);
        case Campo::Datos:
            return fallar(donde() + "\"datos\" no es texto", ec);
        case Campo::Mod:
            return fallar(donde() + "\"mod\" no es un número", ec);
        case Campo::Borrado:
            return fallar(donde() + "\"borrado\" no es un valor lógico", ec);
        case Campo::Ninguno:
        case Campo::Otro:
            break;
        }
        return fallar("no es una petición válida", ec);
    }

    // A scalar in the place of the current member. True when it is to be skipped.
    bool enSalto() const { return saltando > 0 || campo == Campo::Otro; }
    // Ends the member after a skipped scalar. Within a skipped object or array the scalar is only
    // a part of the value, and the member ends when the closing bracket brings `saltando` back to
    // 0.
    void valorTerminado() {
        if (saltando == 0) campo = Campo::Ninguno;
    }

    // All the number callbacks end here. An empty `v` is a number that does not fit in int64_t; it
    // is refused like a wrong type for a known member, but ignored in a skipped one.
    bool numero(std::optional<int64_t> v, json::error_code& ec) {
        if (nivel == 2 && saltando == 0) return fallar(donde() + "no es un objeto", ec);
        if (enSalto()) return valorTerminado(), true;
        if (nivel == 0) return fallar("no es un objeto JSON", ec);
        if (!v || (campo != Campo::Cursor && campo != Campo::Mod)) return tipoErroneo(ec);
        if (campo == Campo::Cursor)
            cursor = *v;
        else {
            actual.mod = *v;
            tieneMod = true;
        }
        campo = Campo::Ninguno;
        return true;
    }

    bool on_document_begin(json::error_code&) { return true; }
    bool on_document_end(json::error_code&) { return true; }

    bool on_object_begin(json::error_code& ec) {
        // An unknown member's container starts the skip and the ones nested in it deepen it. For
        // "x": {"a": [1]} `saltando` goes 1, 2, 1, 0, and the name "a" is ignored on the way.
        if (saltando > 0 || campo == Campo::Otro) return ++saltando, true;
        if (nivel == 0) {
            nivel = 1;
            return true;
        }
        if (nivel == 2) {
            nivel = 3;
            // The previous change was moved out of `actual`, and its flags are still set. Without
            // this reset a change lacking "mod" would pass on the strength of the one before it.
            actual = CambioRecibido();
            tieneId = tieneTipo = tieneDatos = tieneMod = tieneBorrado = false;
            return true;
        }
        return tipoErroneo(ec);
    }

    // Closes a skipped object, a change or the request, in that order of testing. Required members
    // are checked here because they may come in any order, except for the key; a repeated scalar
    // member simply keeps its last value.
    bool on_object_end(std::size_t, json::error_code& ec) {
        if (saltando > 0) {
            if (--saltando == 0) campo = Campo::Ninguno;
            return true;
        }
        if (nivel == 3) {
            // Taken before the `push_back` below, which would move the index on by one.
            const std::string d = donde();
            if (!tieneId) return fallar(d + "\"id\" no es texto", ec);
            if (!tieneTipo) return fallar(d + "\"tipo\" no es texto", ec);
            if (!tieneDatos) return fallar(d + "\"datos\" no es texto", ec);
            if (!tieneMod) return fallar(d + "\"mod\" no es un número", ec);
            if (!tieneBorrado) return fallar(d + "\"borrado\" no es un valor lógico", ec);
            // A record under "" would be taken, on every computer, for the next new record and
            // overwritten by it; the computers refuse identifiers past the same length.
            if (actual.id.empty()) return fallar(d + "\"id\" está vacío", ec);
            // Counted in characters and not in bytes: 200 letters ñ take 400 bytes and are
            // accepted, while 201 letters of any kind are refused.
            if (caracteres(actual.id) > kLargoMaxId)
                return fallar(d + "\"id\" tiene más de " + std::to_string(kLargoMaxId) + " caracteres", ec);
            cambios.push_back(std::move(actual));
            nivel = 2;
            return true;
        }
        // The request object.
        if (!claveAceptada) return fallar("falta \"clave\"", ec);
        if (!cursor) return fallar("\"cursor\" no es un número", ec);
        if (!dispositivo) return fallar("\"dispositivo\" no es texto", ec);
        if (!hayCambios) return fallar("\"cambios\" no es una lista", ec);
        nivel = 0;
        return true;
    }

    bool on_array_begin(json::error_code& ec) {
        if (saltando > 0 || campo == Campo::Otro) return ++saltando, true;
        if (nivel == 0) return fallar("no es un objeto JSON", ec);
        if (nivel == 2) return fallar(donde() + "no es un objeto", ec);
        if (campo != Campo::Cambios) return tipoErroneo(ec);
        // A second list would add its changes to those of the first, so it is refused, unlike a
        // repeated "cursor" or "dispositivo".
        if (hayCambios) return fallar("\"cambios\" aparece dos veces", ec);
        hayCambios = true;
        nivel = 2;
        campo = Campo::Ninguno;
        return true;
    }

    bool on_array_end(std::size_t, json::error_code&) {
        if (saltando > 0) {
            if (--saltando == 0) campo = Campo::Ninguno;
            return true;
        }
        // Every other array is either skipped or refused when it opens, so this one can only be
        // the list of changes.
        nivel = 1; // the end of "cambios"
        return true;
    }

    bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
        if (saltando > 0) return true;
        // A name may arrive in several parts, and no more than 64 bytes of it are kept however
        // long it is. With 60 bytes held, a part of 10 adds only 4.
        if (clave.size() < 64) clave.append(s.data(), std::min(s.size(), 64 - clave.size()));
        return true;
    }

    bool on_key(json::string_view s, std::size_t n, json::error_code& ec) {
        if (saltando > 0) return true;
        on_key_part(s, n, ec);
        // `n` is the length of the whole name, not of this last part. A name over 64 bytes becomes
        // empty and so matches no known member, instead of being compared by its cut text.
        const std::string nombre = n > 64 ? std::string() : std::move(clave);
        clave.clear();
        if (nivel == 1) {
            // Requiring the key first means that nothing after it is parsed until `claveCorrecta`
            // has accepted it.
            if (primerMiembro) {
                primerMiembro = false;
                if (nombre != "clave") return fallar("falta \"clave\"", ec);
                campo = Campo::Clave;
                return true;
            }
            // "clave" is not among these names: a second one falls to `Otro` and is skipped, so
            // the key is never checked twice.
            campo = nombre == "cursor"        ? Campo::Cursor
                    : nombre == "dispositivo" ? Campo::Dispositivo
                    : nombre == "cambios"     ? Campo::Cambios
                                              : Campo::Otro;
            return true;
        }
        campo = nombre == "id"        ? Campo::Id
                : nombre == "tipo"    ? Campo::Tipo
                : nombre == "datos"   ? Campo::Datos
                : nombre == "mod"     ? Campo::Mod
                : nombre == "borrado" ? Campo::Borrado
                                      : Campo::Otro;
        return true;
    }

    // Gathers a text in `texto` as its parts come. The type is checked at each part, so a long
    // text in the place of a number is refused without being stored.
    bool on_string_part(json::string_view s, std::size_t, json::error_code& ec) {
        if (enSalto()) return true;
        if (nivel == 0) return fallar("no es un objeto JSON", ec);
        if (nivel == 2) return fallar(donde() + "no es un objeto", ec);
        if (campo == Campo::Clave) {
            // A key longer than any the service has is wrong: no need to read it to its end.
            if (texto.size() + s.size() > kMaxClave) {
                estado = LectorPeticion::Estado::ClaveIncorrecta;
                ec = json::error::syntax;
                return false;
            }
            texto.append(s.data(), s.size());
            return true;
        }
        if (campo != Campo::Dispositivo && campo != Campo::Id && campo != Campo::Tipo &&
            campo != Campo::Datos)
            return tipoErroneo(ec);
        texto.append(s.data(), s.size());
        return true;
    }

    // Receives the last part of a text, adds it through `on_string_part` with the same checks, and
    // then stores the whole value in the member that `campo` names.
    bool on_string(json::string_view s, std::size_t n, json::error_code& ec) {
        if (enSalto()) return valorTerminado(), true;
        if (!on_string_part(s, n, ec)) return false;
        std::string valor = std::move(texto);
        // A moved-from string has unspecified contents; the next text must start from an empty
        // one.
        texto.clear();
        switch (campo) {
        case Campo::Clave:
            if (!claveCorrecta(valor)) {
                // Set directly and not through `fallar`: a wrong key is a state of its own and
                // leaves `motivo` empty.
                estado = LectorPeticion::Estado::ClaveIncorrecta;
                ec = json::error::syntax;
                return false;
            }
            claveAceptada = true;
            break;
        case Campo::Dispositivo:
            dispositivo = std::move(valor);
            break;
        case Campo::Id:
            actual.id = std::move(valor);
            tieneId = true;
            break;
        case Campo::Tipo:
            actual.tipo = std::move(valor);
            tieneTipo = true;
            break;
        case Campo::Datos:
            actual.datos = std::move(valor);
            tieneDatos = true;
            break;
        default:
            return tipoErroneo(ec);
        }
        campo = Campo::Ninguno;
        return true;
    }

    bool on_number_part(json::string_view, json::error_code&) { return true; }
    bool on_int64(int64_t v, json::string_view, json::error_code& ec) { return numero(v, ec); }
    bool on_uint64(uint64_t v, json::string_view, json::error_code& ec) {
        // Above the int64_t maximum the cast would turn the value into a negative number, so it is
        // passed on as one that does not fit.
        if (v > uint64_t(std::numeric_limits<int64_t>::max())) return numero(std::nullopt, ec);
        return numero(int64_t(v), ec);
    }
    bool on_double(double v, json::string_view, json::error_code& ec) { return numero(enteroDe(v), ec); }

    bool on_bool(bool v, json::error_code& ec) {
        if (nivel == 2 && saltando == 0) return fallar(donde() + "no es un objeto", ec);
        if (enSalto()) return valorTerminado(), true;
        if (nivel == 0) return fallar("no es un objeto JSON", ec);
        if (campo != Campo::Borrado) return tipoErroneo(ec);
        actual.borrado = v;
        tieneBorrado = true;
        campo = Campo::Ninguno;
        return true;
    }

    // No known member admits null, so it passes only where values are being skipped.
    bool on_null(json::error_code& ec) {
        if (nivel == 2 && saltando == 0) return fallar(donde() + "no es un objeto", ec);
        if (enSalto()) return valorTerminado(), true;
        if (nivel == 0) return fallar("no es un objeto JSON", ec);
        return tipoErroneo(ec);
    }

    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }
};

// Keeps Boost.JSON out of the header. The parser builds the handler inside itself from the
// arguments after the options, and both live as long as the reader.
struct LectorPeticion::Impl {
    explicit Impl(std::function<bool(std::string_view)> clave) : parser(opciones(), std::move(clave)) {}
    static json::parse_options opciones() {
        json::parse_options o;
        o.max_depth = kProfundidad;
        return o;
    }
    Manejador& m() { return parser.handler(); }
    json::basic_parser<Manejador> parser;
    bool terminado = false;
};

LectorPeticion::LectorPeticion(std::function<bool(std::string_view)> claveCorrecta) {
    d = std::make_unique<Impl>(std::move(claveCorrecta));
}

LectorPeticion::~LectorPeticion() = default;

// True means only that nothing is wrong so far, even when the document has already ended;
// `terminar` gives the verdict. Pieces may be cut anywhere, in the middle of a name or a number
// too.
bool LectorPeticion::escribir(std::string_view trozo) {
    Manejador& m = d->m();
    if (m.estado != Estado::Leyendo) return false;
    while (!trozo.empty()) {
        // The document can end inside a piece. `write_some` then returns how much it took, and the
        // next turn of the loop checks what is left over.
        if (d->parser.done()) {
            // Only blanks may follow the document.
            if (trozo.find_first_not_of(" \t\r\n") != std::string_view::npos) {
                m.estado = Estado::Malformada;
                m.motivo = "no es JSON válido";
                return false;
            }
            return true;
        }
        json::error_code ec;
        const std::size_t n = d->parser.write_some(true, trozo.data(), trozo.size(), ec);
        if (ec) {
            // If the handler refused the request, its state and reason stand; otherwise the error
            // is the parser's own, for text that is not JSON.
            if (m.estado == Estado::Leyendo) {
                m.estado = Estado::Malformada;
                m.motivo = "no es JSON válido";
            }
            return false;
        }
        trozo.remove_prefix(n);
    }
    return true;
}

LectorPeticion::Estado LectorPeticion::terminar() {
    Manejador& m = d->m();
    if (m.estado != Estado::Leyendo) return m.estado;
    if (!d->parser.done()) {
        json::error_code ec;
        // Tells the parser that no more text will come. This can still run callbacks: a body that
        // is just 12 is a number that might have gone on, and only now does it reach `numero`,
        // which refuses it. Hence the second look at `estado`.
        d->parser.write_some(false, nullptr, 0, ec);
        if (m.estado != Estado::Leyendo) return m.estado;
        if (ec || !d->parser.done()) {
            m.estado = Estado::Malformada;
            m.motivo = "no es JSON válido";
            return m.estado;
        }
    }
    m.estado = Estado::Completa;
    return m.estado;
}

LectorPeticion::Estado LectorPeticion::estado() const {
    return d->m().estado;
}
const std::string& LectorPeticion::motivo() const {
    return d->m().motivo;
}
bool LectorPeticion::claveAceptada() const {
    return d->m().claveAceptada;
}
int64_t LectorPeticion::cursor() const {
    return d->m().cursor.value_or(0);
}
// Requires the member to have been read, which `Completa` guarantees; before that the optional may
// be empty, and dereferencing it is undefined.
const std::string& LectorPeticion::dispositivo() const {
    return *d->m().dispositivo;
}
// The list itself, not a copy, so the caller may move the changes out of it. It fills as the body
// is read, and a request refused halfway leaves its earlier changes here.
std::deque<CambioRecibido>& LectorPeticion::cambios() {
    return d->m().cambios;
}
