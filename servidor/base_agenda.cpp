#include "base_agenda.h"

#include "reloj_servicio.h"

#include <boost/json/serialize.hpp>
#include <chrono>
#include <malloc.h>
#include <sqlite3.h>

namespace {

const char* const kEsquema = R"sql(
CREATE TABLE IF NOT EXISTS registros (
    id          TEXT    PRIMARY KEY,
    tipo        TEXT    NOT NULL,
    datos       TEXT    NOT NULL,
    mod         INTEGER NOT NULL,
    borrado     INTEGER NOT NULL,
    secuencia   INTEGER NOT NULL,
    dispositivo TEXT    NOT NULL,
    recibido    INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS registros_secuencia ON registros(secuencia);
)sql";

int64_t ahoraMs() {
    return ahoraServicioMs();
}

void textoJson(std::string& out, const unsigned char* t, int n) {
    out += boost::json::serialize(boost::json::string_view(reinterpret_cast<const char*>(t), size_t(n)));
}

} // namespace

std::unique_ptr<BaseAgenda> BaseAgenda::abrir(const std::string& ruta, std::string* error) {
    std::unique_ptr<BaseAgenda> b(new BaseAgenda());
    const int rc = sqlite3_open_v2(
        ruta.c_str(), &b->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *error = b->m_db ? b->ultimoError() : sqlite3_errstr(rc);
        return nullptr;
    }
    // Another process (a backup with the sqlite3 tool) may hold the base for a moment.
    sqlite3_busy_timeout(b->m_db, 10000);
    // WAL lets a backup read while passes are answered; FULL makes an accepted change survive a
    // power cut, since the computer that sent it marks it clean on the reply.
    if (!b->ejecutar("PRAGMA journal_mode=WAL") || !b->ejecutar("PRAGMA synchronous=FULL") ||
        !b->ejecutar(kEsquema) || !b->preparar(error)) {
        if (error->empty()) *error = b->ultimoError();
        return nullptr;
    }
    return b;
}

BaseAgenda::~BaseAgenda() {
    for (sqlite3_stmt* s : {m_leer, m_poner, m_ultima, m_desde})
        sqlite3_finalize(s);
    if (m_db) sqlite3_close(m_db);
}

bool BaseAgenda::ejecutar(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string BaseAgenda::ultimoError() const {
    return m_db ? sqlite3_errmsg(m_db) : "sin base";
}

bool BaseAgenda::preparar(std::string* error) {
    struct {
        sqlite3_stmt** s;
        const char* sql;
    } sentencias[] = {
        {&m_leer, "SELECT tipo, datos, mod, borrado FROM registros WHERE id = ?1"},
        {&m_poner, "INSERT INTO registros (id, tipo, datos, mod, borrado, secuencia, dispositivo, recibido) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                   "ON CONFLICT(id) DO UPDATE SET tipo = excluded.tipo, datos = excluded.datos, "
                   "mod = excluded.mod, borrado = excluded.borrado, secuencia = excluded.secuencia, "
                   "dispositivo = excluded.dispositivo, recibido = excluded.recibido"},
        {&m_ultima, "SELECT COALESCE(MAX(secuencia), 0) FROM registros"},
        {&m_desde,
         "SELECT id, mod, tipo, datos, borrado FROM registros WHERE secuencia > ?1 ORDER BY secuencia"},
    };
    for (auto& s : sentencias)
        if (sqlite3_prepare_v3(m_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.s, nullptr) != SQLITE_OK) {
            *error = ultimoError();
            return false;
        }
    return true;
}

bool BaseAgenda::aplicar(const std::string& dispositivo, const CambioRecibido& c, int64_t* ultimaSecuencia) {
    sqlite3_reset(m_leer);
    sqlite3_bind_text(m_leer, 1, c.id.data(), int(c.id.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(m_leer);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
    if (rc == SQLITE_ROW) {
        const int64_t mod = sqlite3_column_int64(m_leer, 2);
        bool igual = false;
        if (c.mod == mod) {
            const auto* tipo = reinterpret_cast<const char*>(sqlite3_column_text(m_leer, 0));
            const auto* datos = reinterpret_cast<const char*>(sqlite3_column_text(m_leer, 1));
            igual = c.tipo == (tipo ? tipo : "") && c.datos == (datos ? datos : "") &&
                    c.borrado == (sqlite3_column_int(m_leer, 3) != 0);
        }
        sqlite3_reset(m_leer);
        // An older version loses to the stored one; the same version sent again (its reply was
        // lost on the way) is nothing new for anyone. A different one with the same stamp is the
        // later arrival and wins.
        if (c.mod < mod || igual) return true;
    }
    sqlite3_reset(m_leer);
    // Sequence numbers follow the clock (in thousandths of a millisecond) when it is ahead: a base
    // restored from a backup then never hands out again numbers that the computers have passed.
    const int64_t secuencia = std::max(*ultimaSecuencia + 1, ahoraMs() * 1000);
    sqlite3_reset(m_poner);
    sqlite3_bind_text(m_poner, 1, c.id.data(), int(c.id.size()), SQLITE_STATIC);
    sqlite3_bind_text(m_poner, 2, c.tipo.data(), int(c.tipo.size()), SQLITE_STATIC);
    sqlite3_bind_text(m_poner, 3, c.datos.data(), int(c.datos.size()), SQLITE_STATIC);
    sqlite3_bind_int64(m_poner, 4, c.mod);
    sqlite3_bind_int(m_poner, 5, c.borrado ? 1 : 0);
    sqlite3_bind_int64(m_poner, 6, secuencia);
    sqlite3_bind_text(m_poner, 7, dispositivo.data(), int(dispositivo.size()), SQLITE_STATIC);
    sqlite3_bind_int64(m_poner, 8, ahoraMs());
    if (sqlite3_step(m_poner) != SQLITE_DONE) return false;
    sqlite3_reset(m_poner);
    *ultimaSecuencia = secuencia;
    return true;
}

bool BaseAgenda::escribirRespuesta(int64_t cursor, int64_t ultimaSecuencia, std::string* respuesta) {
    std::string& out = *respuesta;
    out.clear();
    out += R"({"ok":true,"registros":[)";
    sqlite3_reset(m_desde);
    sqlite3_bind_int64(m_desde, 1, cursor);
    bool primero = true;
    int rc;
    while ((rc = sqlite3_step(m_desde)) == SQLITE_ROW) {
        out += primero ? "{\"id\":" : ",{\"id\":";
        primero = false;
        textoJson(out, sqlite3_column_text(m_desde, 0), sqlite3_column_bytes(m_desde, 0));
        out += ",\"mod\":";
        out += std::to_string(sqlite3_column_int64(m_desde, 1));
        out += ",\"tipo\":";
        textoJson(out, sqlite3_column_text(m_desde, 2), sqlite3_column_bytes(m_desde, 2));
        out += ",\"datos\":";
        textoJson(out, sqlite3_column_text(m_desde, 3), sqlite3_column_bytes(m_desde, 3));
        out += sqlite3_column_int(m_desde, 4) ? ",\"borrado\":1}" : ",\"borrado\":0}";
    }
    sqlite3_reset(m_desde);
    if (rc != SQLITE_DONE) return false;
    out += "],\"cursor\":";
    out += std::to_string(ultimaSecuencia);
    out += '}';
    return true;
}

bool BaseAgenda::sincronizar(const std::string& dispositivo, int64_t cursor,
                             std::deque<CambioRecibido>&& cambios, std::string* respuesta,
                             std::string* error) {
    std::lock_guard bloqueo(m_mutex);
    if (!ejecutar("BEGIN IMMEDIATE")) {
        *error = ultimoError();
        return false;
    }
    auto deshacer = [&] {
        *error = ultimoError();
        sqlite3_reset(m_leer);
        sqlite3_reset(m_poner);
        sqlite3_reset(m_ultima);
        sqlite3_reset(m_desde);
        ejecutar("ROLLBACK");
        return false;
    };
    sqlite3_reset(m_ultima);
    if (sqlite3_step(m_ultima) != SQLITE_ROW) return deshacer();
    int64_t ultima = sqlite3_column_int64(m_ultima, 0);
    sqlite3_reset(m_ultima);
    for (const CambioRecibido& c : cambios)
        if (!aplicar(dispositivo, c, &ultima)) return deshacer();
    // The reply to a first pass holds the whole agenda: the changes are not kept beside it, and
    // the memory they took goes back to the system before the reply takes its own.
    const bool muchos = cambios.size() > 10000;
    std::deque<CambioRecibido>().swap(cambios);
    if (muchos) malloc_trim(0);
    if (!escribirRespuesta(cursor, ultima, respuesta)) return deshacer();
    if (!ejecutar("COMMIT")) return deshacer();
    return true;
}
