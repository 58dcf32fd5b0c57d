#pragma once

#include "datos/registro.h"

#include <QDate>
#include <QString>

// What a click on a line of an agenda page does. The rules say which; the screen carries it out.
struct AccionAgenda {
    enum class Tipo {
        ninguna,         // an inert line (tasks, anniversaries)
        editarCita,      // opens `cita` in the appointment editor (clicked on `dia`, when known)
        nuevaCita,       // a new appointment on `dia`, at `hora` when not empty
        abrirCliente,    // the file of client `clienteId`
        verRenovaciones, // the renewals tab
        irADia,          // the day view of `dia`
    };
    Tipo tipo = Tipo::ninguna;
    RegistroPtr cita;
    QDate dia;
    QString hora;
    QString clienteId;

    static AccionAgenda editar(RegistroPtr r, const QDate& d = {}) {
        return {Tipo::editarCita, std::move(r), d, {}, {}};
    }
    static AccionAgenda nueva(const QDate& d, const QString& h = {}) {
        return {Tipo::nuevaCita, {}, d, h, {}};
    }
    static AccionAgenda cliente(const QString& id) { return {Tipo::abrirCliente, {}, {}, {}, id}; }
    static AccionAgenda renovaciones() { return {Tipo::verRenovaciones, {}, {}, {}, {}}; }
    static AccionAgenda verDia(const QDate& d) { return {Tipo::irADia, {}, d, {}, {}}; }
    bool activa() const { return tipo != Tipo::ninguna; }
};
