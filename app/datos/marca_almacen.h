#pragma once

#include "datos/almacen.h"

#include <QPointer>

// Key of a cache derived from the store: the store itself (a test may replace it by another one
// at the same address, which QPointer notices) and its generation.
class MarcaAlmacen {
public:
    // True when the cache must be rebuilt; from then on the store's current state is the key.
    bool renovar(const Almacen& a) {
        if (m_valida && m_almacen.data() == &a && m_generacion == a.generacion()) return false;
        m_almacen = &a;
        m_generacion = a.generacion();
        m_valida = true;
        return true;
    }

private:
    QPointer<const Almacen> m_almacen;
    quint64 m_generacion = 0;
    bool m_valida = false;
};
