#pragma once

#include "datos/seguidor_almacen.h"

#include <QHash>
#include <QList>
#include <array>
#include <vector>

// The client search, answering exactly as the plain scan (every client's text folded and
// compacted at every keystroke) without redoing that work: the folded and compact texts of a
// client are kept and recomputed only when the client or one of its policies changes, and a
// small bit set of the 1-, 2- and 3-character pieces of those texts rules out most clients before
// any substring search (a piece missing from the set cannot be in the text). While the store does
// not change, the queries typed one after another are kept as a chain, each one the one before it
// and more: a query typed on can only find some of what its beginning found, so it looks at those
// alone, and a query rubbed back to one of the chain is answered from it.
class IndiceBusqueda {
public:
    QList<RegistroPtr> buscar(const QString& consulta);

private:
    static constexpr int kBits = 4096;
    using Huella = std::array<quint64, kBits / 64>;

    struct Cliente {
        size_t pos = 0;
        bool vivo = false;
        QString normal;
        QString compacto;
        Huella huella{};
    };
    // The pieces of a needle, ready to test against a client's bit set.
    struct Aguja {
        QString texto;
        std::vector<quint32> bits;
    };

    void actualizar();
    void reconstruir(const Almacen& a);
    bool aplicar(const Almacen& a, const std::vector<SeguidorAlmacen::Cambio>& cambios);
    void calcular(const Almacen& a, Cliente& c) const;
    static Aguja aguja(const QString& texto);
    static bool puedeContener(const Huella& h, const Aguja& a);
    // Whether every client that `nueva` finds is found by `vieja` too.
    static bool extiende(const QString& nueva, const QString& vieja);

    // A query and the clients it found (places in m_clientes, ascending).
    struct Paso {
        QString consulta;
        std::vector<int> hallados;
    };

    SeguidorAlmacen m_seguidor;
    std::vector<Cliente> m_clientes;               // live and former clients, in store order
    std::vector<int> m_ranura;                     // by place in the store: index in m_clientes, or -1
    QHash<QString, int> m_ranuraPorId;             // client id to index in m_clientes
    std::vector<QString> m_clienteDePoliza;        // by place: "clienteId" of a live policy (null otherwise)
    QHash<QString, std::vector<size_t>> m_polizas; // live policies by "clienteId", in store order
    std::vector<Paso> m_cadena;                    // each query extends the one before; emptied by any change
};

IndiceBusqueda& indiceBusqueda();
