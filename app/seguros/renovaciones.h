#pragma once

#include "datos/registro.h"

#include <QDate>
#include <QList>
#include <optional>

// One renewal of a policy, made fresh whenever renewals are listed.
struct Renovacion {
    RegistroPtr poliza;
    QDate fecha;

    // Whether the policy's "gestionadas" holds this date.
    bool gestionada() const;
};
// A pointer and a date: lists of thousands of renewals grow by moving bytes.
Q_DECLARE_TYPEINFO(Renovacion, Q_RELOCATABLE_TYPE);

// Months between renewals by "renovacion": 12, 6, 3, 1, or 0 for "Sin renovación".
int mesesRenovacion(const Registro& poliza);
// The policy's renewal dates from `desde` to `hasta`, both included, ascending (500 at most).
QList<QDate> vencimientosEntre(const Registro& poliza, const QDate& desde, const QDate& hasta);
// The first renewal from today to 13 months ahead; invalid when there is none.
QDate proximoVencimiento(const Registro& poliza);
// The same, counted from a given day (the export takes "today" once for all its rows).
QDate proximoVencimientoDesde(const Registro& poliza, const QDate& hoy);
// The renewal dates of a base date and period (0: the base alone) within [desde, hasta].
QList<QDate> fechasRenovacion(const QDate& base, int meses, const QDate& desde, const QDate& hasta);
// The base of a policy's renewals: its "vencimiento"; invalid when cancelled or not a date.
QDate baseRenovaciones(const Registro& poliza);
// Renewals of every live policy whose client exists and is not deleted, by date (policies in
// store order within a date).
QList<Renovacion> renovacionesEntre(const QDate& desde, const QDate& hasta);
// Marks or unmarks one renewal as handled and saves the policy. False (nothing saved) when the
// policy is no longer a live record of the store.
bool marcarGestionada(const Renovacion& r, bool gestionada);

// The reminder at opening, up to the dialog: nothing when it is off or has already run today on
// this computer; otherwise the day is recorded and the pending renewals of the coming `dias` are
// given (possibly none: then no dialog).
struct AvisoAlAbrir {
    int dias = 7;
    QList<Renovacion> pendientes;
};
std::optional<AvisoAlAbrir> prepararAvisoAlAbrir();
// The days the reminder at opening covers with these settings: "diasAvisoAlAbrir" when it is a
// number, whatever number, and 7 otherwise.
int diasAvisoAlAbrirDe(const json::object& cfg);
// "Renovaciones de los próximos 7 días (3)"
QString tituloAviso(const AvisoAlAbrir& aviso);
// The smaller line of a renewal in the reminder: "ramo · compania · matricula" (or the number).
QString detalleAviso(const Renovacion& r);
