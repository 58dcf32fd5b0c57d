#pragma once

#include "datos/seguidor_almacen.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <array>
#include <future>
#include <vector>

// The client search, answering exactly as the plain scan (every client's text folded and
// compacted at every keystroke) without redoing that work: the folded and compact texts of a
// client are kept and recomputed only when the client or one of its policies changes, and a
// small bit set of the 1-, 2- and 3-character pieces of those texts rules out most clients before
// any substring search (a piece missing from the set cannot be in the text). While the store does
// not change, the queries typed one after another are kept as a chain, each one the one before it
// and more: a query typed on can only find some of what its beginning found, so it looks at those
// alone, and a query rubbed back to one of the chain is answered from it.
//
// Building it reads every client and policy (seconds for a million records), so the program asks
// for it on another thread as soon as the window is up (`prepararEnSegundoPlano`): the worker reads
// a snapshot of the store's list (its chunks are shared, copy-on-write, so the UI thread may go on
// changing the store) and the first search takes what it made, waiting for it if need be, then
// follows the changes made since the snapshot like any later search does.
class IndiceBusqueda {
public:
    ~IndiceBusqueda();
    QList<RegistroPtr> buscar(const QString& consulta);
    // Starts building the index from the store as it is now, on another thread; nothing when the
    // index is up to date or already being built.
    void prepararEnSegundoPlano();
    // Whether a build on the other thread is started and not yet taken by a search.
    bool enPreparacion() const { return m_preparacion.valid(); }
    // Whether that build has finished (the next search takes it without waiting).
    bool preparado() const {
        return m_preparacion.valid() &&
               m_preparacion.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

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

    // What the index knows of the store, made whole by `construir` (on either thread) or followed
    // change by change by `aplicar`.
    struct Tablas {
        std::vector<Cliente> clientes;        // live and former clients, in store order
        std::vector<int> ranura;              // by place in the store: index in clientes, or -1
        QHash<QString, int> ranuraPorId;      // client id to index in clientes
        std::vector<QString> clienteDePoliza; // by place: "clienteId" of a live policy (null otherwise)
        QHash<QString, std::vector<size_t>> polizas; // live policies by "clienteId", in store order
    };

    void actualizar();
    void tomarPreparado(const Almacen& a);
    static Tablas construir(const ListaRegistros& regs);
    bool aplicar(const Almacen& a, const std::vector<SeguidorAlmacen::Cambio>& cambios);
    static void calcular(const ListaRegistros& regs, const Tablas& t, Cliente& c);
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
    Tablas m_t;
    std::vector<Paso> m_cadena; // each query extends the one before; emptied by any change
    // The build on the other thread: the store it reads, the snapshot of its list and the
    // generation that snapshot had.
    std::future<Tablas> m_preparacion;
    QPointer<const Almacen> m_almacenPreparado;
    ListaRegistros m_vistosPreparados;
    quint64 m_generacionPreparada = 0;
};

IndiceBusqueda& indiceBusqueda();
