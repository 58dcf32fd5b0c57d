#pragma once

#include "base_agenda.h"

#include <functional>
#include <mutex>
#include <unordered_set>

struct sqlite3;
struct sqlite3_stmt;

// The base in one SQLite file, for one service process: the process holds it with one
// connection and answers one pass at a time.
class BaseSqlite final : public BaseAgenda {
public:
    // Opens (creating if needed) the base at `ruta`; nullptr with the reason in `error`. The
    // file and its companions (-wal, -shm, -journal) are made readable by the service's user
    // only: they hold the office's clients.
    static std::unique_ptr<BaseSqlite> abrir(const std::string& ruta, std::string* error);
    ~BaseSqlite() override;

    bool sincronizar(const std::string& dispositivo, int64_t cursor, std::deque<CambioRecibido>&& cambios,
                     std::string* respuesta, std::string* error) override;

    // Checks that the base's file and its write-ahead log on disk are still the ones opened (the
    // same device and inode). When one was deleted or replaced, what the open log holds is copied
    // into the base through the open handle (a deleted file stays readable until it is closed),
    // the reason is logged, and from then on every request is refused. True while all is well.
    bool vigilar() override;
    // Why the base refuses requests; empty while it does not.
    std::string averia() override;

    // Every stored row in turn, in one read transaction (a consistent copy while the service may
    // still be answering passes): `cada` returns false to stop. False with the reason in `error`
    // when the base could not be read to its end.
    bool recorrer(const std::function<bool(const RegistroGuardado&)>& cada, std::string* error);

private:
    struct Identidad {
        unsigned long long dispositivo = 0;
        unsigned long long inodo = 0;
        bool existe = false;
        bool operator==(const Identidad&) const = default;
    };
    static Identidad identidad(const std::string& ruta);

    BaseSqlite() = default;
    bool vigilarBloqueado();
    bool preparar(std::string* error);
    bool aplicar(const std::string& dispositivo, const CambioRecibido& c, int64_t* ultimaSecuencia,
                 std::unordered_set<int64_t>* yaTenia);
    bool escribirRespuesta(int64_t cursor, int64_t ultimaSecuencia, int64_t antesDeEsta,
                           const std::unordered_set<int64_t>& yaTenia, std::string* respuesta);
    bool ejecutar(const char* sql);
    std::string ultimoError() const;

    std::mutex m_mutex; // one transaction at a time on the one connection
    std::string m_ruta;
    std::string m_rutaLog;
    Identidad m_base;
    Identidad m_log;
    std::string m_averia;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_leer = nullptr;
    sqlite3_stmt* m_poner = nullptr;
    sqlite3_stmt* m_ultima = nullptr;
    sqlite3_stmt* m_desde = nullptr;
};
