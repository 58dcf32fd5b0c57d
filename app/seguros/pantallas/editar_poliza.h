#pragma once

#include "datos/registro.h"

#include <QString>

class QWidget;

// Opens the policy editor over `contexto` and returns when it closes, having saved the policy of
// client `clienteId` (new when `p` is null) or deleted it through the store as the user asked.
void editarPoliza(QWidget* contexto, const QString& clienteId, RegistroPtr p = {});
// Deletes the policy and says so in a message of `contexto`'s window that offers to undo it.
void borrarPoliza(QWidget* contexto, const QString& id);

// Opens the policy's page, or its company's website, with the system. Without a web address to
// open, and while `contexto` is still shown, says so in a short message.
void abrirEnlacePoliza(QWidget* contexto, const RegistroPtr& poliza);
