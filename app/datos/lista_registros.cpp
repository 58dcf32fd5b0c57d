/*
 * Copies a chunk before it is written while another list still shares it, so element writes go
 * through propio.
 */
#include "datos/lista_registros.h"

ListaRegistros::Trozo& ListaRegistros::propio(size_t t) {
    auto& p = m_trozos[t];
    // A count of 1 means no snapshot holds the chunk, so it is changed in place.
    if (p.use_count() > 1) p = std::make_shared<Trozo>(*p);
    return *p;
}

void ListaRegistros::push_back(RegistroPtr r) {
    if (m_tam % kTrozo == 0) {
        m_trozos.push_back(std::make_shared<Trozo>());
        m_trozos.back()->reserve(kTrozo);
    }
    propio(m_tam / kTrozo).push_back(std::move(r));
    ++m_tam;
}

void ListaRegistros::set(size_t i, RegistroPtr r) {
    propio(i / kTrozo)[i % kTrozo] = std::move(r);
}

void ListaRegistros::clear() {
    m_trozos.clear();
    m_tam = 0;
}
