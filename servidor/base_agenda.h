#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One change of a record as a computer sent it.
struct CambioRecibido {
    std::string id;
    std::string tipo;
    std::string datos; // JSON text, kept as received
    int64_t mod = 0;
    bool borrado = false;
};

// The service's SQLite base: one row per record with the version that wins (highest stamp, the
// later arrival on a tie) and the sequence number of the change that put it there.
class BaseAgenda {
public:
    // Opens (creating if needed) the base at `ruta`; nullptr with the reason in `error`.
    static std::unique_ptr<BaseAgenda> abrir(const std::string& ruta, std::string* error);
    ~BaseAgenda();
    BaseAgenda(const BaseAgenda&) = delete;
    BaseAgenda& operator=(const BaseAgenda&) = delete;

    // In one transaction: stores `cambios` (a deque: it grows as a request is read without
    // copying what it holds; it is emptied once stored, before the reply is built) and writes into
    // `respuesta` the reply body with every record whose sequence is above `cursor` and the highest
    // sequence. The records whose stored version is the one `cambios` carried are left out: the
    // sender holds them already.
    // False (reason in `error`) when the base failed; nothing of the request is then kept.
    // Also false, for this request and every later one, once the base's files on disk are no
    // longer the ones it opened (see `vigilar`): the reason is then in `averia()`.
    bool sincronizar(const std::string& dispositivo, int64_t cursor, std::deque<CambioRecibido>&& cambios,
                     std::string* respuesta, std::string* error);

    // Checks that the base's file and its write-ahead log on disk are still the ones opened (the
    // same device and inode). When one was deleted or replaced, what the open log holds is copied
    // into the base through the open handle (a deleted file stays readable until it is closed),
    // the reason is logged, and from then on every request is refused. True while all is well.
    bool vigilar();
    // Why the base refuses requests; empty while it does not.
    std::string averia();

private:
    struct Identidad {
        unsigned long long dispositivo = 0;
        unsigned long long inodo = 0;
        bool existe = false;
        bool operator==(const Identidad&) const = default;
    };
    static Identidad identidad(const std::string& ruta);

    BaseAgenda() = default;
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
