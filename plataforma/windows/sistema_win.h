#pragma once

// The shell's "open" and Explorer's selection, with plain types, shared by the application's own
// opener and the desktop shell, and run under Wine by the MinGW test program. Windows only: on
// Linux the platform library compiles this file empty.
#ifdef _WIN32

#include <windows.h>

#include <string>

namespace win {

// The shell's "open" on a document, folder or web address, owned by `dueno` (may be null):
// whether the shell reported success. The target is one argument: nothing parses it.
bool abrirConShell(const std::wstring& destino, HWND dueno = nullptr);
// Explorer's arguments that open the file's folder with the file selected: the path in double
// quotes, so that blanks and commas in it select the right file. Empty for an empty path or one
// holding a double quote (no Windows name does).
std::wstring argumentosSeleccion(const std::wstring& ruta);
// Opens Explorer on the file's folder with the file selected; false when the shell refused.
bool mostrarEnExplorador(const std::wstring& ruta, HWND dueno = nullptr);

} // namespace win

#endif
