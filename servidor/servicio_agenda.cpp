#include "servicio_agenda.h"

#include "compresion.h"
#include "lector_peticion.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>
#include <cstdio>
#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <optional>

namespace json = boost::json;

namespace {

std::array<unsigned char, 32> huella(std::string_view texto) {
    std::array<unsigned char, 32> h{};
    SHA256(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), h.data());
    return h;
}

bool igualSinMayusculas(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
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

Contestacion ServicioAgenda::atender(std::string_view cuerpo, std::size_t limite) {
    return atender(
        {}, [&](const std::function<bool(std::string_view)>& trozo) { return trozo(cuerpo); }, limite);
}

Contestacion ServicioAgenda::atender(std::string_view codificacion, const LeerCuerpo& leer,
                                     std::size_t limite, const std::function<void()>& alAceptarClave) {
    std::optional<Inflador> inflador;
    if (igualSinMayusculas(codificacion, "gzip") || igualSinMayusculas(codificacion, "x-gzip") ||
        igualSinMayusculas(codificacion, "deflate"))
        inflador.emplace(limite);
    else if (!codificacion.empty() && !igualSinMayusculas(codificacion, "identity"))
        return {415, errorJson("Codificación no admitida"), true};

    LectorPeticion lector([this](std::string_view clave) { return claveCorrecta(clave); });
    std::size_t recibidos = 0;
    bool excedido = false;
    bool inflado = true;
    bool avisado = false;
    const std::function<bool(std::string_view)> alimentar = [&](std::string_view b) {
        const bool ok = lector.escribir(b);
        if (!avisado && lector.claveAceptada()) {
            avisado = true;
            if (alAceptarClave) alAceptarClave();
        }
        return ok;
    };
    const bool leido = leer([&](std::string_view trozo) {
        if (trozo.size() > limite - recibidos) {
            excedido = true;
            return false;
        }
        recibidos += trozo.size();
        if (!inflador) return alimentar(trozo);
        if (inflador->escribir(trozo, alimentar)) return true;
        excedido = inflador->excedido();
        inflado = lector.estado() != LectorPeticion::Estado::Leyendo;
        return false;
    });
    const bool cerrar = !leido;
    switch (lector.estado()) {
    case LectorPeticion::Estado::ClaveIncorrecta:
        return {403, errorJson("Clave incorrecta"), cerrar};
    case LectorPeticion::Estado::Malformada:
        return {400, malformada(lector.motivo()).cuerpo, cerrar};
    default:
        break;
    }
    if (excedido) return {413, errorJson("Petición demasiado grande"), cerrar};
    if (!inflado || (inflador && leido && !inflador->terminado()))
        return {400, malformada("el cuerpo comprimido está dañado").cuerpo, cerrar};
    if (!leido) return {400, malformada("el cuerpo no llegó entero").cuerpo, true};
    if (lector.terminar() != LectorPeticion::Estado::Completa) {
        if (lector.estado() == LectorPeticion::Estado::ClaveIncorrecta)
            return {403, errorJson("Clave incorrecta")};
        return malformada(lector.motivo());
    }

    Contestacion res;
    std::string error;
    if (!m_base.sincronizar(lector.dispositivo(), std::max<int64_t>(0, lector.cursor()),
                            std::move(lector.cambios()), &res.cuerpo, &error)) {
        // Logged by the base once, when it found out.
        if (const std::string averia = m_base.averia(); !averia.empty())
            return {500, errorJson("El servicio no puede guardar cambios: " + averia)};
        std::fprintf(stderr, "agenda_servidor: error de la base: %s\n", error.c_str());
        return {500, errorJson("Error interno del servicio")};
    }
    return res;
}
