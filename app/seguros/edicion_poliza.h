#pragma once

#include "base/json.h"
#include "datos/registro.h"

#include <QDate>
#include <QString>

// The values a new policy of a client starts with: in force, yearly, from today for a year.
json::object datosNuevaPoliza(const QString& clienteId, const QDate& hoy);

// What the policy editor stores from the form's answer: the values of other branch groups that
// the final field list no longer holds, and the heading keys, are dropped; the policy belongs to
// `clienteId`; the plate is kept in upper case. Values no field knows ("gestionadas") pass as
// they are.
json::object valoresPolizaAGuardar(const json::object& respuesta, const QString& clienteId);

// The web address of a policy's page: its "enlace", else the "web" of the first company of the
// settings with its name, as the desktop's web-link check gives it. Empty when there is none, and
// also when it is not an http or https address: these values come from other computers, and a
// path or another scheme must not be handed to the system to run.
QString enlacePoliza(const Registro& poliza);
