#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// One line per request to a stream (standard output, which the journal keeps), written by a
// thread of its own: a reader that stops reading (a full pipe) never holds a request up. Lines
// that find the queue full are dropped and counted, and the count is written once there is room.
class RegistroPeticiones {
public:
    struct Linea {
        int64_t ahoraMs = 0; // the service's clock when the reply was sent
        std::string direccion;
        std::string dispositivo; // empty: none read
        std::size_t recibidos = 0;
        std::size_t enviados = 0;
        int estado = 0;
        int64_t milisegundos = 0;
    };

    explicit RegistroPeticiones(std::FILE* destino, std::size_t maxEnCola = 4096);
    ~RegistroPeticiones();
    RegistroPeticiones(const RegistroPeticiones&) = delete;
    RegistroPeticiones& operator=(const RegistroPeticiones&) = delete;

    void anotar(const Linea& l);
    // The text of one line, without its end: "2026-12-19T20:52:15.123Z 10.0.0.7 pc-1 entran=2
    // salen=5 estado=200 ms=12". A device name is cut short and anything but printable ASCII in it
    // is shown as '?', so that a line is always one line.
    static std::string texto(const Linea& l);

private:
    void bucle();

    std::FILE* m_destino;
    std::size_t m_max;
    std::mutex m_mutex;
    std::condition_variable m_hay;
    std::deque<std::string> m_cola;
    std::size_t m_perdidas = 0;
    bool m_parar = false;
    std::thread m_hilo;
};
