#include "texto_win.h"

#include <windows.h>

#include <shellapi.h>

namespace win {

std::string aUtf8(const std::wstring& texto) {
    if (texto.empty()) return {};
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

} // namespace win
