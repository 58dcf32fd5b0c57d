#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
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
    // `respuesta` the reply body with every record whose sequence is above `cursor` and the highest sequence.
    // False (reason in `error`) when the base failed; nothing of the request is then kept.
    bool sincronizar(const std::string& dispositivo, int64_t cursor, std::deque<CambioRecibido>&& cambios,
                     std::string* respuesta, std::string* error);

private:
    BaseAgenda() = default;
    bool preparar(std::string* error);
    bool aplicar(const std::string& dispositivo, const CambioRecibido& c, int64_t* ultimaSecuencia);
    bool escribirRespuesta(int64_t cursor, int64_t ultimaSecuencia, std::string* respuesta);
    bool ejecutar(const char* sql);
    std::string ultimoError() const;

    std::mutex m_mutex; // one transaction at a time on the one connection
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_leer = nullptr;
    sqlite3_stmt* m_poner = nullptr;
    sqlite3_stmt* m_ultima = nullptr;
    sqlite3_stmt* m_desde = nullptr;
};
