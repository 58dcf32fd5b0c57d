#ifdef _WIN32

#include "plataforma/windows/clave_win.h"

// <windows.h> must come before <dpapi.h>; the blank line keeps clang-format from sorting them.
#include <windows.h>

#include <dpapi.h>

namespace win {

namespace {

DATA_BLOB blob(const std::string& s) {
    return DATA_BLOB{DWORD(s.size()), reinterpret_cast<BYTE*>(const_cast<char*>(s.data()))};
}

} // namespace

std::optional<std::string> protegerDatos(const std::string& plano) {
    DATA_BLOB entrada = blob(plano);
    DATA_BLOB salida{};
    if (!CryptProtectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &salida))
        return std::nullopt;
    std::string res(reinterpret_cast<const char*>(salida.pbData), salida.cbData);
    LocalFree(salida.pbData);
    return res;
}

std::optional<std::string> desprotegerDatos(const std::string& protegido) {
    if (protegido.empty()) return std::nullopt;
    DATA_BLOB entrada = blob(protegido);
    DATA_BLOB salida{};
    if (!CryptUnprotectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &salida))
        return std::nullopt;
    std::string res(reinterpret_cast<const char*>(salida.pbData), salida.cbData);
    // The plain key lives on only in the result.
    SecureZeroMemory(salida.pbData, salida.cbData);
    LocalFree(salida.pbData);
    return res;
}

} // namespace win

#endif
