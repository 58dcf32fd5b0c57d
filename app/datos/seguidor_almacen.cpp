#include "datos/seguidor_almacen.h"

#include <algorithm>

namespace {

// Calls `cambiado(i)` for each place of `vistos` whose record is no longer the one in `regs`, in
// ascending order, until it returns false. Chunks still shared by both lists are skipped unread.
template <class F>
void recorrerCambiados(const ListaRegistros& vistos, const ListaRegistros& regs, F&& cambiado) {
    constexpr size_t kTrozo = ListaRegistros::kTrozo;
    for (size_t t = 0; t * kTrozo < vistos.size(); ++t) {
        if (regs.mismoTrozo(vistos, t)) continue;
        for (size_t i = t * kTrozo, fin = std::min(vistos.size(), (t + 1) * kTrozo); i < fin; ++i)
            if (vistos[i].get() != regs[i].get() && !cambiado(i)) return;
    }
}

} // namespace

bool SeguidorAlmacen::seguir(const Almacen& a, std::vector<Cambio>& cambios) {
    cambios.clear();
    const ListaRegistros& regs = a.registros();
    if (m_almacen.data() != &a || regs.size() < m_vistos.size()) {
        m_almacen = &a;
        m_generacion = a.generacion();
        m_vistos = regs;
        return false;
    }
    if (m_generacion == a.generacion()) return true;
    m_generacion = a.generacion();
    const size_t limite = 256 + regs.size() / 16;
    bool fuera = false;
    recorrerCambiados(m_vistos, regs, [&](size_t i) {
        if (m_vistos[i]->id != regs[i]->id) fuera = true; // the store was loaded anew
        cambios.push_back({i, m_vistos[i]});
        return true;
    });
    for (size_t i = m_vistos.size(); i < regs.size(); ++i)
        cambios.push_back({i, nullptr});
    m_vistos = regs;
    if (fuera || cambios.size() > limite) {
        cambios.clear();
        return false;
    }
    return true;
}
