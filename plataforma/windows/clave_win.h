#pragma once

// The Windows data protection (DPAPI) of the synchronisation key for the current user, with plain
// bytes, so that the MinGW test program runs it under Wine without Qt. Windows only: on Linux the
// platform library compiles this file empty.
#ifdef _WIN32

#include <optional>
#include <string>

namespace win {

// The bytes protected for the current Windows user; nothing when the system refuses.
std::optional<std::string> protegerDatos(const std::string& plano);
// The plain bytes; nothing when the value is damaged, was protected by another user or on another
// computer, or is not a protected value at all.
std::optional<std::string> desprotegerDatos(const std::string& protegido);

} // namespace win

#endif
