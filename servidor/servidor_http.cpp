#include "servidor_http.h"

#include "compresion.h"
#include "registro_peticiones.h"
#include "reloj_servicio.h"
#include "servicio_agenda.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdio>
#include <functional>
#include <list>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using Reloj = std::chrono::steady_clock;

namespace {

// A request head longer than this is refused.
constexpr std::size_t kMaxCabecera = 32 << 10;
// The pieces a body is read in.
constexpr std::size_t kTrozo = 16 << 10;
// With the charset parameter, as the computers have always been sent.
const char* const kTipoJson = "application/json; charset=utf-8";
// Smaller replies are not worth compressing.
constexpr std::size_t kComprimirDesde = 1024;

bool igualSinMayusculas(std::string_view a, std::string_view b) {
    return beast::iequals(a, b);
}

// Errors of the request's own text (as opposed to a connection that closed or went silent): they
// get a 400 before the connection is closed.
bool esDelTexto(const beast::error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_target).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

} // namespace

// The connections open, and among them the ones not yet past the right key, oldest first, in all
// and per address. Only those can be put out to make room for a new one.
class Aforo {
public:
    struct Plaza {
        std::string ip;
        std::function<void()> cerrar; // asks the connection, on its own strand, to close
        bool dentro = false;
        bool probada = false;
        bool echada = false;
        std::list<Plaza*>::iterator enTodas;
        std::list<Plaza*>::iterator enSuIp;
    };

    Aforo(std::size_t maxTotal, std::size_t maxPorIp) : m_maxTotal(maxTotal), m_maxPorIp(maxPorIp) {}

    void limitar(std::size_t maxTotal) {
        std::lock_guard l(m_mutex);
        m_maxTotal = std::min(m_maxTotal, maxTotal);
    }

    // Takes `p` in, putting out the oldest connection without the key when the address or the
    // whole are full. False when there is no room (every place held by a connection with the key).
    bool entrar(Plaza& p) {
        std::vector<std::function<void()>> cerrar;
        {
            std::lock_guard l(m_mutex);
            if (const auto it = m_sinProbarPorIp.find(p.ip);
                it != m_sinProbarPorIp.end() && it->second.size() >= m_maxPorIp)
                cerrar.push_back(echar(*it->second.front()));
            if (m_total >= m_maxTotal) {
                if (m_sinProbar.empty()) return false;
                cerrar.push_back(echar(*m_sinProbar.front()));
            }
            ++m_total;
            p.dentro = true;
            p.enTodas = m_sinProbar.insert(m_sinProbar.end(), &p);
            auto& lista = m_sinProbarPorIp[p.ip];
            p.enSuIp = lista.insert(lista.end(), &p);
        }
        for (auto& f : cerrar)
            if (f) f();
        return true;
    }

    // `p` has sent the right key: it is not put out for another connection from now on.
    void probar(Plaza& p) {
        std::lock_guard l(m_mutex);
        if (!p.dentro || p.probada || p.echada) return;
        quitarDeLasListas(p);
        p.probada = true;
    }

    void salir(Plaza& p) {
        std::lock_guard l(m_mutex);
        if (!p.dentro || p.echada) return;
        if (!p.probada) quitarDeLasListas(p);
        p.dentro = false;
        --m_total;
    }

private:
    std::function<void()> echar(Plaza& p) {
        quitarDeLasListas(p);
        p.echada = true;
        --m_total;
        return p.cerrar;
    }
    void quitarDeLasListas(Plaza& p) {
        m_sinProbar.erase(p.enTodas);
        const auto it = m_sinProbarPorIp.find(p.ip);
        it->second.erase(p.enSuIp);
        if (it->second.empty()) m_sinProbarPorIp.erase(it);
    }

    std::mutex m_mutex;
    std::size_t m_maxTotal;
    std::size_t m_maxPorIp;
    std::size_t m_total = 0;
    std::list<Plaza*> m_sinProbar;
    std::unordered_map<std::string, std::list<Plaza*>> m_sinProbarPorIp;
};

struct ServidorHttp::Impl {
    Impl(ServicioAgenda& s, const LimitesConexion& l, SSL_CTX* tls, RegistroPeticiones* r)
        : servicio(s), lim(l), registro(r), aforo(l.maxConexiones, l.maxPorDireccion),
          pases(std::max<std::size_t>(1, l.hilos)), ioc(std::make_unique<asio::io_context>()),
          aceptador(std::make_unique<tcp::acceptor>(ioc->get_executor())) {
        if (tls) contexto = std::make_shared<asio::ssl::context>(tls);
    }

    awaitable<void> aceptar();
    void anotar(const RegistroPeticiones::Linea& l) {
        if (registro) registro->anotar(l);
    }

    ServicioAgenda& servicio;
    LimitesConexion lim;
    RegistroPeticiones* registro;
    Aforo aforo;
    // Replaced whole by `cambiarTls`; a connection takes its own reference when it is accepted
    // (OpenSSL keeps the context alive for as long as a connection made from it lives).
    std::shared_ptr<asio::ssl::context> contexto;
    std::mutex mutexContexto;
    std::shared_ptr<asio::ssl::context> contextoActual() {
        std::lock_guard bloqueo(mutexContexto);
        return contexto;
    }
    // Whole requests wait for the base here, off the threads that move bytes.
    asio::thread_pool pases;
    // Destroyed first (see the destructor): the connections it still holds leave `aforo`.
    std::unique_ptr<asio::io_context> ioc;
    std::unique_ptr<tcp::acceptor> aceptador;
    std::atomic<bool> parando{false};
};

namespace {

// A whole request's answer, compressed when the client takes gzip and it is worth it.
struct Terminada {
    Contestacion c;
    bool gzip = false;
};

// Runs on the pool: the base, and the compression of a large reply, never hold a thread that
// moves bytes.
awaitable<Terminada> terminarPase(std::shared_ptr<ServicioAgenda::Pase> pase, bool entero, bool gzip) {
    Terminada t{pase->terminar(entero)};
    pase.reset();
    std::string comprimido;
    if (gzip && t.c.estado == 200 && t.c.cuerpo.size() >= kComprimirDesde &&
        comprimirGzip(t.c.cuerpo, &comprimido)) {
        t.c.cuerpo = std::move(comprimido);
        t.gzip = true;
    }
    co_return t;
}

template <class Flujo> constexpr bool kEsTls = !std::is_same_v<Flujo, beast::tcp_stream>;

// One client's connection: its requests, one after another, from the accept to the close.
template <class Flujo> class Sesion : public std::enable_shared_from_this<Sesion<Flujo>> {
public:
    template <class... Args>
    Sesion(ServidorHttp::Impl& srv, std::string ip, Args&&... args)
        : m_srv(srv), m_lim(srv.lim), m_flujo(std::forward<Args>(args)...) {
        m_plaza.ip = std::move(ip);
    }
    ~Sesion() { m_srv.aforo.salir(m_plaza); }

    Aforo::Plaza& plaza() { return m_plaza; }
    asio::any_io_executor ejecutor() { return capa().get_executor(); }
    void prepararCierre() {
        m_plaza.cerrar = [w = this->weak_from_this(), ex = capa().get_executor()] {
            asio::post(ex, [w] {
                if (auto s = w.lock()) s->capa().close();
            });
        };
    }

    awaitable<void> correr();

private:
    beast::tcp_stream& capa() { return beast::get_lowest_layer(m_flujo); }

    using Respuesta = http::response<http::string_body>;
    Respuesta respuestaJson(http::status estado, unsigned version, std::string cuerpo) const {
        Respuesta r{estado, version};
        r.set(http::field::content_type, kTipoJson);
        // The computers read the service's clock from it, to stamp their changes right.
        r.set(http::field::date, fechaHttp(ahoraServicioMs()));
        r.body() = std::move(cuerpo);
        return r;
    }
    awaitable<bool> escribir(Respuesta& r, bool cabezaSola);
    awaitable<void> cerrarConCalma();
    awaitable<bool> tirarCuerpo(http::request_parser<http::buffer_body>& p, Reloj::time_point hasta);

    ServidorHttp::Impl& m_srv;
    const LimitesConexion& m_lim;
    Flujo m_flujo;
    beast::flat_buffer m_buf;
    Aforo::Plaza m_plaza;
};

// Writes `r`, each piece within the silence a reply may keep. False when the connection failed.
template <class Flujo> awaitable<bool> Sesion<Flujo>::escribir(Respuesta& r, bool cabezaSola) {
    r.prepare_payload();
    if (cabezaSola) {
        // The length a GET would have had, without the body itself.
        const auto largo = r.body().size();
        r.body().clear();
        r.content_length(largo);
    }
    beast::error_code ec;
    auto tok = asio::redirect_error(asio::use_awaitable, ec);
    http::serializer<false, http::string_body> sr{r};
    while (!sr.is_done()) {
        capa().expires_after(m_lim.silencio);
        co_await http::async_write_some(m_flujo, sr, tok);
        if (ec) co_return false;
    }
    co_return true;
}

// Closes after a reply whose request was not read to its end: the peer may still be sending,
// and closing at once would reset the connection before it read the reply. The sending side is
// shut and what still comes is read and dropped for as long as a head may take.
template <class Flujo> awaitable<void> Sesion<Flujo>::cerrarConCalma() {
    beast::error_code ec;
    auto tok = asio::redirect_error(asio::use_awaitable, ec);
    capa().expires_after(m_lim.cabecera);
    if constexpr (kEsTls<Flujo>) co_await m_flujo.async_shutdown(tok);
    ec = {};
    capa().socket().shutdown(tcp::socket::shutdown_send, ec);
    std::vector<char> basura(kTrozo);
    std::size_t tirado = 0;
    while (tirado <= m_lim.maxCuerpo + kMaxCabecera) {
        const std::size_t n = co_await capa().async_read_some(asio::buffer(basura), tok);
        if (ec) break;
        tirado += n;
    }
    capa().close();
}

// Reads the body of `p` to its end and drops it, until `hasta` at the latest. False when it did
// not arrive whole.
template <class Flujo>
awaitable<bool> Sesion<Flujo>::tirarCuerpo(http::request_parser<http::buffer_body>& p,
                                           Reloj::time_point hasta) {
    beast::error_code ec;
    auto tok = asio::redirect_error(asio::use_awaitable, ec);
    std::vector<char> basura(kTrozo);
    while (!p.is_done()) {
        capa().expires_at(std::min(hasta, Reloj::now() + m_lim.silencio));
        p.get().body().data = basura.data();
        p.get().body().size = basura.size();
        co_await http::async_read_some(m_flujo, m_buf, p, tok);
        if (ec == http::error::need_buffer) ec = {};
        if (ec) co_return false;
    }
    co_return true;
}

template <class Flujo> awaitable<void> Sesion<Flujo>::correr() {
    beast::error_code ec;
    auto tok = asio::redirect_error(asio::use_awaitable, ec);
    // A new connection has its head's deadline from the accept: the TLS handshake counts in it.
    auto inicio = Reloj::now();
    if constexpr (kEsTls<Flujo>) {
        capa().expires_at(inicio + m_lim.cabecera);
        co_await m_flujo.async_handshake(asio::ssl::stream_base::server, tok);
        if (ec) co_return;
    }
    for (bool primera = true;; primera = false) {
        if (!primera) {
            if (m_buf.size() == 0) {
                capa().expires_after(m_lim.reposo);
                const std::size_t n = co_await m_flujo.async_read_some(m_buf.prepare(kTrozo), tok);
                if (ec) co_return;
                m_buf.commit(n);
            }
            inicio = Reloj::now();
        }
        // Until the right key has been read, the request has no more time than a head.
        const auto plazoClave = inicio + m_lim.cabecera;
        RegistroPeticiones::Linea linea;
        linea.direccion = m_plaza.ip;
        const auto anotar = [&](int estado) {
            linea.estado = estado;
            linea.ahoraMs = ahoraServicioMs();
            linea.milisegundos =
                std::chrono::duration_cast<std::chrono::milliseconds>(Reloj::now() - inicio).count();
            m_srv.anotar(linea);
        };

        http::request_parser<http::buffer_body> p;
        p.header_limit(kMaxCabecera);
        p.body_limit(boost::none); // the service counts, on the wire and inflated
        capa().expires_at(plazoClave);
        co_await http::async_read_header(m_flujo, m_buf, p, tok);
        if (ec) {
            if (!esDelTexto(ec) && ec != http::error::header_limit) co_return;
            Respuesta r =
                respuestaJson(http::status::bad_request, 11, ServicioAgenda::errorJson("Petición no válida"));
            r.keep_alive(false);
            const bool escrita = co_await escribir(r, false);
            anotar(400);
            if (escrita) co_await cerrarConCalma();
            co_return;
        }
        auto& req = p.get();
        const std::string_view destino = req.target();
        const std::string_view ruta = destino.substr(0, destino.find('?'));
        const auto largo = p.content_length();
        const bool conCuerpo = p.chunked() || (largo && *largo > 0);
        const bool cabezaSola = req.method() == http::verb::head;

        if (ruta != ServidorHttp::kRuta || req.method() != http::verb::post) {
            const bool aqui = ruta == ServidorHttp::kRuta;
            Respuesta r = respuestaJson(
                aqui ? http::status::method_not_allowed : http::status::not_found, req.version(),
                ServicioAgenda::errorJson(aqui ? "Método no permitido" : "No encontrado"));
            if (aqui) r.set(http::field::allow, "POST");
            // A body of a request that is not the service's is not read.
            const bool seguir = req.keep_alive() && !conCuerpo;
            r.keep_alive(seguir);
            const bool escrita = co_await escribir(r, cabezaSola);
            anotar(aqui ? 405 : 404);
            if (!escrita) co_return;
            if (seguir) continue;
            co_await cerrarConCalma();
            co_return;
        }

        const bool espera100 = igualSinMayusculas(req[http::field::expect], "100-continue");
        if (largo && *largo > m_lim.maxCuerpo) {
            // Clients send the whole body before they read the reply: a body not much larger than
            // the limit is read and dropped first, so that they see the 413. Reading it costs
            // neither memory nor a thread, and its time is bounded as a body's is.
            if (!espera100 && *largo / 4 <= m_lim.maxCuerpo) {
                const auto hasta =
                    inicio + m_lim.cabecera +
                    std::chrono::milliseconds(*largo * 1000 / std::max<std::size_t>(1, m_lim.ritmoMinimo));
                if (!co_await tirarCuerpo(p, hasta)) co_return;
            }
            Respuesta r = respuestaJson(http::status::payload_too_large, req.version(),
                                        ServicioAgenda::errorJson("Petición demasiado grande"));
            r.keep_alive(false);
            const bool escrita = co_await escribir(r, false);
            anotar(413);
            if (escrita) co_await cerrarConCalma();
            co_return;
        }
        if (espera100 && conCuerpo) {
            http::response<http::empty_body> sigue{http::status::continue_, req.version()};
            capa().expires_after(m_lim.silencio);
            co_await http::async_write(m_flujo, sigue, tok);
            if (ec) co_return;
        }

        // The body may take its time on a slow line, but not less than a minimum pace.
        const std::size_t cuerpo = largo ? std::size_t(*largo) : m_lim.maxCuerpo;
        const auto plazoCuerpo =
            inicio + m_lim.cabecera +
            std::chrono::milliseconds(cuerpo * 1000 / std::max<std::size_t>(1, m_lim.ritmoMinimo));
        std::shared_ptr<ServicioAgenda::Pase> pase =
            m_srv.servicio.empezar(req[http::field::content_encoding], m_lim.maxCuerpo);
        std::vector<char> trozo(kTrozo);
        bool entero = true;
        bool probada = m_plaza.probada;
        while (!p.is_done()) {
            const auto plazo = pase->claveAceptada() ? plazoCuerpo : std::min(plazoClave, plazoCuerpo);
            capa().expires_at(std::min(plazo, Reloj::now() + m_lim.silencio));
            req.body().data = trozo.data();
            req.body().size = trozo.size();
            co_await http::async_read_some(m_flujo, m_buf, p, tok);
            if (ec == http::error::need_buffer) ec = {};
            const std::size_t n = trozo.size() - req.body().size;
            if (n > 0 && !pase->escribir(std::string_view(trozo.data(), n))) {
                entero = false;
                break;
            }
            if (!probada && pase->claveAceptada()) {
                probada = true;
                m_srv.aforo.probar(m_plaza);
            }
            if (ec) {
                // Silent past its deadline, or gone: there is nobody to answer.
                if (!esDelTexto(ec)) co_return;
                entero = false;
                break;
            }
        }
        trozo = {};

        // The base may make the request wait for others: on a thread of its own. (The coroutine
        // is made in a statement of its own: GCC 12 destroys some temporaries of a co_await
        // expression twice.)
        awaitable<Terminada> tarea =
            terminarPase(std::move(pase), entero, aceptaGzip(req[http::field::accept_encoding]));
        Terminada t = co_await asio::co_spawn(m_srv.pases, std::move(tarea), asio::use_awaitable);
        Contestacion& c = t.c;
        linea.dispositivo = c.dispositivo;
        linea.recibidos = c.recibidos;
        linea.enviados = c.enviados;

        Respuesta r = respuestaJson(http::status(c.estado), req.version(), {});
        if (t.gzip) r.set(http::field::content_encoding, "gzip");
        r.set(http::field::vary, "Accept-Encoding");
        r.body() = std::move(c.cuerpo);
        const bool seguir = req.keep_alive() && entero && !c.cerrar;
        r.keep_alive(seguir);
        if (c.estado != 200)
            std::fprintf(stderr, "agenda_servidor: %d para %s\n", c.estado, m_plaza.ip.c_str());
        const bool escrita = co_await escribir(r, false);
        anotar(c.estado);
        if (!escrita) co_return;
        if (seguir) continue;
        co_await cerrarConCalma();
        co_return;
    }
}

void informarExcepcion(std::exception_ptr e) {
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        std::fprintf(stderr, "agenda_servidor: excepción: %s\n", x.what());
    } catch (...) {
        std::fprintf(stderr, "agenda_servidor: excepción desconocida\n");
    }
}

} // namespace

awaitable<void> ServidorHttp::Impl::aceptar() {
    beast::error_code ec;
    auto tok = asio::redirect_error(asio::use_awaitable, ec);
    asio::steady_timer pausa(aceptador->get_executor());
    while (!parando) {
        // Each connection's steps run one at a time, on any of the threads.
        const auto hebra = asio::make_strand(*ioc);
        tcp::socket s = co_await aceptador->async_accept(hebra, tok);
        if (ec) {
            if (parando || ec == asio::error::operation_aborted) co_return;
            // Out of file descriptors, most likely: the connections open close on their deadlines.
            pausa.expires_after(std::chrono::milliseconds(50));
            co_await pausa.async_wait(tok);
            continue;
        }
        s.set_option(tcp::no_delay(true), ec);
        const auto remoto = s.remote_endpoint(ec);
        if (ec) continue;
        std::string ip = remoto.address().to_string();
        if (const auto ctx = contextoActual()) {
            using Tls = beast::ssl_stream<beast::tcp_stream>;
            auto sesion = std::make_shared<Sesion<Tls>>(*this, std::move(ip), std::move(s), *ctx);
            sesion->prepararCierre();
            if (!aforo.entrar(sesion->plaza())) continue;
            asio::co_spawn(
                sesion->ejecutor(), [sesion]() { return sesion->correr(); }, informarExcepcion);
        } else {
            auto sesion = std::make_shared<Sesion<beast::tcp_stream>>(*this, std::move(ip), std::move(s));
            sesion->prepararCierre();
            if (!aforo.entrar(sesion->plaza())) continue;
            asio::co_spawn(
                sesion->ejecutor(), [sesion]() { return sesion->correr(); }, informarExcepcion);
        }
    }
}

ServidorHttp::ServidorHttp(ServicioAgenda& servicio, const LimitesConexion& limites, SSL_CTX* tls,
                           RegistroPeticiones* registro)
    : d(std::make_unique<Impl>(servicio, limites, tls, registro)) {}

ServidorHttp::~ServidorHttp() {
    parar();
    d->pases.join();
    // The connections still held (their frames, queued in the context) go before what they use.
    d->aceptador.reset();
    d->ioc.reset();
}

int ServidorHttp::escuchar(const std::string& direccion, int puerto, std::string* error) {
    // Every connection is a file descriptor: the process takes all the system lets it, and the
    // connections stop short of it (the base, the log and the listener need some), so that a new
    // one finds room by putting out one without the key rather than failing to be accepted.
    rlimit nofile{};
    if (::getrlimit(RLIMIT_NOFILE, &nofile) == 0) {
        if (nofile.rlim_cur < nofile.rlim_max) {
            rlimit mas = nofile;
            mas.rlim_cur = nofile.rlim_max;
            if (::setrlimit(RLIMIT_NOFILE, &mas) == 0) nofile = mas;
        }
        if (nofile.rlim_cur != RLIM_INFINITY)
            d->aforo.limitar(std::size_t(std::max<rlim_t>(nofile.rlim_cur, 128) - 64));
    }
    beast::error_code ec;
    const auto ip = asio::ip::make_address(direccion, ec);
    if (ec) {
        *error = ec.message();
        return 0;
    }
    const tcp::endpoint punto(ip, static_cast<unsigned short>(puerto));
    auto& a = *d->aceptador;
    if (!a.open(punto.protocol(), ec) && !a.set_option(asio::socket_base::reuse_address(true), ec) &&
        !a.bind(punto, ec) && !a.listen(d->lim.colaEscucha, ec)) {
        const int elegido = a.local_endpoint(ec).port();
        if (!ec) return elegido;
    }
    *error = ec.message();
    a.close(ec);
    return 0;
}

void ServidorHttp::correr() {
    asio::co_spawn(d->aceptador->get_executor(), d->aceptar(), informarExcepcion);
    std::vector<std::thread> hilos;
    for (std::size_t k = 1; k < std::max<std::size_t>(1, d->lim.hilosRed); ++k)
        hilos.emplace_back([this] { d->ioc->run(); });
    d->ioc->run();
    for (auto& h : hilos)
        h.join();
    // No pass is left using the base when this returns.
    d->pases.join();
}

void ServidorHttp::parar() {
    d->parando = true;
    d->ioc->stop();
}

void ServidorHttp::cambiarTls(SSL_CTX* tls) {
    if (!tls) return;
    auto nuevo = std::make_shared<asio::ssl::context>(tls);
    std::lock_guard bloqueo(d->mutexContexto);
    if (!d->contexto) return; // plain HTTP stays plain: `nuevo` frees `tls`
    d->contexto = std::move(nuevo);
}
