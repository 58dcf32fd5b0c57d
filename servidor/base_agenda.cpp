/*
 * Picks the storage backend from the address and holds the rules both backends share: which
 * version of a record wins, how sequence numbers grow and how a reply body is written. A reply is
 * built straight into the caller's string: constructing a Pagina clears it and opens the JSON,
 * rows are then added or skipped in ascending sequence order, and terminar closes it once. Until
 * terminar runs, the text is not valid JSON.
 */
#include "base_agenda.h"

#include "base_postgres.h"
#include "base_sqlite.h"
#include "reloj_servicio.h"

#include <algorithm>
#include <boost/json/serialize.hpp>

namespace {

// Appends the text quoted and escaped, so quotes or control characters in stored data cannot break
// the reply.
void textoJson(std::string& out, std::string_view t) {
    out += boost::json::serialize(boost::json::string_view(t.data(), t.size()));
}

} // namespace

bool BaseAgenda::esPostgres(std::string_view direccion) {
    return direccion.rfind("postgresql://", 0) == 0 || direccion.rfind("postgres://", 0) == 0;
}

std::string BaseAgenda::paraMostrar(const std::string& direccion) {
    if (!esPostgres(direccion)) return direccion;
    std::string d = direccion;
    // postgresql://usuario:secreto@máquina/base
    const size_t inicio = d.find("://") + 3;
    const size_t arroba = d.find('@', inicio);
    const size_t barra = d.find('/', inicio);
    // An '@' after the first slash belongs to the path or query, not to the credentials, so it is
    // ignored.
    if (arroba != std::string::npos && (barra == std::string::npos || arroba < barra))
        if (const size_t dos = d.find(':', inicio); dos != std::string::npos && dos < arroba)
            d.replace(dos + 1, arroba - dos - 1, "***");
    // …?password=secreto&…
    for (size_t p = d.find("password="); p != std::string::npos; p = d.find("password=", p + 1)) {
        const size_t fin = d.find('&', p);
        // 9 is the length of "password=": "?password=abc&x=1" becomes "?password=***&x=1".
        d.replace(p + 9, (fin == std::string::npos ? d.size() : fin) - p - 9, "***");
    }
    return d;
}

std::unique_ptr<BaseAgenda> BaseAgenda::abrir(const std::string& direccion, std::string* error) {
    if (esPostgres(direccion)) return BasePostgres::abrir(direccion, error);
    return BaseSqlite::abrir(direccion, error);
}

BaseAgenda::Llegada BaseAgenda::comparar(int64_t modGuardado, std::string_view tipo, std::string_view datos,
                                         bool borrado, const CambioRecibido& llega) {
    if (llega.mod < modGuardado) return Llegada::Pierde;
    // The same version sent again (its reply was lost on the way) is nothing new; a different one
    // with the same stamp is the later arrival and wins.
    if (llega.mod == modGuardado && llega.tipo == tipo && llega.datos == datos && llega.borrado == borrado)
        return Llegada::Repetida;
    return Llegada::Gana;
}

int64_t BaseAgenda::siguienteSecuencia(int64_t ultima) {
    // Always above `ultima`: after 7000, a clock at 9 ms gives 9000, while one at 6 ms gives 7001.
    return std::max(ultima + 1, ahoraServicioMs() * 1000);
}

namespace {

void anadirRegistro(std::string& out, bool primero, std::string_view id, int64_t mod, std::string_view tipo,
                    std::string_view datos, bool borrado) {
    out += primero ? "{\"id\":" : ",{\"id\":";
    textoJson(out, id);
    out += ",\"mod\":";
    out += std::to_string(mod);
    out += ",\"tipo\":";
    textoJson(out, tipo);
    out += ",\"datos\":";
    textoJson(out, datos);
    out += borrado ? ",\"borrado\":1}" : ",\"borrado\":0}";
}

} // namespace

BaseAgenda::Pagina::Pagina(std::string& out, const LimitesPagina& limites, int64_t cursor)
    : m_out(out), m_limites(limites), m_hasta(cursor) {
    m_out.clear();
    m_out += R"({"ok":true,"registros":[)";
    // The byte limit counts from here, leaving out the opening text.
    m_inicio = m_out.size();
}

bool BaseAgenda::Pagina::anadir(int64_t secuencia, std::string_view id, int64_t mod, std::string_view tipo,
                                std::string_view datos, bool borrado) {
    // A limit of zero records still lets one through, or the cursor could never advance.
    if (m_cortada || m_registros >= std::max<size_t>(1, m_limites.registros)) {
        m_cortada = true;
        return false;
    }
    const size_t antes = m_out.size();
    anadirRegistro(m_out, m_registros == 0, id, mod, tipo, datos, borrado);
    // Escaping makes the size known only after writing, so a record that overflows is taken back,
    // comma included. `m_hasta` stays before it and the next page starts with it.
    if (m_registros > 0 && m_out.size() - m_inicio > m_limites.bytes) {
        m_out.resize(antes);
        m_cortada = true;
        return false;
    }
    ++m_registros;
    m_hasta = secuencia;
    return true;
}

void BaseAgenda::Pagina::saltar(int64_t secuencia) {
    // After a cut, moving the cursor would pass over the record that was refused.
    if (!m_cortada) m_hasta = secuencia;
}

void BaseAgenda::Pagina::terminar(int64_t ultima) {
    m_out += "],\"cursor\":";
    m_out += std::to_string(m_cortada ? m_hasta : ultima);
    if (m_cortada) m_out += ",\"mas\":true";
    // The service's clock, to the millisecond, for the computers to stamp by it when their own
    // clock is off (the Date header says the same in whole seconds).
    m_out += ",\"ahora\":";
    m_out += std::to_string(ahoraServicioMs());
    m_out += '}';
}
