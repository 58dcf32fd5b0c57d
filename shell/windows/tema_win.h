#pragma once

#include <windows.h>

#include <optional>

namespace win {

// Whether the user's apps use the dark mode, from the user's registry; nothing when the setting
// is missing or is not a number.
std::optional<bool> temaOscuro();

// Draws the window's frame dark exactly when the user's apps use the dark mode. When the setting
// cannot be read, nothing changes.
void aplicarTema(HWND ventana);
// Whether a top-level message says that the colour mode or the colourisation may have changed.
bool esCambioDeTema(UINT mensaje, LPARAM lParam);

} // namespace win
