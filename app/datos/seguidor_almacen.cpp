#include "datos/seguidor_almacen.h"

#include <algorithm>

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
    constexpr size_t kTrozo = ListaRegistros::kTrozo;
    for (size_t t = 0; t * kTrozo < m_vistos.size(); ++t) {
        if (regs.mismoTrozo(m_vistos, t)) continue;
        for (size_t i = t * kTrozo, fin = std::min(m_vistos.size(), (t + 1) * kTrozo); i < fin; ++i)
            if (m_vistos[i].get() != regs[i].get()) {
                if (m_vistos[i]->id != regs[i]->id) fuera = true; // the store was loaded anew
                cambios.push_back({i, m_vistos[i]});
            }
    }
    for (size_t i = m_vistos.size(); i < regs.size(); ++i)
        cambios.push_back({i, nullptr});
    m_vistos = regs;
    if (fuera || cambios.size() > limite) {
        cambios.clear();
        return false;
    }
    return true;
}

size_t SeguidorAlmacen::crecido(const Almacen& a) {
    const ListaRegistros& regs = a.registros();
    size_t desde = m_vistos.size();
    if (m_almacen.data() != &a || regs.size() < desde) {
        desde = 0;
    } else {
        constexpr size_t kTrozo = ListaRegistros::kTrozo;
        for (size_t t = 0; desde > 0 && t * kTrozo < m_vistos.size(); ++t) {
            if (regs.mismoTrozo(m_vistos, t)) continue;
            for (size_t i = t * kTrozo, fin = std::min(m_vistos.size(), (t + 1) * kTrozo); i < fin; ++i)
                if (m_vistos[i].get() != regs[i].get()) {
                    desde = 0;
                    break;
                }
        }
    }
    m_almacen = &a;
    m_generacion = a.generacion();
    m_vistos = regs;
    return desde;
}
