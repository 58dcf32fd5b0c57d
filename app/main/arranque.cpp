#include "main/arranque.h"

#include "comun/traducciones.h"
#include "datos/almacen.h"
#include "main/instancia_unica.h"

#include <stdexcept>

void prepararArranque(const std::function<void()>& iniciarEscritorio,
                      const std::function<void()>& mientrasSeLee) {
    // Nothing may read or write the agenda before this program holds it (the program has normally
    // taken it already, first of all; tests and tools come straight here).
    if (InstanciaUnica::yo().tomar(Almacen::ficheroLocal(), 0) != InstanciaUnica::Inicio::primera)
        throw std::runtime_error("la agenda ya está abierta en otra copia del programa");
    InstanciaUnica::yo().escuchar();
    // The file is read on another core while the rest of the start runs on this one.
    Almacen::precargar(Almacen::ficheroLocal());
    if (iniciarEscritorio) iniciarEscritorio();
    instalarTraducciones();
    if (mientrasSeLee) mientrasSeLee();
    // Loading is synchronous: the store is complete before anything is shown.
    Almacen::yo().cargar();
}
