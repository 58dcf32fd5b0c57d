#include "datos/tabla_ids.h"

#include <stdexcept>

uint32_t TablaIds::posicion(size_t pos) {
    // Four thousand million records would not fit in any computer's memory first.
    if (pos >= kVacia) throw std::length_error("demasiados registros");
    return uint32_t(pos);
}

void TablaIds::crecer(size_t n) {
    size_t capacidad = 16;
    while (capacidad < n * 2)
        capacidad *= 2;
    if (capacidad <= m_casillas.size()) return;
    std::vector<Casilla> antes(capacidad, Casilla{0, kVacia});
    antes.swap(m_casillas);
    m_mascara = capacidad - 1;
    // The slots keep their hash bits: moving them reads no record.
    for (const Casilla& c : antes) {
        if (c.pos == kVacia) continue;
        size_t i = c.huella & m_mascara;
        while (m_casillas[i].pos != kVacia)
            i = (i + 1) & m_mascara;
        m_casillas[i] = c;
    }
}
