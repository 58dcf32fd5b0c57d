#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

// One change of a record as a computer sent it.
struct CambioRecibido {
    std::string id;
    std::string tipo;
    std::string datos; // JSON text, kept as received
    int64_t mod = 0;
    bool borrado = false;
};

// The service's base: one row per record with the version that wins (highest stamp, the later
// arrival on a tie) and the sequence number of the change that put it there. A file of SQLite
// for one service process, or a PostgreSQL database that several processes share; the protocol
// does not know which.
class BaseAgenda {
public:
    // Opens (creating what is missing) the base that `direccion` names: "postgresql://…" (or
    // "postgres://…") a PostgreSQL database, anything else the path of a SQLite file. nullptr with
    // the reason in `error`.
    static std::unique_ptr<BaseAgenda> abrir(const std::string& direccion, std::string* error);
    static bool esPostgres(std::string_view direccion);
    // `direccion` as it may be logged: a password in it is left out.
    static std::string paraMostrar(const std::string& direccion);
    virtual ~BaseAgenda() = default;

    // In one transaction: stores `cambios` (a deque: it grows as a request is read without
    // copying what it holds; it is emptied once stored, before the reply is built) and writes into
    // `respuesta` the reply body with every record whose sequence is above `cursor` and the highest
    // sequence. The records whose stored version is the one `cambios` carried are left out: the
    // sender holds them already. Sequence numbers are handed out in commit order: a reader never
    // gets a cursor past a change that commits later.
    // False (reason in `error`) when the base failed; nothing of the request is then kept.
    // Also false, for this request and every later one, once the base can no longer keep what it
    // accepts (see `vigilar`): the reason is then in `averia()`.
    virtual bool sincronizar(const std::string& dispositivo, int64_t cursor,
                             std::deque<CambioRecibido>&& cambios, std::string* respuesta,
                             std::string* error) = 0;

    // Called every few seconds between passes: checks that the base is still the one opened.
    // True while all is well.
    virtual bool vigilar() = 0;
    // Why the base refuses requests; empty while it does not.
    virtual std::string averia() = 0;

    // What a stored version is against one that arrives.
    enum class Llegada {
        Pierde,   // older than the stored one: the stored one stays
        Repetida, // the very version stored: nothing new for anyone, the sender least of all
        Gana,     // newer, or the same stamp with other content (the later arrival wins)
    };
    static Llegada comparar(int64_t modGuardado, std::string_view tipo, std::string_view datos, bool borrado,
                            const CambioRecibido& llega);

    // The sequence number for the next change after `ultima`. It follows the service's clock (in
    // thousandths of a millisecond) when that is ahead: a base restored from a backup then never
    // hands out again numbers that the computers have passed.
    static int64_t siguienteSecuencia(int64_t ultima);

    // The pieces of a reply body, in order: `empezarRespuesta`, one `anadirRegistro` per record,
    // `terminarRespuesta` with the cursor.
    static void empezarRespuesta(std::string& out);
    static void anadirRegistro(std::string& out, bool primero, std::string_view id, int64_t mod,
                               std::string_view tipo, std::string_view datos, bool borrado);
    static void terminarRespuesta(std::string& out, int64_t cursor);

protected:
    BaseAgenda() = default;
    BaseAgenda(const BaseAgenda&) = delete;
    BaseAgenda& operator=(const BaseAgenda&) = delete;
};

// A stored row whole, as a base is copied into another.
struct RegistroGuardado {
    std::string id;
    std::string tipo;
    std::string datos;
    int64_t mod = 0;
    bool borrado = false;
    int64_t secuencia = 0;
    std::string dispositivo;
    int64_t recibido = 0;
};
