#pragma once

#include "datos/json.h"
#include "datos/registro.h"

#include <QDate>
#include <QString>
#include <optional>

class QWidget;

// The named arguments of the appointment editor, all optional:
//   editarCita(this, {.r = cita});
//   editarCita(this, {.dia = d, .hora = "09:00"});
//   editarCita(this, {.extra = {{"clienteId", id}, {"titulo", nombre}}});
struct OpcionesCita {
    RegistroPtr r = {};               // the appointment to edit; none for a new one
    std::optional<QDate> dia = {};    // the date proposed for a new one (today when absent)
    std::optional<QString> hora = {}; // its start time "HH:mm" (none when absent)
    json::object extra = {};          // further values of a new one, over the proposed ones
};

// Opens the appointment editor over `contexto` and returns when it closes, having saved or
// deleted the appointment through the store as the user asked (or nothing when cancelled).
void editarCita(QWidget* contexto, const OpcionesCita& opciones = {});
