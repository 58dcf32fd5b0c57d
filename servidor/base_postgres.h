#pragma once

#include "base_agenda.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

struct pg_conn;

// The base in a PostgreSQL database, which several service processes share. Each process holds
// a few connections (`kConexiones`), one per pass under way.
//
// Sequence numbers are handed out in commit order by one counter row (`contador`): a pass that
// writes locks it first, takes its numbers above it, raises it and commits, all in one
// transaction, so a later number is never committed before an earlier one. A pass reads the
// counter and the records up to it in one statement (one snapshot): the cursor it hands back is
// never past a change still to commit.
//
// Text columns are bytea: the records come from the computers as they are, and PostgreSQL's text
// can hold neither a NUL character nor anything outside the database's encoding.
class BasePostgres final : public BaseAgenda {
public:
    // Connects to the database `direccion` names (a libpq URI) and creates the tables that are
    // missing. nullptr with the reason in `error`.
    static std::unique_ptr<BasePostgres> abrir(const std::string& direccion, std::string* error);
    ~BasePostgres() override;

    bool sincronizar(const std::string& dispositivo, int64_t cursor, std::deque<CambioRecibido>&& cambios,
                     std::string* respuesta, std::string* error) override;
    // The database keeps what it commits by itself: nothing to watch.
    bool vigilar() override { return true; }
    std::string averia() override { return {}; }

    // Reads rows of another base: calls `cada` on every one (false from it: stop), false with the
    // reason in its second argument when that base could not be read to its end.
    using Recorrido =
        std::function<bool(const std::function<bool(const RegistroGuardado&)>& cada, std::string* error)>;
    // Copies into this base, which must hold no record yet, every row `leer` gives, sequence
    // numbers and all, in one transaction; the counter is left at the highest. `copiados` says
    // how many. False with the reason in `error`; nothing is then kept.
    bool importar(const Recorrido& leer, int64_t* copiados, std::string* error);

    // Passes of one process under way at once. Those that write wait for one another on the
    // counter anyway; the others (and the reading and writing of the requests) do not.
    static constexpr size_t kConexiones = 4;

private:
    class Prestada;
    BasePostgres() = default;
    bool conectado(pg_conn*& db, std::string* error);
    static bool preparar(pg_conn* db, std::string* error);
    static std::string ultimoError(pg_conn* db);

    std::string m_direccion;
    std::mutex m_mutex;
    std::condition_variable m_hayLibre;
    std::vector<pg_conn*> m_libres; // null: a place for a connection not made yet
};
