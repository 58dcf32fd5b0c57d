/*
 * Turns requests into log lines and writes them from a background thread. anotar formats a line
 * and queues it under the mutex; bucle takes the whole queue at once and writes it with the mutex
 * released. The destructor raises the stop flag and waits for bucle to empty the queue.
 */
#include "registro_peticiones.h"

#include <ctime>

namespace {

// Longer device names are cut: the computers send twelve characters.
constexpr std::size_t kMaxDispositivo = 64;

} // namespace

// The thread uses the mutex, the queue and the flags at once, so m_hilo must stay the last member
// declared: members are built in that order.
RegistroPeticiones::RegistroPeticiones(std::FILE* destino, std::size_t maxEnCola)
    : m_destino(destino), m_max(maxEnCola), m_hilo([this] { bucle(); }) {}

RegistroPeticiones::~RegistroPeticiones() {
    {
        std::lock_guard l(m_mutex);
        m_parar = true;
    }
    m_hay.notify_one();
    m_hilo.join();
}

std::string RegistroPeticiones::texto(const Linea& l) {
    const std::time_t t = std::time_t(l.ahoraMs / 1000);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char fecha[64];
    std::snprintf(fecha, sizeof fecha, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(l.ahoraMs % 1000));
    std::string disp;
    for (const char c : std::string_view(l.dispositivo).substr(0, kMaxDispositivo))
        disp += c > ' ' && c < 0x7f ? c : '?';
    if (disp.empty()) disp = "-";
    std::string s = fecha;
    s += ' ';
    s += l.direccion.empty() ? std::string("-") : l.direccion;
    s += ' ';
    s += disp;
    s += " entran=" + std::to_string(l.recibidos) + " salen=" + std::to_string(l.enviados) +
         " estado=" + std::to_string(l.estado) + " ms=" + std::to_string(l.milisegundos);
    return s;
}

void RegistroPeticiones::anotar(const Linea& l) {
    std::string s = texto(l);
    {
        std::lock_guard lock(m_mutex);
        if (m_cola.size() >= m_max) {
            ++m_perdidas;
            return;
        }
        m_cola.push_back(std::move(s));
    }
    m_hay.notify_one();
}

void RegistroPeticiones::bucle() {
    std::unique_lock l(m_mutex);
    for (;;) {
        m_hay.wait(l, [&] { return m_parar || !m_cola.empty(); });
        // Stopping waits for an empty queue, so lines queued before the destructor ran are still
        // written.
        if (m_cola.empty() && m_parar) return;
        std::deque<std::string> lote;
        lote.swap(m_cola);
        const std::size_t perdidas = m_perdidas;
        m_perdidas = 0;
        l.unlock();
        for (const std::string& s : lote)
            std::fprintf(m_destino, "%s\n", s.c_str());
        if (perdidas > 0) std::fprintf(m_destino, "registro: %zu líneas perdidas (salida llena)\n", perdidas);
        std::fflush(m_destino);
        l.lock();
    }
}
