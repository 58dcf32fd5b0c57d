#include "datos/seguidor_almacen.h"

bool SeguidorAlmacen::seguir(const Almacen& a, std::vector<Cambio>& cambios) {
    cambios.clear();
    const ListaRegistros& regs = a.registros();
    if (m_almacen.data() != &a || regs.size() < m_vistos.size()) {
        m_almacen = &a;
        m_generacion = a.generacion();
        m_vistos.assign(regs.begin(), regs.end());
        return false;
    }
    if (m_generacion == a.generacion()) return true;
    m_generacion = a.generacion();
    const size_t limite = 256 + regs.size() / 16;
    bool fuera = false;
    for (size_t i = 0; i < m_vistos.size(); ++i)
        if (m_vistos[i].get() != regs[i].get()) {
            if (m_vistos[i]->id != regs[i]->id) fuera = true; // the store was loaded anew
            cambios.push_back({i, std::move(m_vistos[i])});
            m_vistos[i] = regs[i];
        }
    for (size_t i = m_vistos.size(); i < regs.size(); ++i) {
        cambios.push_back({i, nullptr});
        m_vistos.push_back(regs[i]);
    }
    if (fuera || cambios.size() > limite) {
        cambios.clear();
        return false;
    }
    return true;
}
