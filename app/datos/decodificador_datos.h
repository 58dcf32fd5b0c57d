#pragma once

#include "datos/json.h"
#include "datos/respuesta_sync.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Decodes the "datos" texts of the records of a reply. On a first download of a large agenda a
// helper thread decodes ahead, in order, while the UI thread merges the records already decoded;
// whatever the helper has not reached when the UI thread needs it, the UI thread decodes itself,
// so a busy machine is never slower than without the helper. A "datos" that is not the JSON text
// of an object gives empty values.
class DecodificadorDatos {
public:
    DecodificadorDatos(const std::vector<RegistroEntrante>& registros, const json::parse_options& opciones);
    ~DecodificadorDatos();
    DecodificadorDatos(const DecodificadorDatos&) = delete;
    DecodificadorDatos& operator=(const DecodificadorDatos&) = delete;

    // The values of element `k`, taken out (each element is asked for once).
    json::object tomar(std::size_t k);

    // Below this many records a thread costs more than it saves.
    static constexpr std::size_t kMinimoHilo = 2000;
    // Off: everything on the caller's thread (benchmarks compare both ways).
    inline static bool usarHilo = true;

private:
    enum Estado : unsigned char { kPendiente, kEnCurso, kHecho };
    json::object decodificar(std::size_t k, json::parser& lector) const;
    void trabajar();

    const std::vector<RegistroEntrante>& m_registros;
    json::parse_options m_opciones;
    json::parser m_lector; // the UI thread's
    std::vector<json::object> m_valores;
    std::unique_ptr<std::atomic<unsigned char>[]> m_estado;
    std::atomic<bool> m_parar{false};
    std::thread m_hilo;
};
