#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

// How long and how much a connection may take before the service gives up on it.
struct LimitesConexion {
    // From a request's first byte (a new connection's accept) to the end of its head and the first
    // bytes of its body, where the key is.
    std::chrono::milliseconds cabecera{10000};
    // An open connection between two requests, before the next one's first byte.
    std::chrono::milliseconds reposo{30000};
    // Silence in the middle of a body or of a reply.
    std::chrono::milliseconds silencio{20000};
    // The average a body must keep beyond `cabecera`, in bytes per second.
    std::size_t ritmoMinimo = 16 << 10;
    // The largest body on the wire (larger ones get 413 without being read).
    std::size_t maxCuerpo = std::size_t(64) << 20;
    std::size_t hilos = 16;
    std::size_t maxConexiones = 4096;
};

// The HTTP side of the service. cpp-httplib parses requests and routes them, but a connection only
// reaches one of the workers once its head and the start of its body are in: until then (and
// between the requests of a kept-alive connection) one thread waits on every socket at once, with
// a deadline per connection. A client that opens connections and sends nothing, or drips its
// headers, holds a file descriptor for a few seconds and never a worker; the requests of the
// computers are served while such connections are open.
//
// The request body is never decoded by the library: its Content-Encoding is moved to the header
// `kCodificacion` before routing, for the handler to inflate within its own bounds.
class ServidorConexiones : public httplib::Server {
public:
    static constexpr const char* kCodificacion = "X-Agenda-Codificacion-Recibida";

    // `tls` (owned from here on) makes it an HTTPS server; nullptr, plain HTTP.
    ServidorConexiones(const LimitesConexion& limites, SSL_CTX* tls);
    ~ServidorConexiones() override;

    // From a handler: the connection is closed once the reply is sent (the rest of the body was
    // not read).
    static void cerrarTrasResponder();
    // From a handler: the request carries the right key, and has from now on the time its body
    // needs (before, only as long as a head).
    static void claveAceptada();

    struct Conexion;

private:
    bool process_and_close_socket(socket_t sock) override;

    void arrancar();
    void parar();
    void bucleEspera();
    void bucleTrabajo();
    void atender(std::unique_ptr<Conexion> c);
    void devolver(std::unique_ptr<Conexion> c);
    void despertar();

    class Cola;
    friend class Cola;

    LimitesConexion m_lim;
    SSL_CTX* m_tls;
    int m_aviso[2] = {-1, -1}; // a pipe that wakes the waiting thread

    std::mutex m_mutex;
    std::condition_variable m_hayTrabajo;
    std::vector<std::unique_ptr<Conexion>> m_entrantes; // for the waiting thread
    std::deque<std::unique_ptr<Conexion>> m_listas;     // for the workers
    bool m_parando = false;
    bool m_arrancado = false;
    std::thread m_espera;
    std::vector<std::thread> m_trabajadores;
};
