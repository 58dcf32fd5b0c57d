#include "servicio_agenda.h"

#include <boost/json.hpp>
#include <cmath>
#include <cstdio>
#include <limits>
#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <optional>

namespace json = boost::json;

namespace {

constexpr std::size_t kProfundidad = 64;

std::array<unsigned char, 32> huella(std::string_view texto) {
    std::array<unsigned char, 32> h{};
    SHA256(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), h.data());
    return h;
}

std::optional<int64_t> entero(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64()) {
        if (v.get_uint64() > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return int64_t(v.get_uint64());
    }
    if (v.is_double()) {
        const double d = std::trunc(v.get_double());
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return std::nullopt;
        return int64_t(d);
    }
    return std::nullopt;
}

Contestacion malformada(const std::string& porque) {
    return {400, ServicioAgenda::errorJson("Petición no válida: " + porque)};
}

} // namespace

ServicioAgenda::ServicioAgenda(BaseAgenda& base, std::string_view clave)
    : m_base(base), m_huellaClave(huella(clave)) {}

std::string ServicioAgenda::errorJson(std::string_view texto) {
    json::object o;
    o["ok"] = false;
    o["error"] = texto;
    return json::serialize(o);
}

bool ServicioAgenda::claveCorrecta(std::string_view clave) const {
    // Comparing digests of fixed length in constant time tells an attacker neither where the
    // texts differ nor how long the key is.
    const auto h = huella(clave);
    return CRYPTO_memcmp(h.data(), m_huellaClave.data(), h.size()) == 0;
}

Contestacion ServicioAgenda::atender(std::string_view cuerpo) {
    json::parse_options opciones;
    opciones.max_depth = kProfundidad;
    json::monotonic_resource arena;
    boost::system::error_code ec;
    const json::value doc = json::parse(cuerpo, ec, &arena, opciones);
    if (ec) return malformada("no es JSON válido");
    const json::object* o = doc.if_object();
    if (!o) return malformada("no es un objeto JSON");
    const json::value* clave = o->if_contains("clave");
    if (!clave || !clave->is_string()) return malformada("falta \"clave\"");
    if (!claveCorrecta(clave->get_string())) return {403, errorJson("Clave incorrecta")};

    const json::value* vcursor = o->if_contains("cursor");
    const json::value* vdispositivo = o->if_contains("dispositivo");
    const json::value* vcambios = o->if_contains("cambios");
    if (!vcursor || !entero(*vcursor)) return malformada("\"cursor\" no es un número");
    if (!vdispositivo || !vdispositivo->is_string()) return malformada("\"dispositivo\" no es texto");
    if (!vcambios || !vcambios->is_array()) return malformada("\"cambios\" no es una lista");
    const int64_t cursor = std::max<int64_t>(0, *entero(*vcursor));

    std::vector<CambioRecibido> cambios;
    cambios.reserve(vcambios->get_array().size());
    std::size_t k = 0;
    for (const json::value& e : vcambios->get_array()) {
        const std::string donde = "cambio " + std::to_string(k++) + ": ";
        const json::object* c = e.if_object();
        if (!c) return malformada(donde + "no es un objeto");
        const json::value* id = c->if_contains("id");
        const json::value* tipo = c->if_contains("tipo");
        const json::value* datos = c->if_contains("datos");
        const json::value* mod = c->if_contains("mod");
        const json::value* borrado = c->if_contains("borrado");
        if (!id || !id->is_string()) return malformada(donde + "\"id\" no es texto");
        if (!tipo || !tipo->is_string()) return malformada(donde + "\"tipo\" no es texto");
        if (!datos || !datos->is_string()) return malformada(donde + "\"datos\" no es texto");
        const auto m = mod ? entero(*mod) : std::nullopt;
        if (!m) return malformada(donde + "\"mod\" no es un número");
        if (!borrado || !borrado->is_bool()) return malformada(donde + "\"borrado\" no es un valor lógico");
        CambioRecibido r;
        r.id = id->get_string();
        r.tipo = tipo->get_string();
        r.datos = datos->get_string();
        r.mod = *m;
        r.borrado = borrado->get_bool();
        cambios.push_back(std::move(r));
    }

    Contestacion res;
    std::string error;
    if (!m_base.sincronizar(std::string(vdispositivo->get_string()), cursor, cambios, &res.cuerpo, &error)) {
        std::fprintf(stderr, "agenda_servidor: error de la base: %s\n", error.c_str());
        return {500, errorJson("Error interno del servicio")};
    }
    return res;
}
