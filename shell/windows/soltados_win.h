#pragma once

#include <windows.h>

#include <shellapi.h>
#include <string>
#include <vector>

namespace win {

// Makes `ventana` a target for files dropped from Explorer.
void aceptarSoltados(HWND ventana);
// Every dropped path in the order Windows lists them (an item without a path gives an empty
// text), and releases the drop.
std::vector<std::wstring> leerSoltados(HDROP soltados);

} // namespace win
