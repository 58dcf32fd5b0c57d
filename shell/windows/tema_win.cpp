/*
 * Reads the user's colour mode from the registry and applies it to a window's frame. Nothing is
 * cached, so calling aplicarTema again after a message that esCambioDeTema recognises picks up the
 * new value.
 */
#include "tema_win.h"

#include <cwchar>
#include <dwmapi.h>

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

namespace win {

std::optional<bool> temaOscuro() {
    DWORD claro = 1;
    DWORD tamano = sizeof(claro);
    const LSTATUS r =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &claro, &tamano);
    if (r != ERROR_SUCCESS) return std::nullopt;
    // The setting says "light", hence the inversion: 0 gives dark, 1 gives light.
    return claro == 0;
}

void aplicarTema(HWND ventana) {
    const std::optional<bool> oscuroSegunUsuario = temaOscuro();
    if (!oscuroSegunUsuario) return;
    // The attribute is read as a four-byte BOOL; a C++ bool would have the wrong size.
    const BOOL oscuro = *oscuroSegunUsuario ? TRUE : FALSE;
    DwmSetWindowAttribute(ventana, DWMWA_USE_IMMERSIVE_DARK_MODE, &oscuro, sizeof(oscuro));
}

bool esCambioDeTema(UINT mensaje, LPARAM lParam) {
    if (mensaje == WM_DWMCOLORIZATIONCOLORCHANGED) return true;
    // Switching the apps' colour mode announces "ImmersiveColorSet".
    if (mensaje == WM_SETTINGCHANGE && lParam) {
        const wchar_t* area = reinterpret_cast<const wchar_t*>(lParam);
        return std::wcscmp(area, L"ImmersiveColorSet") == 0;
    }
    return false;
}

} // namespace win
