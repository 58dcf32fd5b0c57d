#include "conexiones.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Reloj = std::chrono::steady_clock;

// A request head longer than this is refused (the library's own limit per line is 8 KiB).
constexpr std::size_t kMaxCabecera = 32 << 10;
// How much of the body the waiting thread collects before a worker takes the request: the key
// is the body's first member, so a worker never waits for it.
constexpr std::size_t kPrefijoCuerpo = 4 << 10;

std::atomic<std::size_t> g_abiertas{0};

void textoDireccion(const sockaddr_storage& a, std::string* ip, int* puerto) {
    char host[NI_MAXHOST] = "";
    char serv[NI_MAXSERV] = "";
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        *ip = host;
        *puerto = std::atoi(serv);
    }
}

bool igualSinMayusculas(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// What the waiting thread needs of a head: its length, the body's declared length (-1 when
// there is none) and whether the body is chunked.
struct Cabecera {
    std::size_t largo = 0;
    long long longitud = -1;
    bool troceado = false;
    bool espera100 = false; // the client waits for "100 Continue" before sending its body
    bool valida = true;
};

Cabecera leerCabecera(std::string_view t) {
    Cabecera c;
    const auto fin = t.find("\r\n\r\n");
    c.largo = fin + 4;
    std::string_view resto = t.substr(0, fin);
    const auto primera = resto.find("\r\n");
    resto = primera == std::string_view::npos ? std::string_view() : resto.substr(primera + 2);
    while (!resto.empty()) {
        const auto salto = resto.find("\r\n");
        const std::string_view linea = resto.substr(0, salto);
        resto = salto == std::string_view::npos ? std::string_view() : resto.substr(salto + 2);
        const auto dos = linea.find(':');
        if (dos == std::string_view::npos) continue;
        std::string_view valor = linea.substr(dos + 1);
        while (!valor.empty() && (valor.front() == ' ' || valor.front() == '\t'))
            valor.remove_prefix(1);
        while (!valor.empty() && (valor.back() == ' ' || valor.back() == '\t'))
            valor.remove_suffix(1);
        const std::string_view nombre = linea.substr(0, dos);
        if (igualSinMayusculas(nombre, "Content-Length")) {
            long long n = 0;
            if (valor.empty() || valor.size() > 18 ||
                !std::all_of(valor.begin(), valor.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
                c.valida = false;
                continue;
            }
            for (char ch : valor)
                n = n * 10 + (ch - '0');
            c.longitud = n;
        } else if (igualSinMayusculas(nombre, "Transfer-Encoding")) {
            c.troceado = true;
        } else if (igualSinMayusculas(nombre, "Expect")) {
            c.espera100 = true;
        }
    }
    return c;
}

} // namespace

struct ServidorConexiones::Conexion {
    int fd = -1;
    SSL* ssl = nullptr;
    bool saludado = false;            // the TLS handshake is over (always, in plain HTTP)
    bool quiereEscribir = false;      // TLS needs the socket writable to go on reading
    bool escrituraQuiereLeer = false; // TLS needs the socket readable to go on writing
    std::string buf;                  // bytes read and not yet taken by the request parser
    std::size_t pos = 0;
    Reloj::time_point plazo;
    bool empezada = false;     // the current request's first byte has arrived
    long long longitud = -1;   // the body's declared length, once the head is in
    bool cerrar = false;       // asked by the handler: close after the reply
    bool claveVista = false;   // the handler has read the right key in the current request
    bool descartando = false;  // replied and closing: what still arrives is read and dropped
    std::string porEnviar;     // a reply the waiting thread sends itself
    std::size_t porTragar = 0; // body bytes to read and drop before sending it
    std::size_t descartado = 0;
    std::string ipRemota, ipLocal;
    int puertoRemoto = 0, puertoLocal = 0;

    Conexion() { ++g_abiertas; }
    ~Conexion() {
        if (ssl) SSL_free(ssl);
        if (fd >= 0) ::close(fd);
        --g_abiertas;
    }
    std::size_t pendientes() const { return buf.size() - pos; }
    std::string_view sinLeer() const { return std::string_view(buf).substr(pos); }

    // Reads what the socket has, without waiting: >0 bytes, 0 nothing yet, -1 closed or failed.
    ssize_t leer(char* p, std::size_t n) {
        quiereEscribir = false;
        if (!ssl) {
            const ssize_t r = ::recv(fd, p, n, 0);
            if (r > 0) return r;
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
            return -1;
        }
        ERR_clear_error();
        const int r = SSL_read(ssl, p, int(std::min<std::size_t>(n, 1 << 30)));
        if (r > 0) return r;
        const int e = SSL_get_error(ssl, r);
        if (e == SSL_ERROR_WANT_READ) return 0;
        if (e == SSL_ERROR_WANT_WRITE) {
            quiereEscribir = true;
            return 0;
        }
        return -1;
    }
    // Writes what the socket takes, without waiting: bytes written, 0 none yet, -1 failed.
    ssize_t escribir(const char* p, std::size_t n) {
        escrituraQuiereLeer = false;
        if (!ssl) {
            const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
            if (r >= 0) return r;
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
        }
        ERR_clear_error();
        const int r = SSL_write(ssl, p, int(std::min<std::size_t>(n, 1 << 30)));
        if (r > 0) return r;
        const int e = SSL_get_error(ssl, r);
        if (e == SSL_ERROR_WANT_WRITE) return 0;
        if (e == SSL_ERROR_WANT_READ) {
            escrituraQuiereLeer = true;
            return 0;
        }
        return -1;
    }
    // Waits until the socket can go on (reading or, for TLS, writing), at most until `hasta`.
    bool esperar(bool escribiendo, Reloj::time_point hasta) const {
        for (;;) {
            const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(hasta - Reloj::now());
            if (falta.count() <= 0) return false;
            pollfd p{fd, short(escribiendo ? POLLOUT : POLLIN), 0};
            const int r = ::poll(&p, 1, int(std::min<long long>(falta.count(), 1000)));
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
    }
    // Replied with the connection closing: the peer may still be sending its body, and closing at
    // once would reset the connection before the reply is read. The write side is shut and the
    // rest is read and dropped for a little while.
    void cerrarEscritura(Reloj::time_point hasta) {
        if (ssl && saludado) {
            ERR_clear_error();
            SSL_shutdown(ssl);
        }
        ::shutdown(fd, SHUT_WR);
        quiereEscribir = false;
        descartando = true;
        plazo = hasta;
    }
};

namespace {

thread_local ServidorConexiones::Conexion* tl_actual = nullptr;

// The library's view of a connection taken by a worker: first what the waiting thread already
// read, then the socket, never waiting past the request's deadline.
class Flujo : public httplib::Stream {
public:
    // Until the handler has read the right key, the request has `plazoClave`; then `plazoCuerpo`.
    Flujo(ServidorConexiones::Conexion& c, const LimitesConexion& lim, Reloj::time_point plazoClave,
          Reloj::time_point plazoCuerpo)
        : m_c(c), m_lim(lim), m_plazoClave(plazoClave), m_plazoCuerpo(plazoCuerpo) {}

    bool fallo() const { return m_fallo; }

    bool is_readable() const override {
        if (m_c.pendientes() > 0 || (m_c.ssl && SSL_pending(m_c.ssl) > 0)) return true;
        return m_c.esperar(m_c.quiereEscribir, hasta());
    }
    bool is_writable() const override { return m_c.esperar(true, Reloj::now() + m_lim.silencio); }

    ssize_t read(char* ptr, size_t size) override {
        while (m_c.pendientes() == 0) {
            m_c.buf.clear();
            m_c.pos = 0;
            char tmp[65536];
            const ssize_t n = m_c.leer(tmp, sizeof tmp);
            if (n > 0) {
                m_c.buf.assign(tmp, std::size_t(n));
                break;
            }
            if (n < 0) return fallar();
            if (!m_c.esperar(m_c.quiereEscribir, hasta())) return fallar();
        }
        const std::size_t n = std::min(size, m_c.pendientes());
        std::memcpy(ptr, m_c.buf.data() + m_c.pos, n);
        m_c.pos += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        std::size_t hecho = 0;
        while (hecho < size) {
            const ssize_t n = m_c.escribir(ptr + hecho, size - hecho);
            if (n < 0) return fallar();
            if (n > 0) {
                hecho += std::size_t(n);
                continue;
            }
            if (!m_c.esperar(!m_c.escrituraQuiereLeer, Reloj::now() + m_lim.silencio)) return fallar();
        }
        return ssize_t(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = m_c.ipRemota;
        port = m_c.puertoRemoto;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = m_c.ipLocal;
        port = m_c.puertoLocal;
    }
    socket_t socket() const override { return m_c.fd; }

private:
    Reloj::time_point hasta() const {
        const auto plazo = m_c.claveVista ? m_plazoCuerpo : std::min(m_plazoClave, m_plazoCuerpo);
        return std::min(plazo, Reloj::now() + m_lim.silencio);
    }
    ssize_t fallar() {
        m_fallo = true;
        return -1;
    }

    ServidorConexiones::Conexion& m_c;
    const LimitesConexion& m_lim;
    Reloj::time_point m_plazoClave;
    Reloj::time_point m_plazoCuerpo;
    bool m_fallo = false;
};

} // namespace

// The library hands every accepted socket to its task queue; this one passes it straight on to
// the waiting thread, and so the accepting thread never blocks on a client.
class ServidorConexiones::Cola : public httplib::TaskQueue {
public:
    explicit Cola(ServidorConexiones& s) : m_s(s) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { m_s.parar(); }

private:
    ServidorConexiones& m_s;
};

ServidorConexiones::ServidorConexiones(const LimitesConexion& limites, SSL_CTX* tls)
    : m_lim(limites), m_tls(tls) {
    if (::pipe2(m_aviso, O_NONBLOCK | O_CLOEXEC) != 0) m_aviso[0] = m_aviso[1] = -1;
    set_payload_max_length(m_lim.maxCuerpo);
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(m_lim.reposo).count());
    new_task_queue = [this] {
        arrancar();
        return new Cola(*this);
    };
}

ServidorConexiones::~ServidorConexiones() {
    parar();
    for (int fd : m_aviso)
        if (fd >= 0) ::close(fd);
    if (m_tls) SSL_CTX_free(m_tls);
}

void ServidorConexiones::cerrarTrasResponder() {
    if (tl_actual) tl_actual->cerrar = true;
}

void ServidorConexiones::claveAceptada() {
    if (tl_actual) tl_actual->claveVista = true;
}

void ServidorConexiones::arrancar() {
    std::lock_guard l(m_mutex);
    if (m_arrancado) return;
    m_arrancado = true;
    m_parando = false;
    m_espera = std::thread([this] { bucleEspera(); });
    for (std::size_t k = 0; k < std::max<std::size_t>(1, m_lim.hilos); ++k)
        m_trabajadores.emplace_back([this] { bucleTrabajo(); });
}

void ServidorConexiones::parar() {
    {
        std::lock_guard l(m_mutex);
        if (!m_arrancado) return;
        m_parando = true;
    }
    despertar();
    m_hayTrabajo.notify_all();
    if (m_espera.joinable()) m_espera.join();
    for (auto& t : m_trabajadores)
        t.join();
    m_trabajadores.clear();
    std::lock_guard l(m_mutex);
    m_entrantes.clear();
    m_listas.clear();
    m_arrancado = false;
}

void ServidorConexiones::despertar() {
    if (m_aviso[1] >= 0) {
        const char x = 0;
        [[maybe_unused]] const ssize_t r = ::write(m_aviso[1], &x, 1);
    }
}

bool ServidorConexiones::process_and_close_socket(socket_t sock) {
    auto c = std::make_unique<Conexion>();
    c->fd = sock;
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    const int uno = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
    sockaddr_storage a{};
    socklen_t la = sizeof a;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&a), &la) == 0)
        textoDireccion(a, &c->ipRemota, &c->puertoRemoto);
    la = sizeof a;
    if (::getsockname(sock, reinterpret_cast<sockaddr*>(&a), &la) == 0)
        textoDireccion(a, &c->ipLocal, &c->puertoLocal);
    if (m_tls) {
        c->ssl = SSL_new(m_tls);
        if (!c->ssl || SSL_set_fd(c->ssl, sock) != 1) return false;
        SSL_set_accept_state(c->ssl);
    } else {
        c->saludado = true;
    }
    // A new connection has its head's deadline from now: the TLS handshake counts in it.
    c->empezada = true;
    c->plazo = Reloj::now() + m_lim.cabecera;
    {
        std::lock_guard l(m_mutex);
        if (m_parando || g_abiertas > m_lim.maxConexiones) return false;
        m_entrantes.push_back(std::move(c));
    }
    despertar();
    return true;
}

void ServidorConexiones::devolver(std::unique_ptr<Conexion> c) {
    {
        std::lock_guard l(m_mutex);
        if (m_parando) return;
        m_entrantes.push_back(std::move(c));
    }
    despertar();
}

namespace {

enum class Paso { Seguir, Cerrar, Lista };

} // namespace

void ServidorConexiones::bucleEspera() {
    std::vector<std::unique_ptr<Conexion>> cs;
    std::vector<pollfd> pfd;
    std::vector<char> revisar; // returned with bytes already read: look at them without waiting

    const auto respuestaDirecta = [](int estado, const char* texto) {
        const std::string cuerpo = std::string("{\"ok\":false,\"error\":\"") + texto + "\"}";
        return "HTTP/1.1 " + std::to_string(estado) +
               (estado == 413 ? " Payload Too Large" : " Bad Request") +
               "\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
               std::to_string(cuerpo.size()) + "\r\n\r\n" + cuerpo;
    };

    std::function<Paso(Conexion&)> avanzar = [&](Conexion& c) -> Paso {
        const auto ahora = Reloj::now();
        char tmp[16384];
        while (c.porTragar > 0) {
            const ssize_t n = c.leer(tmp, std::min(sizeof tmp, c.porTragar));
            if (n < 0) return Paso::Cerrar;
            if (n == 0) return Paso::Seguir;
            c.porTragar -= std::size_t(n);
        }
        if (c.descartando) {
            while (!c.porEnviar.empty()) {
                const ssize_t n = c.escribir(c.porEnviar.data(), c.porEnviar.size());
                if (n < 0) return Paso::Cerrar;
                if (n == 0) return Paso::Seguir;
                c.porEnviar.erase(0, std::size_t(n));
                if (c.porEnviar.empty()) c.cerrarEscritura(c.plazo);
            }
            for (;;) {
                const ssize_t n = ::recv(c.fd, tmp, sizeof tmp, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    return Paso::Cerrar;
                if (n < 0) return Paso::Seguir;
                c.descartado += std::size_t(n);
                if (c.descartado > m_lim.maxCuerpo + kMaxCabecera) return Paso::Cerrar;
            }
        }
        if (!c.saludado) {
            ERR_clear_error();
            const int r = SSL_accept(c.ssl);
            if (r != 1) {
                const int e = SSL_get_error(c.ssl, r);
                if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                    c.quiereEscribir = e == SSL_ERROR_WANT_WRITE;
                    return Paso::Seguir;
                }
                return Paso::Cerrar;
            }
            c.saludado = true;
        }
        while (c.pendientes() < kMaxCabecera + kPrefijoCuerpo) {
            const ssize_t n = c.leer(tmp, sizeof tmp);
            if (n < 0) return Paso::Cerrar;
            if (n == 0) break;
            if (c.pos > 0) {
                c.buf.erase(0, c.pos);
                c.pos = 0;
            }
            c.buf.append(tmp, std::size_t(n));
        }
        if (c.pendientes() == 0) return Paso::Seguir;
        if (!c.empezada) {
            c.empezada = true;
            c.plazo = ahora + m_lim.cabecera;
        }
        const std::string_view t = c.sinLeer();
        if (t.find("\r\n\r\n") == std::string_view::npos) {
            if (t.size() > kMaxCabecera) {
                c.porEnviar = respuestaDirecta(400, "Petición no válida");
                c.descartando = true;
                return Paso::Seguir;
            }
            return Paso::Seguir;
        }
        const Cabecera cab = leerCabecera(t);
        if (!cab.valida) {
            c.porEnviar = respuestaDirecta(400, "Petición no válida");
            c.descartando = true;
            return Paso::Seguir;
        }
        if (cab.longitud > 0 && std::size_t(cab.longitud) > m_lim.maxCuerpo) {
            // Clients send the whole body before they read the reply: a body not much larger than
            // the limit is read and dropped first, so that they see the 413. Reading costs neither
            // memory nor a worker, and its time is bounded as a body's is.
            c.porEnviar = respuestaDirecta(413, "Petición demasiado grande");
            c.descartando = true;
            const std::size_t cuerpo = std::size_t(cab.longitud);
            if (cuerpo / 4 <= m_lim.maxCuerpo) {
                c.porTragar = cuerpo - std::min(cuerpo, t.size() - cab.largo);
                c.plazo =
                    ahora + m_lim.cabecera + std::chrono::milliseconds(cuerpo * 1000 / m_lim.ritmoMinimo);
            } else {
                c.plazo = ahora + m_lim.cabecera;
            }
            c.buf.clear();
            c.pos = 0;
            return avanzar(c);
        }
        c.longitud = cab.troceado ? -1 : std::max<long long>(cab.longitud, 0);
        const std::size_t prefijo = cab.longitud > 0 && !cab.espera100
                                        ? std::min<std::size_t>(std::size_t(cab.longitud), kPrefijoCuerpo)
                                        : 0;
        if (cab.troceado && !cab.espera100) {
            // Chunked: the start of the body too, unless the whole of it is already in.
            const std::string_view cuerpo = t.substr(cab.largo);
            const bool entero = cuerpo.size() >= 5 && cuerpo.substr(cuerpo.size() - 5) == "0\r\n\r\n";
            return entero || cuerpo.size() >= kPrefijoCuerpo ? Paso::Lista : Paso::Seguir;
        }
        return t.size() >= cab.largo + prefijo ? Paso::Lista : Paso::Seguir;
    };

    for (;;) {
        {
            std::lock_guard l(m_mutex);
            if (m_parando) break;
            for (auto& c : m_entrantes) {
                revisar.resize(cs.size() + 1, 0);
                revisar[cs.size()] = c->pendientes() > 0 || (c->ssl && SSL_pending(c->ssl) > 0);
                cs.push_back(std::move(c));
            }
            m_entrantes.clear();
        }
        revisar.resize(cs.size(), 0);
        auto ahora = Reloj::now();
        auto proximo = ahora + std::chrono::seconds(1);
        bool alguno = false;
        pfd.assign(1, pollfd{m_aviso[0], POLLIN, 0});
        for (std::size_t k = 0; k < cs.size(); ++k) {
            const Conexion& c = *cs[k];
            const bool escribir = c.quiereEscribir || (!c.porEnviar.empty() && c.porTragar == 0);
            pfd.push_back(pollfd{c.fd, short(escribir ? POLLOUT : POLLIN), 0});
            proximo = std::min(proximo, c.plazo);
            alguno = alguno || revisar[k];
        }
        const auto espera = std::chrono::duration_cast<std::chrono::milliseconds>(proximo - ahora).count();
        const int r =
            ::poll(pfd.data(), pfd.size(), alguno ? 0 : int(std::clamp<long long>(espera, 0, 1000)));
        if (r < 0 && errno != EINTR) continue;
        if (pfd[0].revents) {
            char basura[256];
            while (::read(m_aviso[0], basura, sizeof basura) > 0) {
            }
        }
        ahora = Reloj::now();
        std::vector<std::unique_ptr<Conexion>> listas;
        std::size_t quedan = 0;
        for (std::size_t k = 0; k < cs.size(); ++k) {
            Paso p = Paso::Seguir;
            if (pfd[k + 1].revents || revisar[k]) p = avanzar(*cs[k]);
            if (p == Paso::Seguir && ahora >= cs[k]->plazo) p = Paso::Cerrar;
            if (p == Paso::Lista)
                listas.push_back(std::move(cs[k]));
            else if (p == Paso::Seguir)
                cs[quedan++] = std::move(cs[k]);
            else
                cs[k].reset();
        }
        cs.resize(quedan);
        revisar.assign(cs.size(), 0);
        if (!listas.empty()) {
            {
                std::lock_guard l(m_mutex);
                for (auto& c : listas)
                    m_listas.push_back(std::move(c));
            }
            m_hayTrabajo.notify_all();
        }
    }
}

void ServidorConexiones::bucleTrabajo() {
    for (;;) {
        std::unique_ptr<Conexion> c;
        {
            std::unique_lock l(m_mutex);
            m_hayTrabajo.wait(l, [&] { return m_parando || !m_listas.empty(); });
            if (m_parando) return;
            c = std::move(m_listas.front());
            m_listas.pop_front();
        }
        atender(std::move(c));
    }
}

void ServidorConexiones::atender(std::unique_ptr<Conexion> c) {
    // The body may take its time on a slow line, but not less than a minimum pace.
    const std::size_t cuerpo = c->longitud < 0 ? m_lim.maxCuerpo : std::size_t(c->longitud);
    // Without the right key (a compressed body can put it off), the request has no more time
    // than a head.
    const auto ahora = Reloj::now();
    const auto plazo = ahora + m_lim.cabecera +
                       std::chrono::milliseconds(cuerpo * 1000 / std::max<std::size_t>(1, m_lim.ritmoMinimo));
    Flujo flujo(*c, m_lim, ahora + m_lim.cabecera, plazo);
    c->cerrar = false;
    c->claveVista = false;
    bool cerrada = false;
    tl_actual = c.get();
    const bool ok = process_request(flujo, false, cerrada, [](httplib::Request& req) {
        // The body is inflated by the handler, within its limit, not by the library.
        const std::string cod = req.get_header_value("Content-Encoding");
        req.headers.erase("Content-Encoding");
        req.headers.erase(kCodificacion);
        if (!cod.empty()) req.headers.emplace(kCodificacion, cod);
    });
    tl_actual = nullptr;
    if (!ok || flujo.fallo()) return; // closed
    if (c->cerrar) {
        c->cerrarEscritura(Reloj::now() + m_lim.cabecera);
        devolver(std::move(c));
        return;
    }
    if (cerrada) return;
    c->empezada = c->pendientes() > 0;
    c->plazo = Reloj::now() + (c->empezada ? m_lim.cabecera : m_lim.reposo);
    c->longitud = -1;
    devolver(std::move(c));
}
