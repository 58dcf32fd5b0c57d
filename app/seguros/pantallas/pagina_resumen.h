#pragma once

#include "marco/pantallas/pantalla_pestana.h"

#include <functional>

// The right page of the clients tab in the two-page layout: the portfolio summary. The summary
// registers itself here when the library loads, so the clients tab knows only this seam.
using FabricaResumen = std::function<PantallaPestana*()>;

// Registers the summary page, replacing any earlier one.
void registrarResumen(FabricaResumen fabrica);
// A new summary page: the registered one, or a green page titled "Resumen de la cartera" alone.
// The clients tab passes its own refreshes on to it.
PantallaPestana* crearResumen();
