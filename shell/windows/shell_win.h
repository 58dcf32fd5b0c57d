#pragma once

#include <windows.h>

#include <string>

namespace win {

// The shell's "open" on a document, folder or web address, owned by `dueno`: whether the shell
// reported success.
bool abrir(HWND dueno, const std::wstring& destino);
// Opens Explorer on the file's folder with the file selected. The path goes in double quotes,
// so that blanks in it select the right file.
void mostrarEnCarpeta(HWND dueno, const std::wstring& ruta);

} // namespace win
