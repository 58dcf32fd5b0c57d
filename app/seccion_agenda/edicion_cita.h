#pragma once

#include "datos/json.h"
#include "datos/registro.h"

#include <QDate>
#include <QString>
#include <optional>

// The starting values of a new appointment: the day (today when none), the time (none when
// empty), "No se repite", then every entry of `extra` over them.
json::object datosNuevaCita(const QDate& dia, const QString& hora, const json::object& extra);

// What the editor's answer did to the store.
enum class ResultadoCita { nada, guardada, borrada };
// Applies the record form's answer for appointment `r` (null for a new one): nothing when it was
// dismissed, deletion on its delete request (only for an existing record), otherwise the values
// saved as a "cita", replacing `r`'s values or as a new record.
ResultadoCita aplicarRespuestaCita(const RegistroPtr& r, const std::optional<json::object>& respuesta);
