#include "seleccion_multiple.h"

namespace win {

std::vector<std::wstring> partirSeleccion(const wchar_t* buffer, size_t n) {
    std::vector<std::wstring> partes;
    size_t i = 0;
    while (i < n && buffer[i] != L'\0') {
        const size_t inicio = i;
        while (i < n && buffer[i] != L'\0')
            ++i;
        if (i == n) break; // a name without its end: the buffer was cut, ignore the piece
        partes.emplace_back(buffer + inicio, i - inicio);
        ++i;
    }
    if (partes.size() <= 1) return partes;
    std::vector<std::wstring> rutas;
    rutas.reserve(partes.size() - 1);
    for (size_t k = 1; k < partes.size(); ++k)
        rutas.push_back(partes[0] + L"\\" + partes[k]);
    return rutas;
}

} // namespace win
