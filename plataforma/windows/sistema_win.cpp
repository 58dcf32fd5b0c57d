#ifdef _WIN32

#include "plataforma/windows/sistema_win.h"

// <windows.h> (from the header) must come before <shellapi.h>.
#include <shellapi.h>

namespace win {

namespace {

bool ejecutar(HWND dueno, const wchar_t* fichero, const wchar_t* argumentos) {
    // ShellExecuteW gives a value above 32 on success, an error number otherwise.
    const HINSTANCE r = ShellExecuteW(dueno, L"open", fichero, argumentos, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(r) > 32;
}

} // namespace

bool abrirConShell(const std::wstring& destino, HWND dueno) {
    if (destino.empty()) return false;
    return ejecutar(dueno, destino.c_str(), nullptr);
}

std::wstring argumentosSeleccion(const std::wstring& ruta) {
    if (ruta.empty() || ruta.find(L'"') != std::wstring::npos) return {};
    return L"/select,\"" + ruta + L"\"";
}

bool mostrarEnExplorador(const std::wstring& ruta, HWND dueno) {
    const std::wstring argumentos = argumentosSeleccion(ruta);
    if (argumentos.empty()) return false;
    return ejecutar(dueno, L"explorer.exe", argumentos.c_str());
}

} // namespace win

#endif
