#include "shell_win.h"

#include <shellapi.h>

namespace win {

bool abrir(HWND dueno, const std::wstring& destino) {
    const HINSTANCE r = ShellExecuteW(dueno, L"open", destino.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(r) > 32;
}

void mostrarEnCarpeta(HWND dueno, const std::wstring& ruta) {
    const std::wstring parametros = L"/select,\"" + ruta + L"\"";
    ShellExecuteW(dueno, L"open", L"explorer.exe", parametros.c_str(), nullptr, SW_SHOWNORMAL);
}

} // namespace win
