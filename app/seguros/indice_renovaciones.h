#pragma once

#include "datos/seguidor_almacen.h"
#include "seguros/renovaciones.h"

#include <QHash>
#include <vector>

// Renewal lists are asked for per day of a month grid and per month of the renewals tab, over
// every policy. What each policy contributes (base date, period, whether its client is alive) is
// kept by its place in the store and updated only for the records that change; the renewals of a
// month are worked out once and kept sorted until a policy or a client changes, so a query only
// slices them. Answers are exactly those of the plain walk over the policies.
class IndiceRenovaciones {
public:
    QList<Renovacion> entre(const QDate& desde, const QDate& hasta);
    // The same renewals split into those still to handle and those handled, with the premiums of
    // the first summed ("prima" read as an amount): a period's thousands of renewals without
    // reading every policy's values again at each change.
    struct Reparto {
        QList<Renovacion> pendientes;
        QList<Renovacion> gestionadas;
        double primas = 0;
    };
    Reparto repartir(const QDate& desde, const QDate& hasta);
    // Only those still to handle, in the order of `entre`.
    QList<Renovacion> pendientes(const QDate& desde, const QDate& hasta);
    // Up to date with the store now, so that the next query only slices.
    void alDia();
    // Whether `alDia` has nothing to do.
    bool estaAlDia() const { return m_activasAlDia && m_seguidor.alDia(Almacen::yo()); }
    // Whether the next `alDia` reads every record (nothing built yet for this store).
    bool porHacer() const { return m_seguidor.primeraVista(Almacen::yo()); }

private:
    // One for every place in the store, so kept small.
    struct Poliza {
        QDate base; // invalid: no renewals
        int mesBase = 0;
        int meses = 12;
        bool viva = false;   // a live record of kind "poliza"
        bool activa = false; // viva, with renewals, and its client exists and is not deleted
        // "gestionadas" holds some value. Read with the dates (the same values of the same
        // record: no slower to build), it spares the summary, redrawn at every change, a look into
        // tens of thousands of records.
        bool conGestionadas = false;
    };
    struct Fecha {
        QDate fecha;
        size_t pos;
    };


    void actualizar();
    void activasAlDia();
    // The renewals between the two dates as places and dates, in the order of `entre`.
    std::vector<Fecha> fechasEntre(const QDate& desde, const QDate& hasta);
    void reconstruir(const Almacen& a);
    void vaciar();
    bool aplicar(const Almacen& a, const std::vector<SeguidorAlmacen::Cambio>& cambios);
    static Poliza leer(const RegistroPtr& r);
    static bool clienteVivo(const Almacen& a, const QString& id);
    const std::vector<Fecha>& mes(qint64 indice);

    SeguidorAlmacen m_seguidor;
    std::vector<Poliza> m_polizas; // by place in the store
    std::vector<size_t> m_activas; // in store order
    bool m_activasAlDia = false;
    QHash<qint64, std::vector<Fecha>> m_meses;
};

IndiceRenovaciones& indiceRenovaciones();
