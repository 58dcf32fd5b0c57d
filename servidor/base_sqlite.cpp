#include "base_sqlite.h"

#include "reloj_servicio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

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

std::string_view columna(sqlite3_stmt* s, int k) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, k));
    return t ? std::string_view(t, size_t(sqlite3_column_bytes(s, k))) : std::string_view();
}

// The base holds the office's clients (their DNI and IBAN numbers among them): its file is made
// for the service's user alone before SQLite opens it, and SQLite gives the companions it makes
// later (-wal, -shm, -journal) the base file's own permissions. False with the reason in `error`.
bool crearSoloParaElServicio(const std::string& ruta, std::string* error) {
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST) return true;
    *error = std::strerror(errno);
    return false;
}

// A base made before the service did the above may be readable by others: closed to them now,
// companions and all, saying so once.
void cerrarAOtros(const std::string& ruta) {
    for (const char* sufijo : {"", "-wal", "-shm", "-journal"}) {
        const std::string f = ruta + sufijo;
        struct stat st {};
        if (::stat(f.c_str(), &st) != 0 || (st.st_mode & 077) == 0) continue;
        if (::chmod(f.c_str(), st.st_mode & 0700) == 0)
            std::fprintf(stderr,
                         "agenda_servidor: %s era legible por otros usuarios; ahora solo por el servicio\n",
                         f.c_str());
        else
            std::fprintf(stderr, "agenda_servidor: no se pueden cerrar los permisos de %s: %s\n", f.c_str(),
                         std::strerror(errno));
    }
}

} // namespace

std::unique_ptr<BaseSqlite> BaseSqlite::abrir(const std::string& ruta, std::string* error) {
    if (!crearSoloParaElServicio(ruta, error)) return nullptr;
    std::unique_ptr<BaseSqlite> b(new BaseSqlite());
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
    // The files as SQLite names them (the full path), and who they are now: in WAL mode the log
    // exists from the first read until the base is closed.
    if (const char* f = sqlite3_db_filename(b->m_db, "main"); f && *f) {
        b->m_ruta = f;
        b->m_rutaLog = sqlite3_filename_wal(f);
    } else {
        b->m_ruta = ruta;
        b->m_rutaLog = ruta + "-wal";
    }
    cerrarAOtros(b->m_ruta);
    b->m_base = identidad(b->m_ruta);
    // Without a log (a file system where SQLite cannot keep one) only the base file is watched.
    b->m_log = identidad(b->m_rutaLog);
    if (!b->m_log.existe)
        std::fprintf(stderr, "agenda_servidor: la base trabaja sin registro de escritura (%s)\n",
                     b->m_rutaLog.c_str());
    return b;
}

BaseSqlite::Identidad BaseSqlite::identidad(const std::string& ruta) {
    struct stat st {};
    if (::stat(ruta.c_str(), &st) != 0) return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), true};
}

bool BaseSqlite::vigilar() {
    std::lock_guard bloqueo(m_mutex);
    return vigilarBloqueado();
}

std::string BaseSqlite::averia() {
    std::lock_guard bloqueo(m_mutex);
    return m_averia;
}

bool BaseSqlite::vigilarBloqueado() {
    if (!m_averia.empty()) return false;
    const bool base = identidad(m_ruta) == m_base;
    const bool log = !m_log.existe || identidad(m_rutaLog) == m_log;
    if (base && log) return true;
    // What was committed since the last checkpoint lives only in the open log: into the base file
    // with it now, before the handle is ever closed. When the base file itself is gone this saves
    // nothing, but then nothing can.
    int enLog = -1, copiados = -1;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_FULL, &enLog, &copiados);
    m_averia =
        std::string(!base ? "el fichero de la base " + m_ruta : "el registro de escritura " + m_rutaLog) +
        " se ha borrado o cambiado mientras el servicio lo usaba; no se aceptan cambios hasta "
        "reiniciar el servicio";
    std::fprintf(stderr, "agenda_servidor: %s (volcado del registro a la base: %s, %d de %d páginas)\n",
                 m_averia.c_str(), rc == SQLITE_OK ? "hecho" : sqlite3_errstr(rc), copiados, enLog);
    return false;
}

BaseSqlite::~BaseSqlite() {
    for (sqlite3_stmt* s : {m_leer, m_poner, m_ultima, m_desde})
        sqlite3_finalize(s);
    if (m_db) sqlite3_close(m_db);
}

bool BaseSqlite::ejecutar(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string BaseSqlite::ultimoError() const {
    return m_db ? sqlite3_errmsg(m_db) : "sin base";
}

bool BaseSqlite::preparar(std::string* error) {
    struct {
        sqlite3_stmt** s;
        const char* sql;
    } sentencias[] = {
        {&m_leer, "SELECT tipo, datos, mod, borrado, secuencia FROM registros WHERE id = ?1"},
        {&m_poner, "INSERT INTO registros (id, tipo, datos, mod, borrado, secuencia, dispositivo, recibido) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                   "ON CONFLICT(id) DO UPDATE SET tipo = excluded.tipo, datos = excluded.datos, "
                   "mod = excluded.mod, borrado = excluded.borrado, secuencia = excluded.secuencia, "
                   "dispositivo = excluded.dispositivo, recibido = excluded.recibido"},
        {&m_ultima, "SELECT COALESCE(MAX(secuencia), 0) FROM registros"},
        {&m_desde, "SELECT id, mod, tipo, datos, borrado, secuencia FROM registros "
                   "WHERE secuencia > ?1 AND secuencia <= ?2 ORDER BY secuencia"},
    };
    for (auto& s : sentencias)
        if (sqlite3_prepare_v3(m_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.s, nullptr) != SQLITE_OK) {
            *error = ultimoError();
            return false;
        }
    return true;
}

bool BaseSqlite::aplicar(const std::string& dispositivo, const CambioRecibido& c, int64_t* ultimaSecuencia,
                         std::unordered_set<int64_t>* yaTenia) {
    sqlite3_reset(m_leer);
    sqlite3_bind_text(m_leer, 1, c.id.data(), int(c.id.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(m_leer);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
    if (rc == SQLITE_ROW) {
        const Llegada llegada = comparar(sqlite3_column_int64(m_leer, 2), columna(m_leer, 0),
                                         columna(m_leer, 1), sqlite3_column_int(m_leer, 3) != 0, c);
        const int64_t secuencia = sqlite3_column_int64(m_leer, 4);
        sqlite3_reset(m_leer);
        // The very version stored, sent again: the sender holds it, it is not sent back.
        if (llegada == Llegada::Repetida) yaTenia->insert(secuencia);
        if (llegada != Llegada::Gana) return true;
    }
    sqlite3_reset(m_leer);
    const int64_t secuencia = siguienteSecuencia(*ultimaSecuencia);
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

bool BaseSqlite::escribirRespuesta(int64_t cursor, int64_t ultimaSecuencia, int64_t antesDeEsta,
                                   const std::unordered_set<int64_t>& yaTenia, std::string* respuesta) {
    Pagina pagina(*respuesta, this->pagina(), cursor);
    sqlite3_reset(m_desde);
    sqlite3_bind_int64(m_desde, 1, cursor);
    // What this request wrote (every sequence above the highest one before it: the base is held
    // for the whole request) is the very version its sender holds: it is not sent back.
    sqlite3_bind_int64(m_desde, 2, antesDeEsta);
    // Rows are stepped one at a time, so a full page stops the reading: the rest stays unread.
    int rc;
    while ((rc = sqlite3_step(m_desde)) == SQLITE_ROW) {
        const int64_t secuencia = sqlite3_column_int64(m_desde, 5);
        // What the sender sent again unchanged is the version it holds; a version that beat the
        // sender's still goes back to it.
        if (yaTenia.count(secuencia)) {
            pagina.saltar(secuencia);
            continue;
        }
        if (!pagina.anadir(secuencia, columna(m_desde, 0), sqlite3_column_int64(m_desde, 1),
                           columna(m_desde, 2), columna(m_desde, 3), sqlite3_column_int(m_desde, 4) != 0))
            break;
    }
    sqlite3_reset(m_desde);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return false;
    pagina.terminar(ultimaSecuencia);
    return true;
}

bool BaseSqlite::sincronizar(const std::string& dispositivo, int64_t cursor,
                             std::deque<CambioRecibido>&& cambios, std::string* respuesta,
                             std::string* error) {
    std::lock_guard bloqueo(m_mutex);
    if (!vigilarBloqueado()) {
        *error = m_averia;
        return false;
    }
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
    const int64_t antesDeEsta = ultima;
    std::unordered_set<int64_t> yaTenia;
    for (const CambioRecibido& c : cambios)
        if (!aplicar(dispositivo, c, &ultima, &yaTenia)) return deshacer();
    // The reply to a new computer's first pass holds the whole agenda: the changes are not kept
    // beside it, and the memory they took goes back to the system before the reply takes its own.
    const bool muchos = cambios.size() > 10000;
    std::deque<CambioRecibido>().swap(cambios);
    if (muchos) malloc_trim(0);
    if (!escribirRespuesta(cursor, ultima, antesDeEsta, yaTenia, respuesta)) return deshacer();
    if (!ejecutar("COMMIT")) return deshacer();
    // The commit went into the files that are open; when those are no longer the ones on disk,
    // the sender must not be told its changes are safe (they are kept when the log can still be
    // copied into the base, and come again from the sender anyway).
    if (!vigilarBloqueado()) {
        *error = m_averia;
        respuesta->clear();
        return false;
    }
    return true;
}

bool BaseSqlite::recorrer(const std::function<bool(const RegistroGuardado&)>& cada, std::string* error) {
    std::lock_guard bloqueo(m_mutex);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT id, tipo, datos, mod, borrado, secuencia, dispositivo, recibido "
                           "FROM registros ORDER BY secuencia",
                           -1, &s, nullptr) != SQLITE_OK) {
        *error = ultimoError();
        return false;
    }
    // One statement reads one snapshot of the base from its first row to its last.
    RegistroGuardado g;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        g.id = columna(s, 0);
        g.tipo = columna(s, 1);
        g.datos = columna(s, 2);
        g.mod = sqlite3_column_int64(s, 3);
        g.borrado = sqlite3_column_int(s, 4) != 0;
        g.secuencia = sqlite3_column_int64(s, 5);
        g.dispositivo = columna(s, 6);
        g.recibido = sqlite3_column_int64(s, 7);
        if (!cada(g)) break;
    }
    const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (!ok) *error = ultimoError();
    sqlite3_finalize(s);
    return ok;
}
