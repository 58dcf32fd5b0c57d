#include "main/arranque.h"

#include "comun/traducciones.h"
#include "datos/almacen.h"

void prepararArranque(const std::function<void()>& iniciarEscritorio) {
    if (iniciarEscritorio) iniciarEscritorio();
    instalarTraducciones();
    // Loading is synchronous: the store is complete before anything is shown.
    Almacen::yo().cargar();
}
