#pragma once

// What Windows itself does not allow as a file or folder name beyond the forbidden characters.
// Windows only: on Linux the platform library compiles this file empty.
#ifdef _WIN32

#include <string_view>

namespace win {

// Whether `nombre` names a device rather than a file: CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9
// (also with the superscript digits ¹ ² ³), CONIN$ and CONOUT$, in any case, alone or followed by
// blanks, dots, a colon or an extension ("nul.txt" and "CON " are the device too).
bool esNombreDeDispositivo(std::wstring_view nombre);

} // namespace win

#endif
