/*
 * Shows the system's two pickers and turns their answers into plain path strings. The file picker
 * writes the whole selection into one buffer, which partirSeleccion splits; the folder picker
 * drives a COM object whose interfaces are released here by hand. Both block until the user
 * answers, and a cancel and a failure look the same to the caller.
 */
#include "dialogos_win.h"

#include "seleccion_multiple.h"

#include <commdlg.h>
#include <shobjidl.h>

namespace win {

namespace {
constexpr size_t kCaracteresResultado = 65536;
} // namespace

std::vector<std::wstring> elegirArchivos(HWND dueno) {
    // Zeroed because the dialog also reads it, as the initial file name: an empty one proposes
    // none.
    std::vector<wchar_t> buffer(kCaracteresResultado, L'\0');
    // Pairs of name and pattern; the literal's own final zero ends the list.
    static const wchar_t kFiltros[] =
        L"Todos los documentos\0*.*\0PDF\0*.pdf\0Im\u00e1genes\0*.jpg;*.jpeg;*.png\0";

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = dueno;
    ofn.lpstrFilter = kFiltros;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = DWORD(buffer.size());
    ofn.lpstrTitle = L"Elige los documentos que quieres guardar";
    // OFN_EXPLORER makes a multiple selection come separated by zero characters, the form
    // partirSeleccion splits.
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&ofn)) return {};
    return partirSeleccion(buffer.data(), buffer.size());
}

std::wstring elegirCarpeta(HWND dueno, const std::wstring& titulo) {
    IFileOpenDialog* dialogo = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&dialogo))))
        return {};
    std::wstring ruta;
    FILEOPENDIALOGOPTIONS opciones = 0;
    // Added to the options already set, so the defaults stay; FOS_FORCEFILESYSTEM limits the
    // choice to items with a file system path, which is asked for below.
    if (SUCCEEDED(dialogo->GetOptions(&opciones)))
        dialogo->SetOptions(opciones | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    dialogo->SetTitle(titulo.empty() ? L"Elige la carpeta de los clientes" : titulo.c_str());
    if (SUCCEEDED(dialogo->Show(dueno))) {
        IShellItem* elegido = nullptr;
        if (SUCCEEDED(dialogo->GetResult(&elegido)) && elegido) {
            PWSTR texto = nullptr;
            if (SUCCEEDED(elegido->GetDisplayName(SIGDN_FILESYSPATH, &texto)) && texto) ruta = texto;
            // Reached on failure too: CoTaskMemFree accepts null.
            CoTaskMemFree(texto);
            elegido->Release();
        }
    }
    dialogo->Release();
    return ruta;
}

} // namespace win
