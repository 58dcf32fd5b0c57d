#pragma once

#include "datos/seguidor_almacen.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <future>
#include <optional>
#include <tuple>
#include <vector>

// What the policy tabs filter by, as the user set it.
struct FiltroPolizas {
    QString grupo; // the tab's branch group; empty on the tab "polizas"
    QString texto; // the search text, trimmed
    QString compania;
    QString ramo; // a branch name, or "g:" and a group id
    QString estado = QStringLiteral("activas");

    // Whether anything but the initial values is set (the tab's group does not count).
    bool activos() const;
    bool operator==(const FiltroPolizas&) const = default;
};

// The policies that a filter keeps, in the tab's order, and the premiums of those not cancelled.
struct PolizasFiltradas {
    QList<RegistroPtr> polizas;
    std::vector<char> autos; // by place in `polizas`: a motor policy
    double primas = 0;
};

// The policy tabs filter every policy at each keystroke. What a filter looks at (group, branch,
// company, state, the client's sort key, the plate, the folded and compact search text of the
// policy with its client, the premium) is kept by the policy's place in the store and recomputed
// only for the records that change, together with the two orders (client key, plate) that the
// tabs list in; a query is then one pass over an order. Answers are exactly those of the plain
// filter over the store.
//
// Its first build reads every policy with its client (most of the first showing of the clients or
// a policy tab); the program starts it on another thread once the window is up
// (`prepararEnSegundoPlano`), from a snapshot of the store's list, and the first use takes it and
// follows the changes made since.
class IndicePolizas {
public:
    ~IndicePolizas();
    // Starts the first build on another thread; nothing when built or being built already.
    void prepararEnSegundoPlano();
    bool enPreparacion() const { return m_preparacion.valid(); }
    // Whether that build has finished (the next use takes it without waiting).
    bool preparado() const {
        return m_preparacion.valid() &&
               m_preparacion.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    PolizasFiltradas filtrar(const FiltroPolizas& f);
    // The choices of the company and branch drop-downs of a tab (group id, empty for all).
    QStringList companias(const QString& grupo);
    QStringList ramos(const QString& grupo);
    // The premium of a live policy as a number (kept, as reading typed amounts is not cheap).
    double prima(const RegistroPtr& poliza);

    // What the summary counts: live policies not cancelled whose client record is held.
    struct EnVigor {
        int total = 0;
        QHash<QString, int> porGrupo;
        double primas = 0;
    };
    EnVigor enVigor();

private:
    struct Entrada {
        RegistroPtr poliza; // null: not a live policy
        bool conCliente = false;
        bool anulada = false;
        QString clienteId;
        QString grupo, ramo, compania, estado, matricula, clave;
        QString normal, compacto;
        double prima = 0;
    };

    // The companies and branches of the live policies, by group ("" for all): each name with the
    // places of its policies, ascending, so that the drop-downs are made from a few names
    // instead of a walk over every policy.
    struct Nombres {
        QHash<QString, QHash<QString, std::vector<size_t>>> companias, ramos;
        void poner(const Entrada& e, size_t pos);
        void quitar(const Entrada& e, size_t pos);
        static Nombres de(const std::vector<Entrada>& entradas);
    };
    // The names of `porNombre` in the order of their first place.
    static QStringList porPrimerLugar(const QHash<QString, std::vector<size_t>>& porNombre);

    // What the other thread makes: every entry, its group by the settings' overrides as they
    // were when it started (a change of the settings since makes the first use rebuild), and the
    // two look-ups.
    struct Preparadas {
        std::vector<Entrada> entradas;
        QHash<QString, std::vector<size_t>> porCliente;
        QHash<QString, size_t> posPorId;
        EnVigor enVigor;
        std::vector<size_t> ordenCliente, ordenMatricula;
        Nombres nombres;
        PolizasFiltradas porDefecto; // the answer to the filter as a tab opens with
    };
    // The policies of `candidatas`, in their order, that the filter keeps (their places added to
    // `quedan`). Reads only the entries: any thread.
    static PolizasFiltradas filtrarEn(const std::vector<Entrada>& entradas,
                                      const std::vector<size_t>& candidatas, const FiltroPolizas& f,
                                      std::vector<size_t>* quedan);
    // The two orders of the live policies whose client record is held: by the client's sort key
    // and by plate, each with equal keys in store order (so by key, then place).
    static void ordenar(const std::vector<Entrada>& entradas, std::vector<size_t>& porCliente,
                        std::vector<size_t>& porMatricula);
    // The orders after the entries at `m_ordenPorMirar` changed: those places taken out, put
    // back in their places when they still belong.
    void seguirOrdenes();
    static EnVigor contarEnVigor(const std::vector<Entrada>& entradas);
    static Preparadas preparar(const ListaRegistros& regs, const QHash<QString, QString>& grupos);
    void tomarPreparadas(const Almacen& a);
    static Entrada entradaDe(const RegistroPtr& r, const RegistroPtr& cliente);
    // What an entry adds to `enVigor`: whether it counts, its group and its premium.
    static std::tuple<bool, QString, double> parteEnVigor(const Entrada& e);

    void actualizar();
    void reconstruir(const Almacen& a);
    // Whether the company or branch lists may have changed.
    bool aplicar(const Almacen& a, const std::vector<SeguidorAlmacen::Cambio>& cambios);
    void leer(const Almacen& a, size_t pos);
    void quitarDeCliente(size_t pos);
    const std::vector<size_t>& orden(bool porMatricula);

    SeguidorAlmacen m_seguidor;
    std::vector<Entrada> m_entradas;                  // by place in the store
    QHash<QString, std::vector<size_t>> m_porCliente; // live policies by "clienteId"
    QHash<QString, size_t> m_posPorId;                // live policies by id
    std::vector<size_t> m_ordenCliente, m_ordenMatricula;
    bool m_ordenesAlDia = false;
    // Places whose entry changed its place in the orders (or may have) since they were made.
    std::vector<size_t> m_ordenPorMirar;
    QHash<QString, QStringList> m_companias, m_ramos; // by group, until a policy's company or branch changes
    Nombres m_nombres;
    // The summary's counts, until a policy's part in them changes (an appointment's change,
    // the summary's most common redraw, leaves them).
    std::optional<EnVigor> m_enVigor;
    // The settings' groups of branches the entries were grouped by (and those of the build on
    // the other thread).
    QHash<QString, QString> m_grupos, m_gruposPreparados;
    // The last query and what it kept: a search text typed on (the same text and more) can only
    // keep some of those, so the next keystroke looks at them alone.
    quint64 m_version = 0;
    quint64 m_versionUltima = ~quint64(0);
    FiltroPolizas m_ultimo;
    std::vector<size_t> m_ultimas;
    // What it gave: the same query at the same version gets it again (a policy tab redrawn after
    // an appointment changed), not a list of every policy made anew.
    std::optional<PolizasFiltradas> m_resultadoUltimo;
    // The answer to the filter the "Pólizas" tab opens with, and the version it is of.
    std::optional<PolizasFiltradas> m_porDefecto;
    quint64 m_versionPorDefecto = 0;
    // Whether the last `aplicar` changed any entry.
    bool m_entradasTocadas = false;
    // The build on the other thread, the store it reads and its snapshot with its generation.
    std::future<Preparadas> m_preparacion;
    QPointer<const Almacen> m_almacenPreparado;
    ListaRegistros m_vistosPreparados;
    quint64 m_generacionPreparada = 0;
};

IndicePolizas& indicePolizas();
