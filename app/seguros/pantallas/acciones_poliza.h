#pragma once

#include "datos/registro.h"

#include <functional>

class QWidget;

// What the policy screens do with one policy beyond showing it: open its web page and edit it, as
// the client file does. Set once where those operations live; a screen only calls them.
struct AccionesPoliza {
    std::function<void(QWidget* contexto, const RegistroPtr& poliza)> abrirEnlace;
    std::function<void(QWidget* contexto, const QString& clienteId, const RegistroPtr& poliza)> editar;
};
AccionesPoliza& accionesPoliza();
