/*
 * Takes a synchronisation request from its first bytes to its answer. A Pase feeds each piece of
 * the body, through the inflater if there is one, to the reader, which calls back to have the key
 * checked. Refusals met on the way are kept as state, and terminar turns that state into a status,
 * or passes a valid request to the base. Call escribir until it returns false or the body ends,
 * then terminar once, because it moves the changes out of the reader.
 */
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

// The casts to unsigned char matter: tolower is undefined for negative values other than EOF,
// which a signed char can hold.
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

// An empty encoding means the body is read without an inflater. If the single escribir refuses it,
// terminar gets false and answers as for a body cut short.
Contestacion ServicioAgenda::atender(std::string_view cuerpo, std::size_t limite) {
    auto pase = empezar({}, limite);
    return pase->terminar(pase->escribir(cuerpo));
}

std::unique_ptr<ServicioAgenda::Pase> ServicioAgenda::empezar(std::string_view codificacion,
                                                              std::size_t limite) {
    // The constructor of Pase is private and open to this class as a friend; std::make_unique
    // could not call it.
    return std::unique_ptr<Pase>(new Pase(*this, codificacion, limite));
}

ServicioAgenda::Pase::Pase(ServicioAgenda& servicio, std::string_view codificacion, std::size_t limite)
    : m_servicio(servicio), m_limite(limite) {
    if (igualSinMayusculas(codificacion, "gzip") || igualSinMayusculas(codificacion, "x-gzip") ||
        igualSinMayusculas(codificacion, "deflate"))
        m_inflador = std::make_unique<Inflador>(limite);
    else if (!codificacion.empty() && !igualSinMayusculas(codificacion, "identity"))
        m_rechazo = Contestacion{415, errorJson("Codificación no admitida"), true};
    // The callback holds this Pase's address, which stays valid because a Pase can be neither
    // copied nor moved.
    m_lector = std::make_unique<LectorPeticion>(
        [this](std::string_view clave) { return m_servicio.claveCorrecta(clave); });
}

// Defined here because the header only declares Inflador and LectorPeticion, and unique_ptr needs
// the whole types to destroy them.
ServicioAgenda::Pase::~Pase() = default;

bool ServicioAgenda::Pase::claveAceptada() const {
    return m_lector->claveAceptada();
}

bool ServicioAgenda::Pase::escribir(std::string_view trozo) {
    if (m_rechazo || m_excedido || !m_inflado) return false;
    // Subtracting avoids the overflow a sum could have. m_recibidos never passes m_limite: with a
    // limit of 100 and 90 received, a piece of 11 is refused and one of 10 fits.
    if (trozo.size() > m_limite - m_recibidos) {
        m_excedido = true;
        return false;
    }
    m_recibidos += trozo.size();
    if (!m_inflador) return m_lector->escribir(trozo);
    if (m_inflador->escribir(trozo, [this](std::string_view b) { return m_lector->escribir(b); }))
        return true;
    m_excedido = m_inflador->excedido();
    // The inflater also stops when the reader refuses its output. Only if the reader was still
    // reading does the fault lie with the compressed data or its size; terminar looks at
    // m_excedido first to tell these two apart.
    m_inflado = m_lector->estado() != LectorPeticion::Estado::Leyendo;
    return false;
}

Contestacion ServicioAgenda::Pase::terminar(bool leido) {
    if (m_rechazo) return *m_rechazo;
    LectorPeticion& lector = *m_lector;
    const bool cerrar = !leido;
    // The reader's verdict comes before the size and compression checks, so a wrong key gets 403
    // even if the body also ran over the limit.
    switch (lector.estado()) {
    case LectorPeticion::Estado::ClaveIncorrecta:
        return {403, errorJson("Clave incorrecta"), cerrar};
    case LectorPeticion::Estado::Malformada:
        return {400, malformada(lector.motivo()).cuerpo, cerrar};
    default:
        break;
    }
    if (m_excedido) return {413, errorJson("Petición demasiado grande"), cerrar};
    // The second half catches compressed data that inflated without error but ended before its own
    // end mark, though the body arrived whole.
    if (!m_inflado || (m_inflador && leido && !m_inflador->terminado()))
        return {400, malformada("el cuerpo comprimido está dañado").cuerpo, cerrar};
    if (!leido) return {400, malformada("el cuerpo no llegó entero").cuerpo, true};
    // The end of the body can itself decide the verdict, so the state is examined again. The body
    // was read whole here, so these answers leave `cerrar` false.
    if (lector.terminar() != LectorPeticion::Estado::Completa) {
        if (lector.estado() == LectorPeticion::Estado::ClaveIncorrecta)
            return {403, errorJson("Clave incorrecta")};
        return malformada(lector.motivo());
    }

    Contestacion res;
    res.dispositivo = lector.dispositivo();
    // Counted before the call below, which moves the changes away.
    res.recibidos = lector.cambios().size();
    std::string error;
    if (!m_servicio.m_base.sincronizar(lector.dispositivo(), std::max<int64_t>(0, lector.cursor()),
                                       std::move(lector.cambios()), &res.cuerpo, &error)) {
        // Logged by the base once, when it found out.
        if (const std::string averia = m_servicio.m_base.averia(); !averia.empty())
            return {500, errorJson("El servicio no puede guardar cambios: " + averia)};
        // The detail goes to stderr only; the client gets a general message.
        std::fprintf(stderr, "agenda_servidor: error de la base: %s\n", error.c_str());
        return {500, errorJson("Error interno del servicio")};
    }
    // Every record of the reply starts so, and nothing inside a JSON text can: the quotes of a
    // value are escaped.
    static constexpr std::string_view kRegistro = "{\"id\":";
    // Each search resumes one byte after the last match, so three records give 3 and a reply
    // without records leaves 0.
    for (auto p = res.cuerpo.find(kRegistro); p != std::string::npos; p = res.cuerpo.find(kRegistro, p + 1))
        ++res.enviados;
    return res;
}
