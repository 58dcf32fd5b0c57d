/*
 * Decides a whole reply on a worker thread that works on the object's own snapshot. The
 * constructor indexes the accepted stamps and starts it; the worker fills one decision per
 * incoming record, raises the ready flag, then calls back. Destruction joins it.
 */
#include "datos/fusion_tramos.h"

#include "datos/sincronizacion.h"

Aceptados aceptadosDe(const std::vector<Anotado>& enviados) {
    Aceptados res;
    res.reserve(qsizetype(enviados.size()));
    for (const Anotado& n : enviados)
        res.insert(n.id, n.mod);
    return res;
}

Gana fusionarAceptando(const Registro* local, const Registro& entrante, const Aceptados& aceptados) {
    if (local && local->sucio) {
        const auto it = aceptados.constFind(local->id);
        // Posted at 5 but now stamped 8, the record stays dirty and beats an incoming 6.
        if (it != aceptados.cend() && *it == local->mod) {
            Registro limpio = *local;
            limpio.sucio = false;
            return fusionar(&limpio, entrante);
        }
    }
    return fusionar(local, entrante);
}

FusionEnCurso::FusionEnCurso(ResultadoSync resultado, ListaRegistros foto, TablaIds posiciones,
                             std::function<void()> alPreparar)
    : m_resultado(std::move(resultado)), m_foto(std::move(foto)), m_posiciones(std::move(posiciones)),
      m_alPreparar(std::move(alPreparar)) {
    m_aceptados = aceptadosDe(m_resultado.enviados);
    // Started last, because the worker reads `m_aceptados` without a lock.
    m_hilo = std::thread([this] { preparar(); });
}

FusionEnCurso::~FusionEnCurso() {
    if (m_hilo.joinable()) m_hilo.join();
}

void FusionEnCurso::preparar() {
    const auto idEn = [this](size_t pos) -> const QString& { return m_foto[pos]->id; };
    m_decisiones.resize(m_resultado.registros.size());
    for (size_t k = 0; k < m_resultado.registros.size(); ++k) {
        const Registro& e = *m_resultado.registros[k];
        const size_t pos = m_posiciones.buscar(e.id, idEn);
        const Registro* local = pos == TablaIds::npos ? nullptr : m_foto[pos].get();
        m_decisiones[k] = {local, fusionarAceptando(local, e, m_aceptados)};
    }
    // Pairs with the acquire in `preparada`: whoever reads true also sees the filled decisions.
    m_preparada.store(true, std::memory_order_release);
    m_alPreparar();
}
