#ifdef _WIN32

#include "plataforma/windows/nombres_win.h"

#include <algorithm>
#include <cwctype>
#include <string>

namespace win {

bool esNombreDeDispositivo(std::wstring_view nombre) {
    // Windows looks only at the part before the first dot or colon, without trailing blanks.
    std::wstring base(nombre.substr(0, std::min(nombre.find_first_of(L".:"), nombre.size())));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t& c : base)
        c = wchar_t(std::towupper(c));
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$")
        return true;
    if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT"))) {
        const wchar_t d = base[3];
        return (d >= L'0' && d <= L'9') || d == L'\u00b9' || d == L'\u00b2' || d == L'\u00b3';
    }
    return false;
}

} // namespace win

#endif
