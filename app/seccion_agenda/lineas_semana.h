#pragma once

#include "seccion_agenda/accion_agenda.h"
#include "seguros/renovaciones.h"

#include <QDate>
#include <QList>
#include <QString>

// One line of a day's block in the week view: its date header, then the renewals, anniversaries
// and appointments of the day (tasks are not shown there).
struct LineaBloque {
    enum class Tipo { cabecera, renovacion, aniversario, cita };
    Tipo tipo = Tipo::cita;
    QDate dia;
    QString texto;
    bool hoy = false;     // a header of today: in red
    bool tachado = false; // a handled renewal
    // A click on the text; the header's "Nueva cita" button is `AccionAgenda::nueva(dia)`.
    AccionAgenda accion;
    // Where the line comes from. A week holds thousands of lines: the text (and a renewal's mark
    // and action) of one is worked out only when it is shown; until then `completa` is false.
    Renovacion renovacion;
    RegistroPtr registro; // the anniversary or the appointment
    bool completa = true;
};

// The lines of the block of `dia`, header first; without `completas`, left for `completarLinea`.
QList<LineaBloque> lineasBloque(const QDate& dia, const QDate& hoy, bool completas = true);
void completarLinea(LineaBloque& l);
