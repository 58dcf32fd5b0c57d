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

    // How much one reply may carry. A first download of a large agenda would otherwise be one
    // reply of hundreds of megabytes, more than a computer accepts; cut into pages, each pass
    // brings the next one ("mas": true) and the cursor says where it ended.
    struct LimitesPagina {
        size_t registros = 20000;
        size_t bytes = size_t(16) << 20; // of the records as written in the reply
    };
    void ponerPagina(const LimitesPagina& limites) { m_pagina = limites; }
    const LimitesPagina& pagina() const { return m_pagina; }

    // In one transaction: stores `cambios` (a deque: it grows as a request is read without
    // copying what it holds; it is emptied once stored, before the reply is built) and writes into
    // `respuesta` the reply body with the records whose sequence is above `cursor`, in sequence
    // order, at most a page of them (`pagina`), and the cursor to send next: the highest sequence,
    // or, when the page was cut, the last sequence it covers, with "mas": true. The records whose
    // stored version is the one `cambios` carried are left out: the sender holds them already. Sequence
    // numbers are handed out in commit order: a reader never gets a cursor past a change that commits later.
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

    // A reply body as the rows above the cursor are read, in sequence order, within the page's
    // limits. A record alone larger than the byte limit still goes, alone: the page holds at
    // least one record whenever one is left.
    class Pagina {
    public:
        Pagina(std::string& out, const LimitesPagina& limites, int64_t cursor);
        // Adds one record. False when the page is full: the record is not in it, and nothing
        // more goes in.
        bool anadir(int64_t secuencia, std::string_view id, int64_t mod, std::string_view tipo,
                    std::string_view datos, bool borrado);
        // A row the sender holds: not sent, but covered by the cursor.
        void saltar(int64_t secuencia);
        // Rows remain that were not read (the reading was limited): the page ends here.
        void cortar() { m_cortada = true; }
        bool cortada() const { return m_cortada; }
        size_t registros() const { return m_registros; }
        // Closes the body. The cursor is `ultima` (the highest sequence) unless the page was cut.
        void terminar(int64_t ultima);

    private:
        std::string& m_out;
        LimitesPagina m_limites;
        size_t m_inicio = 0;
        size_t m_registros = 0;
        int64_t m_hasta = 0; // the last sequence the page covers
        bool m_cortada = false;
    };

protected:
    BaseAgenda() = default;

private:
    LimitesPagina m_pagina;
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
