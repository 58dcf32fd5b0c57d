/*
 * Turns a window into a drop target and reads what is dropped on it; leerSoltados ends the
 * handle's life, so a drop can be read once.
 */
#include "soltados_win.h"

namespace win {

void aceptarSoltados(HWND ventana) {
    DragAcceptFiles(ventana, TRUE);
}

std::vector<std::wstring> leerSoltados(HDROP soltados) {
    std::vector<std::wstring> rutas;
    const UINT n = DragQueryFileW(soltados, 0xFFFFFFFF, nullptr, 0);
    rutas.reserve(n);
    for (UINT k = 0; k < n; ++k) {
        const UINT largo = DragQueryFileW(soltados, k, nullptr, 0);
        std::wstring ruta;
        if (largo > 0) {
            // One more for the closing zero; the returned count leaves it out, so the next resize
            // trims it.
            ruta.resize(largo + 1);
            const UINT copiados = DragQueryFileW(soltados, k, ruta.data(), largo + 1);
            ruta.resize(copiados);
        }
        rutas.push_back(std::move(ruta));
    }
    DragFinish(soltados);
    return rutas;
}

} // namespace win
