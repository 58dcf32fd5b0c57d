#pragma once

#include "base/json.h"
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
    // The day of `r` that was clicked, when it was opened from a day: deleting a repeating
    // appointment then asks whether to take only that day out of its series.
    std::optional<QDate> ocurrencia = {};
};

// The answer to "¿Borrar solo este día o toda la serie?".
enum class BorrarSerie { ninguno, soloEsteDia, todaLaSerie };
BorrarSerie preguntarBorrarSerie(QWidget* contexto);

// Opens the appointment editor over `contexto` and returns when it closes, having saved or
// deleted the appointment through the store as the user asked (or nothing when cancelled). A
// deletion is announced with a message that offers to undo it.
void editarCita(QWidget* contexto, const OpcionesCita& opciones = {});
