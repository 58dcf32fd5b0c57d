#pragma once

#include "datos/registro.h"

#include <QList>
#include <QString>

// Display name: a company's "nombre", or "apellidos, nombre" (the non-empty ones) of a person.
QString nombreCliente(const Registro& cliente);
// The normal form without anything but a-z, digits and ñ.
QString compacto(const QString& texto);
// Sort key: the compact display name in upper case; compared by character code ("Ñ" after "Z").
QString claveOrdenCliente(const Registro& cliente);
// Whether every word of the query is in the text (as typed, or in compact form).
bool coincide(const QString& texto, const QString& consulta);
// The words of a query: its normal form split at white space.
QStringList palabrasConsulta(const QString& consulta);
// Everything searchable of a policy (its values flattened, but its client and renewal marks).
QString textoPoliza(const Registro& poliza);
// Everything searchable of a client and its live policies.
QString textoBusquedaCliente(const Registro& cliente);
// The live clients that match the query, in store order (callers sort).
QList<RegistroPtr> buscarClientes(const QString& consulta);
