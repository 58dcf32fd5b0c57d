#pragma once

// Plain C++, no Windows headers: also built and tested on the development machine.
#include <cstddef>
#include <string>
#include <vector>

namespace win {

// The result buffer of the open-file dialog: one full path, or the folder followed by the chosen
// names, each ended by a zero character and the list by an empty name. Gives the full paths in
// the dialog's order (folder, backslash, name). Never reads past `n` characters.
std::vector<std::wstring> partirSeleccion(const wchar_t* buffer, size_t n);

} // namespace win
