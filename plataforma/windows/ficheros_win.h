#pragma once

// Win32 file primitives of the local agenda and the export, with plain types only (UTF-16 paths,
// bytes), so that a MinGW test program runs them under Wine without Qt. The whole file is for
// Windows: on Linux the platform library compiles it empty.
#ifdef _WIN32

#include <cstddef>
#include <string>

namespace win {

// `ruta` as the file system itself sees it: made absolute and normalised the way Win32 does
// (slashes to backslashes, "." and ".." resolved, trailing dots and blanks of each name dropped,
// so it names the same file that Qt and Explorer name), then given the "\\?\" prefix ("\\?\UNC\"
// for a network path) so that paths longer than MAX_PATH work. Empty when it cannot be made.
std::wstring rutaExtendida(const std::wstring& ruta);

// Where a durable replacement stopped.
enum class FaseReemplazo {
    hecho,     // the file was replaced
    destino,   // the target is not a regular file (a folder, for instance): nothing was touched
    temporal,  // the temporary could not be created, written or flushed: nothing else was touched
    renombrar, // the final rename failed: the target and its backup are as they were
};

struct ResultadoReemplazo {
    FaseReemplazo fase = FaseReemplazo::hecho;
    unsigned long codigo = 0; // the system's error code when it failed
    bool copiaRotada = false; // the previous version is now the ".bak"
    bool ok() const { return fase == FaseReemplazo::hecho; }
};

// The suffix of this process's temporary files (".tmp-" and the process id): two processes
// never write through the same temporary.
std::wstring sufijoTemporal();

// Replaces `destino` with the `n` bytes at `datos` so that a crash or a failure at any moment
// leaves a whole file under the name: the bytes go to `destino` + `sufijoTemporal()` and are
// flushed to the disk; the current file gets a second name `destino`.bak + `sufijoTemporal()` (a hard link,
// or a flushed copy where links are not possible); the temporary is renamed over `destino` with
// write-through; only then does the second name replace `destino`.bak. A failure before the last step leaves
// `destino` and `destino`.bak as they were and removes what it made. Not being able to keep the previous
// version does not stop the replacement (the older backup stays).
ResultadoReemplazo reemplazarDuradero(const std::wstring& destino, const char* datos, std::size_t n);

// The system's text for an error code, in the user's language, without the final line break.
std::wstring textoError(unsigned long codigo);

// The user's Documents folder for the export: `perfil`\Documents when that folder exists (the
// documented place); when it does not (Documents moved elsewhere, to OneDrive for instance) the
// folder Windows knows as the user's Documents; `perfil`\Documents again when Windows knows none,
// so that the export fails at its write with that path. Empty when `perfil` is empty.
std::wstring carpetaDocumentos(const std::wstring& perfil);

} // namespace win

#endif
