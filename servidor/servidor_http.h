#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

class RegistroPeticiones;
class ServicioAgenda;
typedef struct ssl_ctx_st SSL_CTX;

// How long and how much a connection may take before the service gives up on it, and how many
// it keeps open.
struct LimitesConexion {
    // From a request's first byte (a new connection's accept, the TLS handshake included) to the
    // right key, the body's first member.
    std::chrono::milliseconds cabecera{10000};
    // An open connection between two requests, before the next one's first byte.
    std::chrono::milliseconds reposo{30000};
    // Silence in the middle of a body or of a reply.
    std::chrono::milliseconds silencio{20000};
    // The average a body must keep beyond `cabecera`, in bytes per second.
    std::size_t ritmoMinimo = 16 << 10;
    // The largest body, on the wire and inflated (larger ones get 413).
    std::size_t maxCuerpo = std::size_t(64) << 20;
    // Threads that hand whole requests to the base (which may make them wait for each other).
    std::size_t hilos = 16;
    // Threads that move bytes: they never wait for a client or for the base.
    std::size_t hilosRed = 4;
    // Connections open at once, and of those not yet past the right key, per address. When a new
    // connection finds either full, the oldest connection still without the key (of that address,
    // or of any) makes room; connections that sent the key are never put out for a new one.
    std::size_t maxConexiones = 4096;
    std::size_t maxPorDireccion = 512;
    // Connections the system keeps waiting for an accept.
    int colaEscucha = 1024;
};

// The service's HTTP/1.1 side, on Boost.Beast: one asynchronous connection per client on a few
// threads, so that a client who drips its request holds a socket and a little memory, never a
// thread. A POST to `kRuta` is handed to the service piece by piece as it arrives (see
// ServicioAgenda::Pase) and answered in JSON; every other request gets 404 or 405. One line per
// request goes to `registro`.
class ServidorHttp {
public:
    static constexpr const char* kRuta = "/agenda_quelmar/api.php";

    // `tls` (owned from here on, nullptr for plain HTTP) makes it an HTTPS server.
    ServidorHttp(ServicioAgenda& servicio, const LimitesConexion& limites, SSL_CTX* tls,
                 RegistroPeticiones* registro);
    ~ServidorHttp();
    ServidorHttp(const ServidorHttp&) = delete;
    ServidorHttp& operator=(const ServidorHttp&) = delete;

    // Listens on `direccion`:`puerto` (0: any free port). The port taken; 0, with the reason in
    // `error`, when it cannot.
    int escuchar(const std::string& direccion, int puerto, std::string* error);
    // Serves until `parar`.
    void correr();
    // From any thread: stops accepting and drops every connection; `correr` returns.
    void parar();
    // From any thread: connections accepted from now on use `tls` (owned from here on), a new
    // certificate and key; those already open keep theirs. Nothing for a plain HTTP server.
    void cambiarTls(SSL_CTX* tls);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
