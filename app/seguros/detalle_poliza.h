#pragma once

#include "datos/registro.h"

#include <QList>
#include <QStringList>

// Short texts summarising a policy's group data ("1234ABC", "Continente 150.000,00 €", …);
// callers join them with " · ".
QStringList detalleGrupo(const Registro& poliza);

// One labelled line of a policy's read-only detail view. The screen draws `etiqueta` followed by
// ":  " in grey and `valor` (which may hold line breaks) in dark ink.
struct LineaDetalle {
    QString etiqueta;
    QString valor;
    bool operator==(const LineaDetalle&) const = default;
};
// Client, telephones and next renewal, then one line per shown field; only non-blank values.
QList<LineaDetalle> detallePoliza(const Registro& poliza);
