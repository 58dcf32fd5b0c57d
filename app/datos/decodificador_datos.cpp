#include "datos/decodificador_datos.h"

DecodificadorDatos::DecodificadorDatos(const std::vector<RegistroEntrante>& registros,
                                       const json::parse_options& opciones)
    : m_registros(registros), m_opciones(opciones), m_lector({}, opciones) {
    if (registros.size() < kMinimoHilo || std::thread::hardware_concurrency() < 2 || !usarHilo) return;
    try {
        m_valores.resize(registros.size());
        m_estado = std::make_unique<std::atomic<unsigned char>[]>(registros.size());
        for (std::size_t k = 0; k < registros.size(); ++k)
            m_estado[k].store(kPendiente, std::memory_order_relaxed);
        m_hilo = std::thread(&DecodificadorDatos::trabajar, this);
    } catch (const std::exception&) {
        m_estado.reset(); // everything is then decoded on the UI thread
    }
}

DecodificadorDatos::~DecodificadorDatos() {
    m_parar = true;
    if (m_hilo.joinable()) m_hilo.join();
}

json::object DecodificadorDatos::decodificar(std::size_t k, json::parser& lector) const {
    const std::string& texto = m_registros[k].datos;
    if (texto.empty()) return {};
    lector.reset();
    boost::system::error_code ec;
    lector.write(texto.data(), texto.size(), ec);
    if (ec) return {};
    json::value v = lector.release();
    return v.is_object() ? std::move(v.get_object()) : json::object();
}

void DecodificadorDatos::trabajar() {
    try {
        json::parser lector({}, m_opciones);
        for (std::size_t k = 0; k < m_registros.size() && !m_parar.load(std::memory_order_relaxed); ++k) {
            unsigned char libre = kPendiente;
            if (!m_estado[k].compare_exchange_strong(libre, kEnCurso, std::memory_order_acq_rel)) continue;
            m_valores[k] = decodificar(k, lector);
            m_estado[k].store(kHecho, std::memory_order_release);
        }
    } catch (const std::exception&) {
        // Out of memory: the UI thread decodes what the helper did not finish.
    }
}

json::object DecodificadorDatos::tomar(std::size_t k) {
    if (!m_estado) return decodificar(k, m_lector);
    unsigned char estado = kPendiente;
    if (m_estado[k].compare_exchange_strong(estado, kEnCurso, std::memory_order_acq_rel))
        return decodificar(k, m_lector); // the helper has not got here yet
    if (estado == kHecho) return std::move(m_valores[k]);
    // The helper is decoding this one right now; waiting for it could mean waiting for the
    // scheduler on a busy machine, so it is decoded here as well and the helper's copy left.
    return decodificar(k, m_lector);
}
