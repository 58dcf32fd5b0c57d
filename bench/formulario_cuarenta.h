/*
 * Builds the same form description on each call: a loop runs four times through a table of ten
 * field types, adds fields with keys c0 to c39, and stores a sample value in the data under that
 * same key for the types the switch names. Types it does not name, such as check, stay without
 * data.
 */
#pragma once

#include "base/json.h"
#include "comun/campo.h"
#include "comun/pantallas/formulario.h"

#include <QString>

// The record form the benchmarks open: 40 fields of every kind, filled, with "Borrar".
inline OpcionesFormulario cuarentaCampos() {
    OpcionesFormulario o;
    const TipoCampo tipos[] = {
        TipoCampo::seccion, TipoCampo::texto, TipoCampo::opciones, TipoCampo::numero, TipoCampo::fecha,
        TipoCampo::hora,    TipoCampo::check, TipoCampo::multiple, TipoCampo::texto,  TipoCampo::multilinea};
    for (int i = 0; i < 40; ++i) {
        // Position 39 would be multilinea (39 % 10 = 9); personas, which the table lacks, takes
        // its place.
        const TipoCampo t = i == 39 ? TipoCampo::personas : tipos[i % 10];
        const QString clave = QStringLiteral("c%1").arg(i);
        o.campos << Campo{
            clave, QStringLiteral("Campo número %1").arg(i), t, {"Uno", "Dos", "Tres", "Cuatro"}, i == 1};
        const std::string k = clave.toStdString();
        switch (t) {
        case TipoCampo::texto:
        case TipoCampo::multilinea:
            o.datos[k] = "Texto de ejemplo algo largo";
            break;
        case TipoCampo::fecha:
            o.datos[k] = "2025-03-07";
            break;
        case TipoCampo::hora:
            o.datos[k] = "09:30";
            break;
        case TipoCampo::multiple:
            // "Otra" is not among the four options given to the field.
            o.datos[k] = json::array{"Dos", "Otra"};
            break;
        case TipoCampo::personas:
            o.datos[k] =
                json::array{json::object{{"nombre", "Ana"}, {"dni", "1"}}, json::object{{"nombre", "Luis"}}};
            break;
        default:
            break;
        }
    }
    o.permitirBorrar = true;
    return o;
}
