/*
 * Converts text between UTF-16 and UTF-8, and uses that to give the program's arguments and
 * folder. Conversion is strict: one invalid sequence empties the whole result, so an empty result
 * can come from empty or from invalid input.
 */
#include "texto_win.h"

#include <windows.h>

#include <shellapi.h>

namespace win {

std::string aUtf8(const std::wstring& texto) {
    if (texto.empty()) return {};
    // The first call only measures and the second fills. The length is passed, so no closing zero
    // is counted: "ñ", one UTF-16 unit, gives n = 2.
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, texto.data(), int(texto.size()), nullptr,
                                      0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(size_t(n), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, texto.data(), int(texto.size()), out.data(), n,
                            nullptr, nullptr) != n)
        return {};
    return out;
}

std::wstring deUtf8(const std::string& texto) {
    if (texto.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data(), int(texto.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(size_t(n), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data(), int(texto.size()), out.data(), n) !=
        n)
        return {};
    return out;
}

std::vector<std::string> argumentosPrograma() {
    std::vector<std::string> args;
    int n = 0;
    LPWSTR* lista = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!lista) return args;
    for (int k = 1; k < n; ++k)
        args.push_back(aUtf8(lista[k]));
    LocalFree(lista);
    return args;
}

std::string carpetaPrograma() {
    // Long paths: the buffer grows until the whole name fits.
    std::wstring ruta(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, ruta.data(), DWORD(ruta.size()));
        if (n == 0) return {};
        // A cut name returns the buffer's full size, so only a smaller count proves that it
        // fitted: 260 out of 260 means another try with 520.
        if (n < ruta.size()) {
            ruta.resize(n);
            break;
        }
        // Doubling from 260 goes through 16640 to 33280, where it gives up.
        if (ruta.size() >= 32768) return {};
        ruta.resize(ruta.size() * 2);
    }
    const size_t barra = ruta.find_last_of(L"\\/");
    return barra == std::wstring::npos ? std::string() : aUtf8(ruta.substr(0, barra));
}

} // namespace win
