#ifdef _WIN32

#include "plataforma/windows/ficheros_win.h"

// <windows.h> must come first for the other Windows headers; the blank line keeps clang-format
// from sorting the block.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif

namespace win {

namespace {

bool esCarpeta(const std::wstring& ruta) {
    const DWORD a = GetFileAttributesW(ruta.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A file's data on the disk, not only in the cache.
bool volcar(const std::wstring& ruta) {
    HANDLE h = CreateFileW(ruta.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = FlushFileBuffers(h);
    CloseHandle(h);
    return ok;
}

// Writes every byte and flushes; false with the error in `codigo` otherwise.
bool escribirTemporal(const std::wstring& tmp, const char* datos, std::size_t n, DWORD* codigo) {
    HANDLE h =
        CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *codigo = GetLastError();
        return false;
    }
    bool ok = true;
    std::size_t hecho = 0;
    while (ok && hecho < n) {
        DWORD escritos = 0;
        const DWORD trozo = DWORD(std::min<std::size_t>(n - hecho, std::size_t(1) << 24));
        ok = WriteFile(h, datos + hecho, trozo, &escritos, nullptr) && escritos > 0;
        if (!ok && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
        hecho += escritos;
    }
    ok = ok && FlushFileBuffers(h);
    if (!ok) *codigo = GetLastError();
    if (!CloseHandle(h) && ok) {
        *codigo = GetLastError();
        ok = false;
    }
    return ok;
}

// The current file under a second name, on the disk: a hard link costs nothing and cannot be
// half made; where the volume has no links (some network shares), a flushed copy.
bool segundoNombre(const std::wstring& actual, const std::wstring& nombre) {
    DeleteFileW(nombre.c_str());
    if (CreateHardLinkW(nombre.c_str(), actual.c_str(), nullptr)) return true;
    if (CopyFileW(actual.c_str(), nombre.c_str(), FALSE) && volcar(nombre)) return true;
    DeleteFileW(nombre.c_str());
    return false;
}

} // namespace

std::wstring rutaExtendida(const std::wstring& ruta) {
    if (ruta.empty()) return {};
    std::wstring r = ruta;
    std::replace(r.begin(), r.end(), L'/', L'\\');
    // Already in the extended form: the caller meant it exactly.
    if (r.rfind(L"\\\\?\\", 0) == 0) return r;
    DWORD n = GetFullPathNameW(r.c_str(), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::wstring completa(n, L'\0');
    n = GetFullPathNameW(r.c_str(), n, completa.data(), nullptr);
    if (n == 0 || n >= completa.size()) return {};
    completa.resize(n);
    if (completa.rfind(L"\\\\.\\", 0) == 0) return {}; // a device, never a file of ours
    if (completa.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + completa.substr(2);
    return L"\\\\?\\" + completa;
}

std::wstring sufijoTemporal() {
    return L".tmp-" + std::to_wstring(GetCurrentProcessId());
}

ResultadoReemplazo reemplazarDuradero(const std::wstring& destino, const char* datos, std::size_t n) {
    ResultadoReemplazo res;
    const std::wstring dest = rutaExtendida(destino);
    if (dest.empty()) {
        res.fase = FaseReemplazo::destino;
        res.codigo = ERROR_INVALID_NAME;
        return res;
    }
    const std::wstring tmp = dest + sufijoTemporal();
    const std::wstring bak = dest + L".bak";
    const std::wstring bakNueva = bak + sufijoTemporal();

    // A folder (or anything but a file) under the name cannot be replaced: stop before a byte
    // is written, so that the backup is never touched for a save that cannot happen.
    const DWORD atributos = GetFileAttributesW(dest.c_str());
    const bool hayActual = atributos != INVALID_FILE_ATTRIBUTES;
    if (hayActual && (atributos & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        res.fase = FaseReemplazo::destino;
        res.codigo = ERROR_DIRECTORY_NOT_SUPPORTED;
        return res;
    }

    DWORD codigo = 0;
    if (!escribirTemporal(tmp, datos, n, &codigo)) {
        DeleteFileW(tmp.c_str());
        res.fase = FaseReemplazo::temporal;
        res.codigo = codigo;
        return res;
    }

    const bool segundo = hayActual && segundoNombre(dest, bakNueva);

    if (!MoveFileExW(tmp.c_str(), dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        res.fase = FaseReemplazo::renombrar;
        res.codigo = GetLastError();
        DeleteFileW(tmp.c_str());
        if (segundo) DeleteFileW(bakNueva.c_str());
        return res;
    }

    // The new file is in place: only now may the previous version replace the older backup.
    if (segundo) {
        res.copiaRotada =
            MoveFileExW(bakNueva.c_str(), bak.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!res.copiaRotada) DeleteFileW(bakNueva.c_str());
    }
    return res;
}

std::wstring textoError(unsigned long codigo) {
    wchar_t* texto = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, DWORD(codigo), 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    std::wstring res;
    if (n > 0 && texto) res.assign(texto, n);
    LocalFree(texto);
    while (!res.empty() && (res.back() == L'\n' || res.back() == L'\r' || res.back() == L' '))
        res.pop_back();
    if (res.empty()) res = L"error " + std::to_wstring(codigo);
    return res;
}

std::wstring carpetaDocumentos(const std::wstring& perfil) {
    if (perfil.empty()) return {};
    const std::wstring propia = perfil + L"\\Documents";
    if (esCarpeta(propia)) return propia;
    PWSTR conocida = nullptr;
    std::wstring res = propia;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &conocida)) && conocida &&
        esCarpeta(conocida))
        res = conocida;
    CoTaskMemFree(conocida);
    return res;
}

} // namespace win

#endif
