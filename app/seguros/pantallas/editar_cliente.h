#pragma once

#include "comun/campo.h"
#include "datos/registro.h"

#include <QList>

class QWidget;

// The fields of the client editor, in order.
const QList<Campo>& camposCliente();

// Opens the client editor over `contexto` (a new client when `r` is null). Gives the client as
// the store holds it after the edit; null when it was deleted or a new one was cancelled.
RegistroPtr editarCliente(QWidget* contexto, RegistroPtr r = {});

// Asks, then deletes the client and its live policies; true when it was deleted. The client's
// folder and appointments are left as they are. With `yaConfirmado` (the form already asked) a
// client without policies is deleted without a second question.
bool borrarCliente(QWidget* contexto, const RegistroPtr& cliente, bool yaConfirmado = false);
