#pragma once

#include "base/json.h"
#include "datos/registro.h"

#include <QDate>
#include <QString>
#include <optional>

class Deshacer;

// The starting values of a new appointment: the day (today when none), the time (none when
// empty), "No se repite", a reminder 15 minutes before when there is a time, then every entry of
// `extra` over them.
json::object datosNuevaCita(const QDate& dia, const QString& hora, const json::object& extra);

// What the editor's answer did to the store.
enum class ResultadoCita { nada, guardada, borrada, diaQuitado };
// Whether the answer is the form's delete request.
bool pideBorrar(const std::optional<json::object>& respuesta);
// Applies the record form's answer for appointment `r` (null for a new one): nothing when it was
// dismissed, deletion on its delete request (only for an existing record), otherwise the values
// saved as a "cita", replacing `r`'s values or as a new record. With `soloDia`, the delete
// request takes only that day out of the series and keeps the rest. What a delete did goes into
// `deshacer` when given.
ResultadoCita aplicarRespuestaCita(const RegistroPtr& r, const std::optional<json::object>& respuesta,
                                   Deshacer* deshacer = nullptr, const std::optional<QDate>& soloDia = {});
