#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win {

// The open-file dialog for documents, owned by `dueno`: the full paths chosen, in the dialog's
// order; empty when cancelled or failed (also when the names do not fit in its buffer).
std::vector<std::wstring> elegirArchivos(HWND dueno);
// The folder picker, owned by `dueno`: the chosen folder's path; empty when it cannot be made,
// is cancelled or gives no path. Needs COM on this thread. `titulo` empty: the client folder's.
std::wstring elegirCarpeta(HWND dueno, const std::wstring& titulo = {});

} // namespace win
