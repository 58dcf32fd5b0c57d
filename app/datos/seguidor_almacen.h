#pragma once

#include "datos/almacen.h"

#include <QPointer>
#include <vector>

// Tells a cache which records of the store changed since its last look, so that it can update
// only those. Records keep their place in the store and new ones go to the end, so comparing the
// record pointers place by place finds every change; the pointers seen are held, so an address
// can never come back as another record unnoticed. They are held as a snapshot of the store's
// list, which shares its chunks: a first look costs one pointer per chunk, not one per record, and
// a chunk still shared with the store is known unchanged without reading it.
class SeguidorAlmacen {
public:
    struct Cambio {
        size_t pos;
        RegistroPtr antes; // null for a new place
    };

    // False when the cache must be rebuilt whole (first look, another store, records removed or
    // replaced by others in their places, or so many changes that a rebuild is cheaper); otherwise `cambios`
    // holds the changed places in ascending order (none when the store is unchanged).
    bool seguir(const Almacen& a, std::vector<Cambio>& cambios);
    // Takes `vistos`, a copy of the store's list made when its generation was `generacion`, as the
    // last look: the next `seguir` gives what changed since that copy (for a cache built from it
    // elsewhere, on another thread say).
    void desde(const Almacen& a, ListaRegistros vistos, quint64 generacion) {
        m_almacen = &a;
        m_vistos = std::move(vistos);
        m_generacion = generacion;
    }
    // Whether nothing of this store was looked at yet: the next `seguir` is false.
    bool primeraVista(const Almacen& a) const { return m_almacen.data() != &a; }
    // Whether the store is unchanged since the last look.
    bool alDia(const Almacen& a) const { return m_almacen.data() == &a && m_generacion == a.generacion(); }

private:
    QPointer<const Almacen> m_almacen;
    quint64 m_generacion = 0;
    ListaRegistros m_vistos;
};
