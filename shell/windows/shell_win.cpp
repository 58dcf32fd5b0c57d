/*
 * Forwards both calls to the platform layer's shell functions, which take the window last.
 */
#include "shell_win.h"

#include "plataforma/windows/sistema_win.h"

namespace win {

bool abrir(HWND dueno, const std::wstring& destino) {
    return abrirConShell(destino, dueno);
}

void mostrarEnCarpeta(HWND dueno, const std::wstring& ruta) {
    mostrarEnExplorador(ruta, dueno);
}

} // namespace win
