#include "base_postgres.h"

#include "reloj_servicio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <endian.h>
#include <libpq-fe.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Two service processes starting at once on a new database would both create the tables: the
// first takes this lock, the second then finds them made.
constexpr const char* kEsquema = R"sql(
SELECT pg_advisory_xact_lock(7341029);
CREATE TABLE IF NOT EXISTS registros (
    id          BYTEA    PRIMARY KEY,
    tipo        BYTEA    NOT NULL,
    datos       BYTEA    NOT NULL,
    mod         BIGINT   NOT NULL,
    borrado     SMALLINT NOT NULL,
    secuencia   BIGINT   NOT NULL,
    dispositivo BYTEA    NOT NULL,
    recibido    BIGINT   NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS registros_secuencia ON registros(secuencia);
CREATE TABLE IF NOT EXISTS contador (
    unico  BOOLEAN PRIMARY KEY DEFAULT TRUE CHECK (unico),
    ultima BIGINT  NOT NULL
);
INSERT INTO contador (unico, ultima)
    SELECT TRUE, COALESCE(MAX(secuencia), 0) FROM registros
    ON CONFLICT (unico) DO NOTHING;
)sql";

struct Sentencia {
    const char* nombre;
    const char* sql;
};
const Sentencia kSentencias[] = {
    {"tomar", "SELECT ultima FROM contador FOR UPDATE"},
    {"subir", "UPDATE contador SET ultima = $1::int8"},
    {"leer", "SELECT id, tipo, datos, mod, borrado, secuencia FROM registros WHERE id = ANY($1::bytea[])"},
    {"poner", "INSERT INTO registros AS r (id, tipo, datos, mod, borrado, secuencia, dispositivo, recibido) "
              "SELECT u.id, u.tipo, u.datos, u.mod, u.borrado, u.secuencia, $7::bytea, $8::int8 "
              "FROM unnest($1::bytea[], $2::bytea[], $3::bytea[], $4::int8[], $5::int2[], $6::int8[]) "
              "AS u(id, tipo, datos, mod, borrado, secuencia) "
              "ON CONFLICT (id) DO UPDATE SET tipo = excluded.tipo, datos = excluded.datos, "
              "mod = excluded.mod, borrado = excluded.borrado, secuencia = excluded.secuencia, "
              "dispositivo = excluded.dispositivo, recibido = excluded.recibido"},
    // At most a page of records ($3), and of those only as many as fit the page's bytes ($4) plus
    // the one that crosses that bound (the reply decides on its written size): a page of huge
    // records never comes into memory whole. "acumulado" tells whether the bound was crossed.
    {"desde", "SELECT w.id, w.mod, w.tipo, w.datos, w.borrado, w.secuencia, w.acumulado FROM ("
              "SELECT p.*, sum(p.tam) OVER (ORDER BY p.secuencia) AS acumulado FROM ("
              "SELECT id, mod, tipo, datos, borrado, secuencia, "
              "octet_length(id) + octet_length(tipo) + octet_length(datos) AS tam FROM registros "
              "WHERE secuencia > $1::int8 AND secuencia <= $2::int8 ORDER BY secuencia LIMIT $3::int8) p) w "
              "WHERE w.acumulado - w.tam <= $4::int8 ORDER BY w.secuencia"},
    // The counter and the records up to it in one statement, which sees one snapshot; the page
    // as above.
    {"mirar", "SELECT c.ultima, w.id, w.mod, w.tipo, w.datos, w.borrado, w.secuencia, w.acumulado "
              "FROM contador c LEFT JOIN LATERAL (SELECT q.* FROM ("
              "SELECT p.*, sum(p.tam) OVER (ORDER BY p.secuencia) AS acumulado FROM ("
              "SELECT r.id, r.mod, r.tipo, r.datos, r.borrado, r.secuencia, "
              "octet_length(r.id) + octet_length(r.tipo) + octet_length(r.datos) AS tam FROM registros r "
              "WHERE r.secuencia > $1::int8 AND r.secuencia <= c.ultima ORDER BY r.secuencia "
              "LIMIT $2::int8) p) q WHERE q.acumulado - q.tam <= $3::int8) w ON true "
              "ORDER BY w.secuencia"},
};

// A result that is cleared when it goes.
class Resultado {
public:
    explicit Resultado(PGresult* r = nullptr) : m_r(r) {}
    ~Resultado() { PQclear(m_r); }
    Resultado(Resultado&& o) noexcept : m_r(std::exchange(o.m_r, nullptr)) {}
    Resultado& operator=(Resultado&& o) noexcept {
        std::swap(m_r, o.m_r);
        return *this;
    }
    Resultado(const Resultado&) = delete;
    Resultado& operator=(const Resultado&) = delete;
    PGresult* get() const { return m_r; }
    bool es(ExecStatusType estado) const { return m_r && PQresultStatus(m_r) == estado; }
    int filas() const { return PQntuples(m_r); }
    bool nulo(int f, int c) const { return PQgetisnull(m_r, f, c) != 0; }
    std::string_view bytes(int f, int c) const {
        return {PQgetvalue(m_r, f, c), size_t(PQgetlength(m_r, f, c))};
    }
    int64_t entero(int f, int c) const {
        uint64_t v = 0;
        std::memcpy(&v, PQgetvalue(m_r, f, c), 8);
        return int64_t(be64toh(v));
    }
    int corto(int f, int c) const {
        uint16_t v = 0;
        std::memcpy(&v, PQgetvalue(m_r, f, c), 2);
        return int16_t(be16toh(v));
    }

private:
    PGresult* m_r;
};

void ponerEntero(std::string& b, int64_t v) {
    const uint64_t n = htobe64(uint64_t(v));
    b.append(reinterpret_cast<const char*>(&n), 8);
}
void ponerEntero32(std::string& b, int32_t v) {
    const uint32_t n = htobe32(uint32_t(v));
    b.append(reinterpret_cast<const char*>(&n), 4);
}
void ponerCorto(std::string& b, int v) {
    const uint16_t n = htobe16(uint16_t(int16_t(v)));
    b.append(reinterpret_cast<const char*>(&n), 2);
}

// A one-dimensional array in PostgreSQL's binary form, element by element.
class Lista {
public:
    explicit Lista(uint32_t tipo) : m_tipo(tipo) {}
    void bytes(std::string_view v) {
        ponerEntero32(m_cuerpo, int32_t(v.size()));
        m_cuerpo.append(v);
        ++m_n;
    }
    void entero(int64_t v) {
        ponerEntero32(m_cuerpo, 8);
        ponerEntero(m_cuerpo, v);
        ++m_n;
    }
    void corto(int v) {
        ponerEntero32(m_cuerpo, 2);
        ponerCorto(m_cuerpo, v);
        ++m_n;
    }
    std::string binario() const {
        std::string b;
        ponerEntero32(b, 1); // dimensions
        ponerEntero32(b, 0); // no NULL among them
        ponerEntero32(b, int32_t(m_tipo));
        ponerEntero32(b, m_n);
        ponerEntero32(b, 1); // lower bound
        return b + m_cuerpo;
    }

private:
    uint32_t m_tipo;
    int32_t m_n = 0;
    std::string m_cuerpo;
};
constexpr uint32_t kBytea = 17, kInt8 = 20, kInt2 = 21;

// The parameters of one statement, all sent in binary.
class Parametros {
public:
    Parametros& operator<<(std::string v) {
        m_valores.push_back(std::move(v));
        return *this;
    }
    Parametros& entero(int64_t v) {
        std::string b;
        ponerEntero(b, v);
        return *this << std::move(b);
    }
    PGresult* ejecutar(PGconn* db, const char* sentencia) {
        preparar();
        return PQexecPrepared(db, sentencia, int(m_punteros.size()), m_punteros.data(), m_largos.data(),
                              m_formatos.data(), 1);
    }
    // Queued in a pipeline (see Tanda): libpq copies the values at once.
    bool enviar(PGconn* db, const char* sentencia) {
        preparar();
        return PQsendQueryPrepared(db, sentencia, int(m_punteros.size()), m_punteros.data(), m_largos.data(),
                                   m_formatos.data(), 1) == 1;
    }

private:
    void preparar() {
        m_punteros.clear();
        m_largos.clear();
        m_formatos.clear();
        for (const std::string& v : m_valores) {
            m_punteros.push_back(v.data());
            m_largos.push_back(int(v.size()));
            m_formatos.push_back(1);
        }
    }
    std::vector<std::string> m_valores;
    std::vector<const char*> m_punteros;
    std::vector<int> m_largos, m_formatos;
};

// Statements sent together in libpq's pipeline mode: the server runs them in order and the
// results come back in one round trip, instead of one round trip each. A statement that fails
// makes the server skip the rest of the group (their results are PGRES_PIPELINE_ABORTED).
// Only the last statement of a group may give a large result: the group is sent whole before
// any result is read.
class Tanda {
public:
    // `db` is the base's own pointer: the base may close the connection before the group goes.
    explicit Tanda(PGconn*& db) : m_db(db), m_ok(PQenterPipelineMode(db) == 1) {}
    ~Tanda() {
        if (m_db && PQpipelineStatus(m_db) != PQ_PIPELINE_OFF) PQexitPipelineMode(m_db);
    }
    Tanda(const Tanda&) = delete;
    Tanda& operator=(const Tanda&) = delete;

    Tanda& sql(const char* sentencia) {
        m_ok = m_ok && PQsendQueryParams(m_db, sentencia, 0, nullptr, nullptr, nullptr, nullptr, 1) == 1;
        ++m_n;
        return *this;
    }
    Tanda& preparada(const char* nombre, Parametros&& p) {
        m_ok = m_ok && p.enviar(m_db, nombre);
        ++m_n;
        return *this;
    }
    // Sends the group and gives one result per statement, in order; an empty list when the
    // connection failed on the way.
    std::vector<Resultado> recoger() {
        std::vector<Resultado> res;
        if (!m_ok || PQpipelineSync(m_db) != 1) return res;
        for (int k = 0; k < m_n; ++k) {
            PGresult* r = PQgetResult(m_db);
            if (!r) return {};
            res.emplace_back(r);
            if (PGresult* fin = PQgetResult(m_db)) { // each statement's results end with a null
                PQclear(fin);
                return {};
            }
        }
        Resultado sync(PQgetResult(m_db));
        if (!sync.es(PGRES_PIPELINE_SYNC) || PQexitPipelineMode(m_db) != 1) return {};
        return res;
    }

private:
    PGconn*& m_db;
    bool m_ok;
    int m_n = 0;
};

struct Guardado {
    std::string tipo;
    std::string datos;
    int64_t mod = 0;
    bool borrado = false;
    int64_t secuencia = 0;
    bool puesto = false; // written by this pass
};

} // namespace

std::unique_ptr<BasePostgres> BasePostgres::abrir(const std::string& direccion, std::string* error) {
    std::unique_ptr<BasePostgres> b(new BasePostgres());
    b->m_direccion = direccion;
    // The first connection now, to say at start whether the base can be used; the others when
    // passes first need them.
    PGconn* db = nullptr;
    if (!b->conectado(db, error)) return nullptr;
    b->m_libres.assign(kConexiones - 1, nullptr);
    b->m_libres.push_back(db);
    return b;
}

BasePostgres::~BasePostgres() {
    for (PGconn* db : m_libres)
        if (db) PQfinish(db);
}

// One connection of the pool, for one pass; given back when it goes.
class BasePostgres::Prestada {
public:
    explicit Prestada(BasePostgres& base) : m_base(base) {
        std::unique_lock bloqueo(base.m_mutex);
        base.m_hayLibre.wait(bloqueo, [&] { return !base.m_libres.empty(); });
        m_db = base.m_libres.back();
        base.m_libres.pop_back();
    }
    ~Prestada() {
        {
            std::lock_guard bloqueo(m_base.m_mutex);
            m_base.m_libres.push_back(m_db);
        }
        m_base.m_hayLibre.notify_one();
    }
    Prestada(const Prestada&) = delete;
    Prestada& operator=(const Prestada&) = delete;
    PGconn*& db() { return m_db; }

private:
    BasePostgres& m_base;
    PGconn* m_db = nullptr;
};

std::string BasePostgres::ultimoError(PGconn* db) {
    std::string e = db ? PQerrorMessage(db) : "sin conexión";
    while (!e.empty() && (e.back() == '\n' || e.back() == ' '))
        e.pop_back();
    return e;
}

// Connects, or connects again after the server went away (a restart, a lost network): every
// pass finds a usable connection or fails by itself, and the service keeps running.
bool BasePostgres::conectado(PGconn*& db, std::string* error) {
    if (db && PQstatus(db) == CONNECTION_OK) return true;
    if (db) {
        PQfinish(db);
        db = nullptr;
    }
    const char* claves[] = {"dbname", "application_name", nullptr};
    const char* valores[] = {m_direccion.c_str(), "agenda_servidor", nullptr};
    db = PQconnectdbParams(claves, valores, 1);
    if (!db || PQstatus(db) != CONNECTION_OK) {
        *error = ultimoError(db);
        PQfinish(db);
        db = nullptr;
        return false;
    }
    if (!preparar(db, error)) {
        PQfinish(db);
        db = nullptr;
        return false;
    }
    return true;
}

bool BasePostgres::preparar(PGconn* db, std::string* error) {
    // A change is answered "ok" only once the server has it on disk, whatever the server's own
    // default is: the computer that sent it marks it clean on the reply.
    for (const char* sql : {"SET synchronous_commit TO on", "SET client_min_messages TO warning"}) {
        Resultado r(PQexec(db, sql));
        if (!r.es(PGRES_COMMAND_OK)) {
            *error = ultimoError(db);
            return false;
        }
    }
    {
        Resultado r(PQexec(db, (std::string("BEGIN;") + kEsquema + "COMMIT;").c_str()));
        if (!r.es(PGRES_COMMAND_OK)) {
            *error = ultimoError(db);
            Resultado(PQexec(db, "ROLLBACK"));
            return false;
        }
    }
    for (const Sentencia& s : kSentencias) {
        Resultado r(PQprepare(db, s.nombre, s.sql, 0, nullptr));
        if (!r.es(PGRES_COMMAND_OK)) {
            *error = ultimoError(db);
            return false;
        }
    }
    return true;
}

bool BasePostgres::sincronizar(const std::string& dispositivo, int64_t cursor,
                               std::deque<CambioRecibido>&& cambios, std::string* respuesta,
                               std::string* error) {
    Prestada conexion(*this);
    PGconn*& db = conexion.db();
    if (!conectado(db, error)) return false;
    std::string& out = *respuesta;
    // The reading of a page stopped before the rows did: at its count (one more than a page is
    // read, to know, and as many more as the rows the sender holds may take) or past its bytes.
    auto leidaEnParte = [this](int filas, int64_t acumulado, size_t extra) {
        return size_t(filas) > pagina().registros + extra || acumulado > int64_t(pagina().bytes);
    };

    // A connection that lay idle while the server restarted looks fine until it is used: when
    // the first statement of a pass finds it broken, nothing of the pass has reached the base, and
    // the pass starts again on a new one.
    auto deNuevo = [&] {
        if (!db || PQstatus(db) == CONNECTION_OK) return false;
        return conectado(db, error);
    };
    if (cambios.empty()) {
        auto mirar = [&] {
            return Resultado(Parametros()
                                 .entero(cursor)
                                 .entero(int64_t(pagina().registros) + 1)
                                 .entero(int64_t(pagina().bytes))
                                 .ejecutar(db, "mirar"));
        };
        Resultado r = mirar();
        if (!r.es(PGRES_TUPLES_OK) && deNuevo()) r = mirar();
        if (!r.es(PGRES_TUPLES_OK) || r.filas() < 1) {
            *error = ultimoError(db);
            return false;
        }
        Pagina p(out, pagina(), cursor);
        const int filas = r.nulo(0, 1) ? 0 : r.filas();
        for (int f = 0; f < filas; ++f)
            if (!p.anadir(r.entero(f, 6), r.bytes(f, 1), r.entero(f, 2), r.bytes(f, 3), r.bytes(f, 4),
                          r.corto(f, 5) != 0))
                break;
        if (filas > 0 && leidaEnParte(filas, r.entero(filas - 1, 7), 0)) p.cortar();
        p.terminar(r.entero(0, 0));
        return true;
    }

    auto fallar = [&] {
        *error = ultimoError(db);
        out.clear();
        if (PQpipelineStatus(db) != PQ_PIPELINE_OFF || PQstatus(db) != CONNECTION_OK) {
            // Results still pending on a connection in doubt: closing it is what rolls the
            // transaction back; the next pass connects again.
            PQfinish(db);
            db = nullptr;
        } else if (PQtransactionStatus(db) != PQTRANS_IDLE) {
            Resultado(PQexec(db, "ROLLBACK"));
        }
        return false;
    };
    // What the base holds of the records the pass brings, read at once, after the counter is
    // taken: held until the commit, it makes the passes that write follow one another, in every
    // process, and nobody changes those records in between.
    Lista leer(kBytea);
    {
        std::unordered_set<std::string_view> vistos;
        for (const CambioRecibido& c : cambios)
            if (vistos.insert(c.id).second) leer.bytes(c.id);
    }
    auto empezar = [&] {
        return Tanda(db)
            .sql("BEGIN")
            .preparada("tomar", Parametros())
            .preparada("leer", std::move(Parametros() << leer.binario()))
            .recoger();
    };
    auto bien = [](const std::vector<Resultado>& r) {
        return r.size() == 3 && r[0].es(PGRES_COMMAND_OK) && r[1].es(PGRES_TUPLES_OK) && r[1].filas() == 1 &&
               r[2].es(PGRES_TUPLES_OK);
    };
    std::vector<Resultado> primeros = empezar();
    if (!bien(primeros) && deNuevo()) primeros = empezar();
    if (!bien(primeros)) return fallar();
    int64_t ultima = primeros[1].entero(0, 0);
    const int64_t antesDeEsta = ultima;
    std::unordered_map<std::string, Guardado> guardados;
    {
        const Resultado& r = primeros[2];
        for (int f = 0; f < r.filas(); ++f)
            guardados.emplace(std::string(r.bytes(f, 0)),
                              Guardado{std::string(r.bytes(f, 1)), std::string(r.bytes(f, 2)), r.entero(f, 3),
                                       r.corto(f, 4) != 0, r.entero(f, 5), false});
        primeros.clear();
    }
    std::unordered_set<int64_t> yaTenia;
    for (CambioRecibido& c : cambios) {
        auto it = guardados.find(c.id);
        if (it != guardados.end()) {
            const Guardado& g = it->second;
            const Llegada llegada = comparar(g.mod, g.tipo, g.datos, g.borrado, c);
            // The very version stored, sent again: the sender holds it, it is not sent back.
            if (llegada == Llegada::Repetida) yaTenia.insert(g.secuencia);
            if (llegada != Llegada::Gana) continue;
        }
        ultima = siguienteSecuencia(ultima);
        guardados[c.id] = Guardado{std::move(c.tipo), std::move(c.datos), c.mod, c.borrado, ultima, true};
    }
    std::deque<CambioRecibido>().swap(cambios);

    Tanda escribir(db);
    const bool alguno = ultima != antesDeEsta;
    if (alguno) {
        Lista ids(kBytea), tipos(kBytea), datos(kBytea), mods(kInt8), borrados(kInt2), secuencias(kInt8);
        for (const auto& [id, g] : guardados) {
            if (!g.puesto) continue;
            ids.bytes(id);
            tipos.bytes(g.tipo);
            datos.bytes(g.datos);
            mods.entero(g.mod);
            borrados.corto(g.borrado ? 1 : 0);
            secuencias.entero(g.secuencia);
        }
        guardados.clear();
        Parametros p;
        p << ids.binario() << tipos.binario() << datos.binario() << mods.binario() << borrados.binario()
          << secuencias.binario() << dispositivo;
        escribir.preparada("poner", std::move(p.entero(ahoraServicioMs())))
            .preparada("subir", std::move(Parametros().entero(ultima)));
    }
    guardados.clear();
    // The reply is read after the commit, in the same round trip. It holds what others wrote up
    // to the counter as this pass found it (what this pass wrote is the very version its sender
    // holds); a record that somebody changed again in between comes with its newer number, which
    // is above the cursor this reply hands back, at the next pass.
    std::vector<Resultado> res =
        escribir.sql("COMMIT")
            .preparada("desde", std::move(Parametros()
                                              .entero(cursor)
                                              .entero(antesDeEsta)
                                              .entero(int64_t(pagina().registros + 1 + yaTenia.size()))
                                              .entero(int64_t(pagina().bytes))))
            .recoger();
    const size_t n = alguno ? 4 : 2;
    if (res.size() != n) return fallar();
    for (size_t k = 0; k + 1 < n; ++k)
        if (!res[k].es(PGRES_COMMAND_OK)) return fallar();
    // The commit is known to have happened: only now may the sender be told its changes are kept.
    // When the connection breaks before this point, it sends them again, which is harmless.
    const Resultado& r = res.back();
    if (!r.es(PGRES_TUPLES_OK)) return fallar();
    Pagina p(out, pagina(), cursor);
    for (int f = 0; f < r.filas(); ++f) {
        // What the sender sent again unchanged is the version it holds; a version that beat the
        // sender's still goes back to it.
        if (yaTenia.count(r.entero(f, 5))) {
            p.saltar(r.entero(f, 5));
            continue;
        }
        if (!p.anadir(r.entero(f, 5), r.bytes(f, 0), r.entero(f, 1), r.bytes(f, 2), r.bytes(f, 3),
                      r.corto(f, 4) != 0))
            break;
    }
    if (r.filas() > 0 && leidaEnParte(r.filas(), r.entero(r.filas() - 1, 6), yaTenia.size())) p.cortar();
    p.terminar(ultima);
    return true;
}

bool BasePostgres::importar(const Recorrido& leer, int64_t* copiados, std::string* error) {
    Prestada conexion(*this);
    PGconn*& db = conexion.db();
    *copiados = 0;
    if (!conectado(db, error)) return false;
    auto fallar = [&](std::string porque = {}) {
        *error = porque.empty() ? ultimoError(db) : porque;
        Resultado(PQexec(db, "ROLLBACK"));
        return false;
    };
    if (!Resultado(PQexec(db, "BEGIN")).es(PGRES_COMMAND_OK)) return fallar();
    // No service process writes while the copy is made, nor can one slip a record in between.
    if (!Resultado(PQexec(db, "LOCK TABLE registros, contador IN EXCLUSIVE MODE")).es(PGRES_COMMAND_OK))
        return fallar();
    {
        Resultado r(PQexec(db, "SELECT 1 FROM registros LIMIT 1"));
        if (!r.es(PGRES_TUPLES_OK)) return fallar();
        if (r.filas() > 0) return fallar("la base de destino ya tiene registros");
    }
    if (!Resultado(PQexec(db, "COPY registros (id, tipo, datos, mod, borrado, secuencia, dispositivo, "
                              "recibido) FROM STDIN (FORMAT binary)"))
             .es(PGRES_COPY_IN))
        return fallar();
    std::string trozo("PGCOPY\n\xff\r\n\0", 11);
    ponerEntero32(trozo, 0); // flags
    ponerEntero32(trozo, 0); // no header extension
    auto campo = [&](std::string_view v) {
        ponerEntero32(trozo, int32_t(v.size()));
        trozo.append(v);
    };
    auto enviar = [&] {
        const bool ok = PQputCopyData(db, trozo.data(), int(trozo.size())) == 1;
        trozo.clear();
        return ok;
    };
    int64_t ultima = 0;
    bool bien = true;
    std::string errorLectura;
    const bool leido = leer(
        [&](const RegistroGuardado& g) {
            ponerCorto(trozo, 8);
            campo(g.id);
            campo(g.tipo);
            campo(g.datos);
            ponerEntero32(trozo, 8);
            ponerEntero(trozo, g.mod);
            ponerEntero32(trozo, 2);
            ponerCorto(trozo, g.borrado ? 1 : 0);
            ponerEntero32(trozo, 8);
            ponerEntero(trozo, g.secuencia);
            campo(g.dispositivo);
            ponerEntero32(trozo, 8);
            ponerEntero(trozo, g.recibido);
            ultima = std::max(ultima, g.secuencia);
            ++*copiados;
            if (trozo.size() > (1 << 20)) bien = enviar();
            return bien;
        },
        &errorLectura);
    bien = bien && leido;
    ponerCorto(trozo, -1);
    bien = bien && enviar();
    if (PQputCopyEnd(db, bien ? nullptr : "copia interrumpida") != 1) return fallar();
    const bool copiado = Resultado(PQgetResult(db)).es(PGRES_COMMAND_OK);
    while (PGresult* r = PQgetResult(db))
        PQclear(r);
    if (!leido) return fallar("no se puede leer la base de origen: " + errorLectura);
    if (!copiado || !bien) return fallar();
    const std::string subir = "UPDATE contador SET ultima = GREATEST(ultima, " + std::to_string(ultima) + ")";
    if (!Resultado(PQexec(db, subir.c_str())).es(PGRES_COMMAND_OK)) return fallar();
    if (!Resultado(PQexec(db, "COMMIT")).es(PGRES_COMMAND_OK)) return fallar();
    return true;
}
