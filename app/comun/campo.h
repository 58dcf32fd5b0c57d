#pragma once

#include <QString>
#include <QStringList>

// The kinds of field of the record form, in their fixed order. The kind is never stored.
enum class TipoCampo { texto, multilinea, fecha, hora, check, opciones, numero, multiple, personas, seccion };

// One field of the record form. Lists of fields are mostly constants; the form builds its editor
// rows from them and writes the values under `clave`.
struct Campo {
    QString clave;
    QString etiqueta;
    TipoCampo tipo = TipoCampo::texto;
    QStringList opciones;
    bool obligatorio = false;

    bool operator==(const Campo&) const = default;
};
