/*
 * Turns the parser's events on an agenda file into header values and records, without building the
 * whole document first. leerAgenda feeds pieces of up to 1 MiB to a basic_parser whose handler,
 * Manejador, tracks its place in the document with m_sitio. Values to be kept whole go through
 * Captura, unread containers are passed over by depth, and scalar fields go straight into the
 * current record. The `datos` of the records live in an ArenaCarga, which is sealed after the
 * parse and before the result is handed out. The first failure stops the parser, and its reason is
 * what the caller gets.
 */
#include "datos/lector_agenda.h"

#include "base/limites.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <boost/json/basic_parser_impl.hpp>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

using boost::system::error_code;

// Memory of the values of the records read at start-up: one bump arena, so the values of a
// large agenda cost little more than their text. Values copied later from a loaded record use
// the same resource (Boost.JSON copies keep the source's resource); once loading is over the
// arena is sealed and such allocations go to the ordinary heap, so a long session never grows
// it. Its blocks are freed when the last loaded record is gone.
class ArenaCarga final : public json::memory_resource {
public:
    ~ArenaCarga() override {
        for (auto& b : m_bloques)
            soltarBloque(b);
    }
    void sellar() {
        std::lock_guard lock(m_mutex);
        m_sellada = true;
    }

private:
    struct Bloque {
        char* inicio;
        size_t tam;
    };

    static Bloque nuevoBloque(size_t tam) { return {static_cast<char*>(::operator new(tam)), tam}; }
    static void soltarBloque(const Bloque& b) { ::operator delete(b.inicio); }

    // Bumps m_libre through the current block. The start is rounded up to the alignment, a power
    // of two: address 1003 with alignment 8 gives (1003 + 7) & ~7 = 1008. The mutex guards the
    // bump pointers, the block list and the sealed flag.
    void* do_allocate(std::size_t n, std::size_t alin) override {
        std::lock_guard lock(m_mutex);
        if (m_sellada) return ::operator new(n, std::align_val_t(alin));
        auto p = reinterpret_cast<std::uintptr_t>(m_libre);
        p = (p + alin - 1) & ~(std::uintptr_t(alin) - 1);
        // A null m_libre means there is no block yet. When a request does not fit, the rest of the
        // current block is left unused and a new block becomes current.
        if (!m_libre || p + n > reinterpret_cast<std::uintptr_t>(m_fin)) {
            // n + alin leaves room to round the start up inside the new block, so an oversized
            // request still fits. Otherwise the sizes go 64 KiB, 128 KiB, 256 KiB and so on, up to
            // 64 MiB.
            const size_t tam = std::max(n + alin, m_siguiente);
            m_siguiente = std::min<size_t>(m_siguiente * 2, size_t(64) << 20);
            const Bloque nuevo = nuevoBloque(tam);
            char* b = nuevo.inicio;
            m_bloques.push_back(nuevo);
            m_fin = b + nuevo.tam;
            p = (reinterpret_cast<std::uintptr_t>(b) + alin - 1) & ~(std::uintptr_t(alin) - 1);
        }
        m_libre = reinterpret_cast<char*>(p + n);
        return reinterpret_cast<void*>(p);
    }

    // Tells the origin by address, not by m_sellada, since a value allocated while loading may be
    // freed long after sealing. Memory inside a block is not reused; a pointer outside the blocks
    // came from the aligned heap and goes back there.
    void do_deallocate(void* p, std::size_t, std::size_t alin) override {
        std::lock_guard lock(m_mutex);
        const char* c = static_cast<const char*>(p);
        for (const auto& b : m_bloques)
            if (c >= b.inicio && c < b.inicio + b.tam) return; // freed with the arena
        ::operator delete(p, std::align_val_t(alin));
    }

    bool do_is_equal(const json::memory_resource& o) const noexcept override { return this == &o; }

    std::mutex m_mutex;
    std::vector<Bloque> m_bloques;
    char* m_libre = nullptr;
    char* m_fin = nullptr;
    size_t m_siguiente = 64 << 10;
    bool m_sellada = false;
};
using json::string_view;

// Builds one JSON value out of parser events (used for the records' values and the header).
class Captura {
public:
    // Must come before the value's events: it fixes the memory resource the finished value will
    // use. m_nivel counts open containers, so {"a": [1]} goes 1, 2, 1, 0 and is complete at the
    // last close.
    void empezar(json::storage_ptr sp) {
        m_pila.reset(std::move(sp));
        m_nivel = 0;
        m_activa = true;
    }
    bool activa() const { return m_activa; }
    // Each returns true when the value is complete.
    bool abrir() {
        ++m_nivel;
        return false;
    }
    bool cerrarObjeto(std::size_t n) {
        m_pila.push_object(n);
        return --m_nivel == 0;
    }
    bool cerrarLista(std::size_t n) {
        m_pila.push_array(n);
        return --m_nivel == 0;
    }
    void parte(string_view s) { m_pila.push_chars(s); }
    void clave(string_view s) { m_pila.push_key(s); }
    // At level 0 a scalar is the whole value; deeper, it waits on the stack for its container to
    // close.
    bool texto(string_view s) {
        m_pila.push_string(s);
        return m_nivel == 0;
    }
    bool entero(int64_t v) {
        m_pila.push_int64(v);
        return m_nivel == 0;
    }
    bool natural(uint64_t v) {
        m_pila.push_uint64(v);
        return m_nivel == 0;
    }
    bool real(double v) {
        m_pila.push_double(v);
        return m_nivel == 0;
    }
    bool logico(bool v) {
        m_pila.push_bool(v);
        return m_nivel == 0;
    }
    bool nulo() {
        m_pila.push_null();
        return m_nivel == 0;
    }
    // Call only when the value is complete: release expects exactly one value on the stack.
    // Clearing m_activa hands the events back to Manejador's own states.
    json::value soltar() {
        m_activa = false;
        return m_pila.release();
    }

private:
    json::value_stack m_pila;
    int m_nivel = 0;
    bool m_activa = false;
};

class Manejador {
public:
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);

    AgendaLeida res;
    QString error;
    int ajustados = 0;
    int sinId = 0; // records left out for their identifier

    // The handler keeps a bare pointer for sellar, while m_arena owns the arena through
    // Envoltorio. m_arenaPropia has to be declared first because the second initializer reads it.
    Manejador()
        : m_arenaPropia(new ArenaCarga),
          m_arena(json::storage_ptr(json::make_shared_resource<Envoltorio>(m_arenaPropia))) {}
    void sellar() { m_arenaPropia->sellar(); }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }

    // The order of the tests matters in the container events: an active capture takes the event
    // first, then a value being skipped, and only then does m_sitio decide. m_sitio does not
    // follow the nesting inside captured or skipped values, so testing it earlier would misplace
    // their inner containers.
    bool on_object_begin(error_code& ec) {
        if (m_captura.activa()) return m_captura.abrir(), true;
        if (m_saltar) return ++m_saltar, true;
        switch (m_sitio) {
        case Sitio::inicio:
            m_sitio = Sitio::cabecera;
            return true;
        case Sitio::valorCabecera:
            // Header values use the default resource, so they do not hold on to the records'
            // arena.
            empezarCaptura(json::storage_ptr());
            m_captura.abrir();
            return true;
        case Sitio::lista:
            m_sitio = Sitio::registro;
            m_reg = Registro();
            m_tieneId = m_tieneTipo = m_tieneMod = false;
            return true;
        case Sitio::valorRegistro:
            if (m_campo == "datos") {
                empezarCaptura(m_arena);
                m_captura.abrir();
                return true;
            }
            return valorIgnorado(ec, true);
        default:
            return fallo(ec, "estructura inesperada");
        }
    }

    bool on_object_end(std::size_t n, error_code& ec) {
        if (m_captura.activa()) {
            if (m_captura.cerrarObjeto(n)) terminarCaptura();
            return true;
        }
        if (m_saltar) return --m_saltar, true;
        if (m_sitio == Sitio::registro) return terminarRegistro(ec);
        if (m_sitio == Sitio::cabecera) {
            m_sitio = Sitio::fin;
            return true;
        }
        return fallo(ec, "estructura inesperada");
    }

    bool on_array_begin(error_code& ec) {
        if (m_captura.activa()) return m_captura.abrir(), true;
        if (m_saltar) return ++m_saltar, true;
        switch (m_sitio) {
        case Sitio::inicio:
            return fallo(ec, "no es un objeto");
        case Sitio::valorCabecera:
            // Only an array under this key opens the record list; another type is captured as a
            // header value, which leerAgenda later refuses.
            if (m_clave == "registros") {
                // A second list replaces the first, as the key's last value does.
                res.registros.clear();
                m_hechos = 0;
                m_sitio = Sitio::lista;
                return true;
            }
            empezarCaptura(json::storage_ptr());
            m_captura.abrir();
            return true;
        case Sitio::valorRegistro:
            if (m_campo == "datos") return fallo(ec, "\"datos\" no es un objeto");
            return valorIgnorado(ec, true);
        default:
            return fallo(ec, QStringLiteral("registro %1: el registro no es un objeto").arg(m_hechos));
        }
    }

    bool on_array_end(std::size_t n, error_code& ec) {
        if (m_captura.activa()) {
            if (m_captura.cerrarLista(n)) terminarCaptura();
            return true;
        }
        if (m_saltar) return --m_saltar, true;
        if (m_sitio == Sitio::lista) {
            m_sitio = Sitio::cabecera;
            return true;
        }
        return fallo(ec, "estructura inesperada");
    }

    bool on_key_part(string_view s, std::size_t, error_code&) {
        if (m_captura.activa())
            m_captura.parte(s);
        else if (!m_saltar)
            m_texto.append(s.data(), s.size());
        return true;
    }

    bool on_key(string_view s, std::size_t, error_code&) {
        if (m_captura.activa()) return m_captura.clave(s), true;
        if (m_saltar) return true;
        // The text may come in pieces, "da" by on_key_part and "tos" here, so it is gathered in
        // m_texto before it is used.
        m_texto.append(s.data(), s.size());
        if (m_sitio == Sitio::cabecera) {
            m_clave = std::move(m_texto);
            m_sitio = Sitio::valorCabecera;
        } else if (m_sitio == Sitio::registro) {
            m_campo = std::move(m_texto);
            m_sitio = Sitio::valorRegistro;
        }
        m_texto.clear();
        return true;
    }

    bool on_string_part(string_view s, std::size_t, error_code&) {
        if (m_captura.activa())
            m_captura.parte(s);
        else if (!m_saltar)
            m_texto.append(s.data(), s.size());
        return true;
    }

    bool on_string(string_view s, std::size_t, error_code& ec) {
        if (m_captura.activa()) {
            if (m_captura.texto(s)) terminarCaptura();
            return true;
        }
        if (m_saltar) return true;
        m_texto.append(s.data(), s.size());
        bool ok = true;
        if (m_sitio == Sitio::valorCabecera) {
            m_captura.empezar({});
            m_captura.texto(m_texto);
            terminarCaptura();
        } else if (m_sitio == Sitio::valorRegistro) {
            if (m_campo == "id") {
                m_reg.id = aQ(m_texto);
                m_tieneId = true;
            } else if (m_campo == "tipo") {
                m_reg.tipo = tipoCompartido(m_texto);
                m_tieneTipo = true;
            } else if (m_campo == "datos" || m_campo == "mod") {
                ok = fallo(ec, m_campo == "mod" ? "\"mod\" no es un número" : "\"datos\" no es un objeto");
            }
            // A text in an unread field, or in `borrado` or `sucio`, is dropped and the record
            // goes on.
            m_sitio = Sitio::registro;
        } else {
            ok = fallo(ec, "estructura inesperada");
        }
        m_texto.clear();
        return ok;
    }

    bool on_number_part(string_view, error_code&) { return true; }
    bool on_int64(int64_t v, string_view, error_code& ec) {
        return escalar(
            ec, [&] { return m_captura.entero(v); }, double(v), v);
    }
    bool on_uint64(uint64_t v, string_view, error_code& ec) {
        // A value above the int64_t maximum, such as 9223372036854775808, would not fit m_reg.mod.
        // Past this check the int64_t(v) below may wrap, but only `mod` uses that argument.
        if (v > uint64_t(std::numeric_limits<int64_t>::max()) && !m_captura.activa() &&
            m_sitio == Sitio::valorRegistro && m_campo == "mod")
            return fallo(ec, "\"mod\" fuera de rango");
        return escalar(
            ec, [&] { return m_captura.natural(v); }, double(v), int64_t(v));
    }
    bool on_double(double v, string_view, error_code& ec) {
        // `mod` may be written as a real when enteroDeReal finds an integer for it. The
        // value_or(0) at the end never reaches `mod`, since a `mod` without an integer has already
        // failed.
        const std::optional<int64_t> entero = enteroDeReal(v);
        if (!entero && !m_captura.activa() && m_sitio == Sitio::valorRegistro && m_campo == "mod")
            return fallo(ec, "\"mod\" fuera de rango");
        // A number past the double range reads as an infinity, which no file can hold: it is kept
        // as null, as the writer would write it, rather than refusing the whole agenda.
        if (!numeroAdmisible(v) && m_captura.activa() && m_sitio == Sitio::valorRegistro) {
            ++ajustados;
            return escalar(
                ec, [&] { return m_captura.nulo(); }, 0, 0, true);
        }
        return escalar(
            ec, [&] { return m_captura.real(v); }, v, entero.value_or(0));
    }
    bool on_bool(bool v, error_code& ec) {
        // Tested before escalar, which moves m_sitio back to registro. A value of another type
        // leaves the flag as it was.
        if (!m_captura.activa() && !m_saltar && m_sitio == Sitio::valorRegistro) {
            if (m_campo == "borrado") m_reg.borrado = v;
            if (m_campo == "sucio") m_reg.sucio = v;
        }
        return escalar(
            ec, [&] { return m_captura.logico(v); }, 0, 0, true);
    }
    bool on_null(error_code& ec) {
        return escalar(
            ec, [&] { return m_captura.nulo(); }, 0, 0, true);
    }
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }

private:
    // A record goes from lista to registro, to valorRegistro and back for each field, and to lista
    // again at its close; `fin` follows the close of the top-level object.
    enum class Sitio { inicio, cabecera, valorCabecera, lista, registro, valorRegistro, fin };

    bool fallo(error_code& ec, const QString& porque) {
        // Keeps the first reason. Any error code stops the parser, so syntax is only a carrier:
        // leerAgenda prefers the text in `error`.
        if (error.isEmpty()) error = porque;
        ec = json::error::syntax;
        return false;
    }
    bool fallo(error_code& ec, const char* porque) { return fallo(ec, QString::fromUtf8(porque)); }

    void empezarCaptura(json::storage_ptr sp) { m_captura.empezar(std::move(sp)); }

    void terminarCaptura() {
        json::value v = m_captura.soltar();
        if (m_sitio == Sitio::valorCabecera) {
            res.cabecera[m_clave] = std::move(v);
            m_sitio = Sitio::cabecera;
        } else if (m_sitio == Sitio::valorRegistro) {
            // Move-constructed so the values stay in the arena (assignment would copy them into
            // the default heap, one allocation per key).
            std::destroy_at(&m_reg.datos);
            // get_object is valid here because the other types are refused for `datos` before a
            // capture starts. Nothing may return or throw between the two calls, as m_reg.datos
            // does not exist in that gap.
            std::construct_at(&m_reg.datos, std::move(v.get_object()));
            m_sitio = Sitio::registro;
        }
    }

    // A container value of a record field that the store does not read.
    bool valorIgnorado(error_code& ec, bool contenedor) {
        if (m_campo == "id" || m_campo == "tipo")
            return fallo(ec, QStringLiteral("\"%1\" no es texto").arg(aQ(m_campo)));
        if (m_campo == "mod") return fallo(ec, "\"mod\" no es un número");
        if (contenedor) {
            // Counts the container already opened as level 1: [[5]] goes 1, 2, 1, 0, and the next
            // key is then read as a field of the record.
            m_saltar = 1;
            m_sitio = Sitio::registro; // resumes once the skipped value closes
        }
        return true;
    }

    // Scalars: inside a captured value, at the header, or a record field.
    template <class F>
    bool escalar(error_code& ec, F&& empujar, double, int64_t entero, bool noNumero = false) {
        // empujar pushes the value in its own type onto the capture. `entero` serves only `mod`,
        // and noNumero marks the values that `mod` refuses, such as null.
        if (m_captura.activa()) {
            if (empujar()) terminarCaptura();
            return true;
        }
        if (m_saltar) return true;
        switch (m_sitio) {
        case Sitio::valorCabecera:
            m_captura.empezar({});
            empujar();
            terminarCaptura();
            return true;
        case Sitio::valorRegistro:
            if (m_campo == "mod") {
                if (noNumero) return fallo(ec, "\"mod\" no es un número");
                m_reg.mod = entero;
                m_tieneMod = true;
            } else if (m_campo == "id" || m_campo == "tipo") {
                return fallo(ec, QStringLiteral("\"%1\" no es texto").arg(aQ(m_campo)));
            } else if (m_campo == "datos") {
                return fallo(ec, "\"datos\" no es un objeto");
            }
            m_sitio = Sitio::registro;
            return true;
        case Sitio::inicio:
            return fallo(ec, "no es un objeto");
        default:
            return fallo(ec, QStringLiteral("registro %1: el registro no es un objeto").arg(m_hechos));
        }
    }

    // Runs at the record's closing brace. The flags tell a missing field from one holding its
    // default; `datos` has no flag, so a record without it is accepted.
    bool terminarRegistro(error_code& ec) {
        const auto n = m_hechos;
        if (!m_tieneId) return fallo(ec, QStringLiteral("registro %1: \"id\" no es texto").arg(n));
        if (!m_tieneTipo) return fallo(ec, QStringLiteral("registro %1: \"tipo\" no es texto").arg(n));
        if (!m_tieneMod) return fallo(ec, QStringLiteral("registro %1: \"mod\" no es un número").arg(n));
        // A record without a usable identifier (one from an older version, or typed into the
        // file) is left out: stored, it would be taken for the next new record and overwritten.
        if (idAdmisible(m_reg.id))
            res.registros.push_back(std::make_shared<const Registro>(std::move(m_reg)));
        else
            ++sinId;
        // Counts the records left out too, so the number in an error message is the place in the
        // list, starting at 0.
        ++m_hechos;
        m_reg = Registro();
        m_sitio = Sitio::lista;
        return true;
    }

    // The few kinds repeat in every record: one shared text per kind.
    QString tipoCompartido(const std::string& t) {
        for (const QString& k : m_tipos)
            if (k.size() == qsizetype(t.size()) && k == QLatin1String(t.data(), qsizetype(t.size())))
                return k;
        const QString q = aQ(t);
        // QString shares its buffer on copy, so a remembered kind costs no new text. The cap
        // bounds the linear search above: past 64 entries a new kind is still returned, just not
        // remembered.
        if (m_tipos.size() < 64) m_tipos.push_back(q);
        return q;
    }

    // make_shared_resource owns what it makes: a thin owner around the arena keeps a handle here.
    struct Envoltorio final : json::memory_resource {
        explicit Envoltorio(ArenaCarga* a) : arena(a) {}
        // Runs when the last storage_ptr is gone, whether held by the handler or by a value built
        // in the arena, so records returned by leerAgenda keep the arena alive after the parser is
        // destroyed.
        ~Envoltorio() override { delete arena; }
        void* do_allocate(std::size_t n, std::size_t al) override { return arena->allocate(n, al); }
        void do_deallocate(void* p, std::size_t n, std::size_t al) override { arena->deallocate(p, n, al); }
        bool do_is_equal(const json::memory_resource& o) const noexcept override { return this == &o; }
        ArenaCarga* arena;
    };
    ArenaCarga* m_arenaPropia;
    json::storage_ptr m_arena;
    Captura m_captura;
    Sitio m_sitio = Sitio::inicio;
    // Open containers of the value being skipped; 0 when there is none.
    int m_saltar = 0;
    std::string m_texto, m_clave, m_campo;
    Registro m_reg;
    bool m_tieneId = false, m_tieneTipo = false, m_tieneMod = false;
    size_t m_hechos = 0; // records of the list read so far
    std::vector<QString> m_tipos;
};

} // namespace

// `error` is written without a check and must not be null; `cabeceraLeida` may be.
std::optional<AgendaLeida> leerAgenda(const QString& ruta, QString* error, json::object* cabeceraLeida) {
    // Only a regular file is a candidate: opening a pipe would wait for ever, a folder cannot be
    // read, a device could be endless.
    const QFileInfo info(ruta);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("no es un fichero normal");
        return std::nullopt;
    }
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no se puede leer: ") + f.errorString();
        return std::nullopt;
    }
    json::parse_options opciones;
    opciones.max_depth = kProfundidadFichero;
    json::basic_parser<Manejador> p(opciones);
    QByteArray trozo(1 << 20, Qt::Uninitialized);
    error_code ec;
    for (;;) {
        const qint64 n = f.read(trozo.data(), trozo.size());
        if (n < 0) {
            *error = QStringLiteral("no se puede leer: ") + f.errorString();
            return std::nullopt;
        }
        // A read of 0 bytes is still passed on, with the first argument false, so that the parser
        // closes the document: a 2.5 MiB file takes three writes with text and a last empty one.
        p.write_some(n > 0, trozo.constData(), size_t(n), ec);
        if (ec || n == 0) break;
    }
    if (!ec && !p.done()) ec = json::error::incomplete;
    // Copied before the error check, so that a file refused by the parser still gives its header
    // values, and before `res` is moved out below.
    if (cabeceraLeida) *cabeceraLeida = p.handler().res.cabecera;
    if (ec) {
        *error = !p.handler().error.isEmpty()
                     ? p.handler().error
                     : QStringLiteral("no es JSON válido: ") + QString::fromStdString(ec.message());
        return std::nullopt;
    }
    // Must follow the last write: sealed earlier, the remaining records would be allocated piece
    // by piece on the heap.
    p.handler().sellar();
    if (p.handler().sinId > 0)
        qWarning().noquote() << "cargar:" << p.handler().sinId
                             << "registros sin identificador válido (vacío o de más de" << kLargoMaxId
                             << "caracteres) se dejan fuera";
    if (p.handler().ajustados > 0)
        qWarning().noquote() << "cargar:" << p.handler().ajustados
                             << "números no admisibles leídos como null";
    // Only a `registros` that is not an array lands among the header values; without this test it
    // would load as an agenda with no records.
    if (p.handler().res.cabecera.contains("registros")) {
        *error = QStringLiteral("\"registros\" tiene un tipo incorrecto");
        return std::nullopt;
    }
    return std::move(p.handler().res);
}
