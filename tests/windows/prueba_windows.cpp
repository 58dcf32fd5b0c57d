// The Win32 primitives of the application and the Qt-free pieces of the shell, run for real: this
// program is cross-compiled with MinGW and run under Wine by scripts/prueba_windows.sh. Every case
// prints its name; the program ends with a non-zero status when any check failed.
//
// Arguments: the size in bytes past which the script made every write of this program fail (the
// "disk" is full there); then the text "Ñandú y Núñez", to check how the command line is split.
#include "plataforma/windows/clave_win.h"
#include "plataforma/windows/ficheros_win.h"
#include "plataforma/windows/nombres_win.h"
#include "plataforma/windows/sistema_win.h"
#include "seleccion_multiple.h"
#include "soltados_win.h"
#include "tema_win.h"
#include "texto_win.h"

// <windows.h> comes through the headers above; <shlobj.h> needs it first.
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Counts failed checks, not failed cases; caso() compares it before and after a body, and wmain
// turns it into the exit status.
int g_fallos = 0;
// Name of the running case, set by caso() so that comprobar() can say where a failure belongs.
std::string g_caso;
std::wstring g_raiz;                     // a fresh folder of this run
size_t g_lleno = 0;                      // no file of this program can grow past this size
HANDLE g_abierto = INVALID_HANDLE_VALUE; // a file another program holds open

std::string u8(const std::wstring& w) {
    return win::aUtf8(w);
}

// Returns the condition it was given, so that a case can stop when the rest makes no sense without
// it, as in "if (!COMPROBAR(x)) return;". A failure is printed and counted but never ends the
// program. Details are cut at 120 bytes, since some values compared run to thousands.
bool comprobar(bool bien, const char* texto, int linea, std::string detalle = {}) {
    if (!bien) {
        if (detalle.size() > 120) detalle = detalle.substr(0, 120) + "…";
        ++g_fallos;
        std::printf("FALLO [%s] línea %d: %s%s%s\n", g_caso.c_str(), linea, texto,
                    detalle.empty() ? "" : " — ", detalle.c_str());
    }
    return bien;
}
#define COMPROBAR(c) comprobar((c), #c, __LINE__)
// Prints only the left value, so the one under test goes first. That expression is evaluated
// twice, once to compare and once to print it even when the check passes: do not put a call with
// side effects here.
#define COMPROBAR_IGUAL(a, b) comprobar((a) == (b), #a " == " #b, __LINE__, u8(L"") + "«" + ver(a) + "»")

// The overloads of ver() turn each compared type into text for a failure. Do not pass a bare
// string literal: a pointer converts to bool before it converts to std::string, and "true" would
// be printed. A new type used on the left of COMPROBAR_IGUAL needs its own overload.
std::string ver(const std::string& s) {
    return s;
}
std::string ver(const std::wstring& s) {
    return u8(s);
}
std::string ver(size_t n) {
    return std::to_string(n);
}
std::string ver(bool b) {
    return b ? "true" : "false";
}
// A missing value is shown as "(nada)", which tells a file that could not be read from an empty
// one.
std::string ver(const std::optional<std::string>& s) {
    return s ? *s : std::string("(nada)");
}
std::string ver(const std::optional<bool>& b) {
    return b ? ver(*b) : std::string("(nada)");
}
std::string ver(win::FaseReemplazo f) {
    return std::to_string(int(f));
}
std::string ver(const std::vector<std::wstring>& v) {
    std::string s;
    for (const auto& e : v)
        s += u8(e) + "|";
    return s;
}

// Cases must not be nested, because the name is a single global and the inner one would stay in
// place. The output is flushed after each case so that, should a later one crash, the results so
// far are not lost in the buffer.
void caso(const char* nombre, const std::function<void()>& cuerpo) {
    g_caso = nombre;
    const int antes = g_fallos;
    cuerpo();
    std::printf("%s %s\n", g_fallos == antes ? "ok   " : "FALLO", nombre);
    std::fflush(stdout);
}

// ---- files ------------------------------------------------------------------------------------

std::optional<std::string> leer(const std::wstring& ruta) {
    // Opening only for reading and sharing reads lets this work while g_abierto holds the same
    // file. A folder cannot be opened this way, so it gives no value, just like a missing file.
    HANDLE h = CreateFileW(win::rutaExtendida(ruta).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string res;
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        res.append(buf, n);
    CloseHandle(h);
    return res;
}

bool escribir(const std::wstring& ruta, const std::string& datos) {
    HANDLE h = CreateFileW(win::rutaExtendida(ruta).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    // The count is compared as well as the result, since a write may be accepted only in part.
    const bool ok = WriteFile(h, datos.data(), DWORD(datos.size()), &n, nullptr) && n == datos.size();
    CloseHandle(h);
    return ok;
}

bool existe(const std::wstring& ruta) {
    // True for folders too, not just for files.
    return GetFileAttributesW(win::rutaExtendida(ruta).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The result is not checked, and a folder that already exists is reused with its contents, so each
// case needs a name of its own.
std::wstring carpetaNueva(const std::wstring& nombre) {
    const std::wstring ruta = g_raiz + L"\\" + nombre;
    CreateDirectoryW(win::rutaExtendida(ruta).c_str(), nullptr);
    return ruta;
}

// The names in a folder, as the file system holds them.
std::set<std::wstring> nombresEn(const std::wstring& carpeta) {
    std::set<std::wstring> res;
    WIN32_FIND_DATAW d;
    // FindFirstFileW already gives the first entry, which is why the loop tests at its end.
    HANDLE h = FindFirstFileW((win::rutaExtendida(carpeta) + L"\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return res;
    do {
        const std::wstring n = d.cFileName;
        if (n != L"." && n != L"..") res.insert(n);
    } while (FindNextFileW(h, &d));
    FindClose(h);
    return res;
}

// Repeatable contents: the same size and seed give the same bytes, so a test can compare without
// keeping a copy. The offsets go 0, 7, 14 up to 56, then 63 % 61 = 2, and come round again only
// after 61 bytes.
std::string grande(size_t n, char semilla) {
    std::string s(n, '\0');
    for (size_t k = 0; k < n; ++k)
        s[k] = char(semilla + k * 7 % 61);
    return s;
}

void casosRutas() {
    // The prefix turns off Windows' own clean-up of a path, so that clean-up has to be done first:
    // slashes, "." and "..", and the dots and blanks at the end. A path that already has the
    // prefix is taken literally and keeps its final dot; a network path gets the UNC form; an
    // empty one stays empty.
    caso("rutaExtendida: forma absoluta, normalizada y con prefijo", [] {
        struct {
            std::wstring entrada, esperada;
        } tabla[] = {
            {L"C:\\a\\b", L"\\\\?\\C:\\a\\b"},
            {L"C:/a/b", L"\\\\?\\C:\\a\\b"},
            {L"C:\\a\\..\\b\\.\\c", L"\\\\?\\C:\\b\\c"},
            {L"C:\\a\\agenda.json.", L"\\\\?\\C:\\a\\agenda.json"},
            {L"C:\\a\\agenda.json  ", L"\\\\?\\C:\\a\\agenda.json"},
            {L"C:\\a\\agenda.json . .", L"\\\\?\\C:\\a\\agenda.json"},
            {L"\\\\servidor\\oficina\\agenda.json", L"\\\\?\\UNC\\servidor\\oficina\\agenda.json"},
            {L"\\\\?\\C:\\literal.", L"\\\\?\\C:\\literal."},
            {L"C:\\N\u00fa\u00f1ez\\\u00d1", L"\\\\?\\C:\\N\u00fa\u00f1ez\\\u00d1"},
            {L"", L""},
        };
        for (const auto& f : tabla)
            COMPROBAR_IGUAL(win::rutaExtendida(f.entrada), f.esperada);
        // Relative paths are made absolute against the current folder.
        const std::wstring rel = win::rutaExtendida(L"relativo.json");
        // The prefix (4), a drive such as "C:" (2) and "\relativo.json" (14) add up to 20, so
        // asking for more means the current folder is also in the path. The program must therefore
        // not be run from the root of a drive.
        COMPROBAR(rel.rfind(L"\\\\?\\", 0) == 0 && rel.size() > 20 && rel.ends_with(L"\\relativo.json"));
    });

    // Windows keeps these names whatever the case and even with an extension or blanks behind
    // them, so "CON .pdf" counts as CON. The name must match whole, though: "CONSUELO", "COM10"
    // and "CON - 12345678Z" are ordinary names and must not be taken for devices.
    caso("esNombreDeDispositivo", [] {
        struct {
            std::wstring nombre;
            bool dispositivo;
        } tabla[] = {
            {L"CON", true},
            {L"con", true},
            {L"Nul", true},
            {L"PRN", true},
            {L"aux", true},
            {L"COM1", true},
            {L"lpt9", true},
            {L"COM0", true},
            {L"COM\u00b9", true},
            {L"nul.txt", true},
            {L"CON ", true},
            {L"CON .pdf", true},
            {L"AUX:", true},
            {L"CONIN$", true},
            {L"conout$", true},
            {L"COM10", false},
            {L"CONSUELO", false},
            {L"NULO", false},
            {L"CON - 12345678Z", false},
            {L"LPT", false},
            {L"COMA", false},
            {L"", false},
            {L"N\u00da\u00d1EZ", false},
        };
        // All rows share one line number, so the name is passed as the detail to tell which one
        // failed.
        for (const auto& f : tabla)
            comprobar(win::esNombreDeDispositivo(f.nombre) == f.dispositivo, "esNombreDeDispositivo",
                      __LINE__, u8(f.nombre));
    });
}

void casosReemplazo() {
    // With no earlier file there is nothing to keep: copiaRotada stays false, no .bak appears, and
    // the folder ends with a single name, so the temporary is gone too. The 300000 bytes must fit
    // under g_lleno for this to pass.
    caso("reemplazo: primera escritura, sin copia ni restos", [] {
        const std::wstring c = carpetaNueva(L"primera");
        const std::string datos = grande(300000, 'a');
        const auto r = win::reemplazarDuradero(c + L"\\agenda.json", datos.data(), datos.size());
        COMPROBAR(r.ok());
        COMPROBAR(!r.copiaRotada);
        COMPROBAR(leer(c + L"\\agenda.json") == datos);
        COMPROBAR_IGUAL(nombresEn(c).size(), size_t(1));
    });

    // Starts with an old .bak and no main file. Saving "uno" has nothing to rotate and leaves "muy
    // antigua" in the backup; "dos" then moves "uno" there, and "tres" moves "dos".
    caso("reemplazo: la versión anterior queda en .bak, cada vez", [] {
        const std::wstring c = carpetaNueva(L"rotacion");
        const std::wstring f = c + L"\\agenda.json";
        COMPROBAR(escribir(f + L".bak", "muy antigua"));
        for (const char* v : {"uno", "dos", "tres"}) {
            const std::string texto = v;
            // Read before the save, because afterwards this text is only to be found in the
            // backup.
            const std::optional<std::string> previa = leer(f);
            const auto r = win::reemplazarDuradero(f, texto.data(), texto.size());
            COMPROBAR(r.ok());
            COMPROBAR_IGUAL(ver(leer(f)), texto);
            COMPROBAR_IGUAL(ver(leer(f + L".bak")), previa ? *previa : std::string("muy antigua"));
        }
        COMPROBAR((nombresEn(c) == std::set<std::wstring>{L"agenda.json", L"agenda.json.bak"}));
    });

    // Each failure leaves the file and its backup exactly as they were, and nothing half made.
    struct Fallo {
        const char* nombre;
        std::function<std::wstring()> preparar; // gives the target path
        // The step at which the replacement must report that it stopped.
        win::FaseReemplazo fase;
        bool masQueElSitio = false; // the bytes do not fit in what is left on the disk
    };
    // Every entry leaves "anterior" in the backup, which the loop below relies on. The
    // preparations are functions so that they run inside their case, when any failure is already
    // tied to its name.
    const std::vector<Fallo> fallos = {
        {"disco lleno al escribir el temporal",
         [] {
             const std::wstring c = carpetaNueva(L"lleno");
             escribir(c + L"\\agenda.json", "bueno");
             escribir(c + L"\\agenda.json.bak", "anterior");
             return c + L"\\agenda.json";
         },
         win::FaseReemplazo::temporal, true},
        {"el temporal no se puede crear",
         [] {
             const std::wstring c = carpetaNueva(L"sin_temporal");
             escribir(c + L"\\agenda.json", "bueno");
             escribir(c + L"\\agenda.json.bak", "anterior");
             // A folder under the temporary's own name stands in its way, so a file cannot be
             // created there.
             CreateDirectoryW((c + L"\\agenda.json" + win::sufijoTemporal()).c_str(), nullptr);
             return c + L"\\agenda.json";
         },
         win::FaseReemplazo::temporal},
        // An antivirus or a backup program holding the file open: the rename cannot happen.
        {"destino abierto por otro programa",
         [] {
             const std::wstring c = carpetaNueva(L"abierto");
             escribir(c + L"\\agenda.json", "bueno");
             escribir(c + L"\\agenda.json.bak", "anterior");
             // Sharing only reads, and not deletion, is what makes Windows refuse to rename over
             // the file, while leer() can still open it. The handle stays in g_abierto until the
             // loop closes it.
             g_abierto = CreateFileW((c + L"\\agenda.json").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
             return c + L"\\agenda.json";
         },
         win::FaseReemplazo::renombrar},
        {"destino que es una carpeta",
         [] {
             const std::wstring c = carpetaNueva(L"carpeta");
             CreateDirectoryW((c + L"\\agenda.json").c_str(), nullptr);
             // The file inside makes sure the folder is not empty, so it could not be removed to
             // make room either.
             escribir(c + L"\\agenda.json\\dentro", "bueno");
             escribir(c + L"\\agenda.json.bak", "anterior");
             return c + L"\\agenda.json";
         },
         win::FaseReemplazo::destino},
    };
    for (const Fallo& f : fallos) {
        caso((std::string("reemplazo fallido: ") + f.nombre).c_str(), [&] {
            const std::wstring destino = f.preparar();
            // Empty for the target that is a folder; the comparison after the attempt then expects
            // it to be unreadable still.
            const std::optional<std::string> antes = leer(destino);
            // Past the space left, the temporary is written only in part.
            const std::string datos = grande(f.masQueElSitio ? g_lleno + g_lleno / 2 : 200000, 'n');
            const auto r = win::reemplazarDuradero(destino, datos.data(), datos.size());
            COMPROBAR(!r.ok());
            COMPROBAR_IGUAL(r.fase, f.fase);
            COMPROBAR(r.codigo != 0);
            COMPROBAR_IGUAL(ver(leer(destino)), ver(antes));
            COMPROBAR_IGUAL(ver(leer(destino + L".bak")), std::string("anterior"));
            // The temporary phase is left out because one of its cases put a folder under that
            // very name, which is still there afterwards.
            COMPROBAR(!existe(destino + win::sufijoTemporal()) || f.fase == win::FaseReemplazo::temporal);
            if (f.fase == win::FaseReemplazo::renombrar) COMPROBAR(!existe(destino + win::sufijoTemporal()));
            if (g_abierto == INVALID_HANDLE_VALUE) {
                COMPROBAR(!existe(destino + L".bak" + win::sufijoTemporal()));
            } else {
                // The held file's second name cannot go while it is held; once the other program
                // lets go, the next save goes through and leaves nothing behind.
                CloseHandle(g_abierto);
                // Reset so that the cases after this one take the first branch and do not close
                // the handle again.
                g_abierto = INVALID_HANDLE_VALUE;
                COMPROBAR(win::reemplazarDuradero(destino, datos.data(), datos.size()).ok());
                COMPROBAR(leer(destino) == datos);
                // "bueno" was the content all through the failed attempt, so the save that goes
                // through must rotate it, dropping "anterior".
                COMPROBAR_IGUAL(ver(leer(destino + L".bak")), std::string("bueno"));
                COMPROBAR(!existe(destino + L".bak" + win::sufijoTemporal()) &&
                          !existe(destino + win::sufijoTemporal()));
            }
        });
    }

    caso("reemplazo: rutas largas y nombres con Ñ", [] {
        // Five levels of 60 characters: past MAX_PATH, with non-ASCII names at every level.
        std::wstring c = carpetaNueva(L"larga");
        // CreateDirectoryW makes only the last level of a path, so the levels are created one by
        // one.
        for (int k = 0; k < 5; ++k) {
            c += L"\\N\u00fa\u00f1ez \u00d1 " + std::wstring(50, wchar_t(L'a' + k));
            COMPROBAR(CreateDirectoryW(win::rutaExtendida(c).c_str(), nullptr));
        }
        const std::wstring f = c + L"\\agenda N\u00fa\u00f1ez.json";
        // Each level adds 59 characters with its backslash: 9 of "\Núñez Ñ " and 50 repeated
        // letters. Five of them make 295, already over the 260 of MAX_PATH without counting the
        // root.
        COMPROBAR(f.size() > MAX_PATH);
        // Two saves, so that the backup's longer name is also tried beyond the limit: the second
        // one must leave "primera" in it.
        for (const std::string& texto : {std::string("primera"), grande(100000, 'x')}) {
            const auto r = win::reemplazarDuradero(f, texto.data(), texto.size());
            COMPROBAR(r.ok());
            COMPROBAR(leer(f) == texto);
        }
        COMPROBAR_IGUAL(ver(leer(f + L".bak")), std::string("primera"));
        // A short path with non-ASCII names is read back by the ordinary Win32 name too.
        const std::wstring corta = carpetaNueva(L"\u00d1and\u00fa") + L"\\N\u00fa\u00f1ez.json";
        const std::string texto = "contenido \xc3\x91";
        COMPROBAR(win::reemplazarDuradero(corta, texto.data(), texto.size()).ok());
        // Opened on purpose without rutaExtendida(), to show that the prefix used for writing did
        // not produce a different name on the disk.
        HANDLE h =
            CreateFileW(corta.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        COMPROBAR(h != INVALID_HANDLE_VALUE);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    });

    // The names with a final dot and a final blank both come down to "agenda.json", so the second
    // save must find the first one's file and rotate it to the backup, instead of leaving a
    // separate file beside it.
    caso("reemplazo: un nombre con punto o blanco final es el mismo fichero que sin ellos", [] {
        const std::wstring c = carpetaNueva(L"final");
        const std::string a = "con punto", b = "con blanco";
        COMPROBAR(win::reemplazarDuradero(c + L"\\agenda.json.", a.data(), a.size()).ok());
        COMPROBAR(win::reemplazarDuradero(c + L"\\agenda.json ", b.data(), b.size()).ok());
        COMPROBAR_IGUAL(ver(leer(c + L"\\agenda.json")), b);
        COMPROBAR_IGUAL(ver(leer(c + L"\\agenda.json.bak")), a);
        COMPROBAR((nombresEn(c) == std::set<std::wstring>{L"agenda.json", L"agenda.json.bak"}));
    });
}

void casosClave() {
    caso("DPAPI: ida y vuelta", [] {
        // Besides plain text: characters of two and three bytes, a null in the middle, given with
        // its length of 8 because it would otherwise end at "con", and a longer block of 4096
        // bytes.
        for (const std::string& plano : {std::string("clave-de-la-oficina"),
                                         std::string("N\xc3\xba\xc3\xb1"
                                                     "ez \xc3\x91 \xe2\x82\xac"),
                                         std::string("con\0nulo", 8), grande(4096, ' ')}) {
            const std::optional<std::string> protegido = win::protegerDatos(plano);
            if (!COMPROBAR(protegido.has_value())) continue;
            // The protected value must not contain the original text as it was.
            COMPROBAR(protegido->find(plano) == std::string::npos);
            COMPROBAR(win::desprotegerDatos(*protegido) == plano);
        }
    });

    // A damaged value must give no value at all, not a wrong text. The cases cover something never
    // protected, a value cut short by a single byte or by half, and a single byte changed.
    caso("DPAPI: un valor dañado o ajeno se rechaza", [] {
        const std::optional<std::string> bueno = win::protegerDatos("clave-de-la-oficina");
        if (!COMPROBAR(bueno.has_value())) return;
        std::vector<std::pair<const char*, std::string>> malos = {
            {"vacío", ""},
            {"el texto en claro", "clave-de-la-oficina"},
            {"basura", grande(200, 'q')},
            {"cortado al final", bueno->substr(0, bueno->size() - 1)},
            {"cortado a la mitad", bueno->substr(0, bueno->size() / 2)},
        };
        // Tries the middle, the last byte and one 30 bytes from the end. The XOR with a mask other
        // than zero guarantees that the byte really changes, whatever it held.
        for (size_t pos : {bueno->size() / 2, bueno->size() - 1, bueno->size() - 30}) {
            std::string s = *bueno;
            s[pos] = char(s[pos] ^ 0x5a);
            malos.push_back({"un byte cambiado", s});
        }
        for (const auto& [nombre, valor] : malos)
            comprobar(!win::desprotegerDatos(valor).has_value(), "rechazado", __LINE__, nombre);
    });
}

void casosSistema() {
    // The path goes in quotes because Explorer separates its arguments with commas, and client
    // folders have both commas and blanks. A path with a quote in it would close the argument
    // early and turn the rest into further switches; no Windows file name can have one, so the
    // answer is an empty text and mostrarEnExplorador gives false.
    caso("Explorer: argumentos de selección", [] {
        COMPROBAR_IGUAL(win::argumentosSeleccion(L"C:\\Clientes\\GARC\u00cdA, ANA - 1\\p\u00f3liza 1.pdf"),
                        std::wstring(L"/select,\"C:\\Clientes\\GARC\u00cdA, ANA - 1\\p\u00f3liza 1.pdf\""));
        COMPROBAR_IGUAL(win::argumentosSeleccion(L""), std::wstring());
        COMPROBAR_IGUAL(win::argumentosSeleccion(L"C:\\a\" /e,C:\\b"), std::wstring());
        COMPROBAR(!win::mostrarEnExplorador(L"C:\\a\" b"));
    });

    // A failure has to come back as false, which is the value the caller relies on to tell the
    // user.
    caso("shell: abrir lo que no existe falla", [] {
        COMPROBAR(!win::abrirConShell(L""));
        COMPROBAR(!win::abrirConShell(g_raiz + L"\\no_existe\\nada.pdf"));
    });

    caso("carpeta Documentos para la exportación", [] {
        const std::wstring conDocs = carpetaNueva(L"perfil_con");
        CreateDirectoryW((conDocs + L"\\Documents").c_str(), nullptr);
        COMPROBAR_IGUAL(win::carpetaDocumentos(conDocs), conDocs + L"\\Documents");
        // A profile whose Documents folder lives elsewhere gets the one Windows knows.
        const std::wstring sinDocs = carpetaNueva(L"perfil_sin");
        // Which folder comes back depends on the machine, so the checks only ask that it is not
        // the missing one and that it is a folder that exists.
        const std::wstring otra = win::carpetaDocumentos(sinDocs);
        const DWORD a = GetFileAttributesW(otra.c_str());
        COMPROBAR(otra != sinDocs + L"\\Documents");
        COMPROBAR(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY));
        COMPROBAR_IGUAL(win::carpetaDocumentos(L""), std::wstring());
    });
}

void casosShell() {
    caso("diálogo de abrir: búfer de selección múltiple", [] {
        struct {
            const char* nombre;
            std::wstring buffer;
            std::vector<std::wstring> esperado;
        } tabla[] = {
            {"una ruta", std::wstring(L"C:\\Docs\\p\u00f3liza.pdf\0\0", 21), {L"C:\\Docs\\p\u00f3liza.pdf"}},
            {"carpeta y dos nombres",
             std::wstring(L"C:\\N\u00fa\u00f1ez\0a.pdf\0\u00d1.jpg\0\0", 24),
             {L"C:\\N\u00fa\u00f1ez\\a.pdf", L"C:\\N\u00fa\u00f1ez\\\u00d1.jpg"}},
            {"cortado sin final", std::wstring(L"C:\\Docs\0a.pdf\0b.p", 17), {L"C:\\Docs\\a.pdf"}},
            {"vacío", std::wstring(L"\0\0", 2), {}},
        };
        for (const auto& f : tabla)
            comprobar(win::partirSeleccion(f.buffer.data(), f.buffer.size()) == f.esperado, f.nombre,
                      __LINE__, ver(win::partirSeleccion(f.buffer.data(), f.buffer.size())));
    });

    // Builds by hand the block that a drop delivers: a DROPFILES header followed by the wide
    // names, each ended by a null, and one more null to close the list. The second path has 307
    // characters, so a reader with a buffer of MAX_PATH would cut it.
    caso("ficheros soltados: lectura del HDROP", [] {
        const std::vector<std::wstring> rutas = {L"C:\\Clientes\\N\u00fa\u00f1ez\\\u00d1.pdf",
                                                 L"C:\\" + std::wstring(300, L'x') + L".doc",
                                                 L"D:\\a b\\c.txt"};
        std::wstring lista;
        for (const auto& r : rutas)
            lista += r + L'\0';
        lista += L'\0';
        // GHND gives movable memory filled with zeros, so the header fields not set below are
        // zero. The size is in bytes, hence the product by sizeof(wchar_t).
        HGLOBAL memoria = GlobalAlloc(GHND, sizeof(DROPFILES) + lista.size() * sizeof(wchar_t));
        if (!COMPROBAR(memoria != nullptr)) return;
        auto* df = static_cast<DROPFILES*>(GlobalLock(memoria));
        // Offset in bytes from the start of the block to the first name; fWide says that the names
        // are wide characters.
        df->pFiles = sizeof(DROPFILES);
        df->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(df) + sizeof(DROPFILES), lista.data(),
                    lista.size() * sizeof(wchar_t));
        GlobalUnlock(memoria);
        const std::vector<std::wstring> leidas = win::leerSoltados(static_cast<HDROP>(memoria));
        comprobar(leidas == rutas, "rutas soltadas", __LINE__, ver(leidas));
    });

    // The stored value says whether applications use the light theme, so the sense is reversed: 0
    // is dark and 1 is light. A value of another type or a missing one gives no answer rather than
    // a guess. The case works on the registry of the user who runs it and ends with the value
    // deleted.
    caso("tema: valor del registro del usuario", [] {
        const wchar_t* clave = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
        HKEY h = nullptr;
        if (!COMPROBAR(RegCreateKeyExW(HKEY_CURRENT_USER, clave, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                                       nullptr) == ERROR_SUCCESS))
            return;
        auto poner = [&](DWORD v) {
            RegSetValueExW(h, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                           sizeof v);
        };
        poner(0);
        COMPROBAR_IGUAL(win::temaOscuro(), std::optional<bool>(true));
        poner(1);
        COMPROBAR_IGUAL(win::temaOscuro(), std::optional<bool>(false));
        // The size is in bytes: the character "0" and its null, two bytes each, make 4.
        RegSetValueExW(h, L"AppsUseLightTheme", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"0"), 4);
        COMPROBAR_IGUAL(win::temaOscuro(), std::optional<bool>());
        RegDeleteValueW(h, L"AppsUseLightTheme");
        COMPROBAR_IGUAL(win::temaOscuro(), std::optional<bool>());
        RegCloseKey(h);
    });

    caso("texto: UTF-8 y línea de órdenes", [] {
        // The literals are split after a hexadecimal escape because the escape takes every
        // hexadecimal digit that follows: without the cut, the "e" of "ez" would become part of
        // it.
        COMPROBAR_IGUAL(win::aUtf8(L"N\u00fa\u00f1ez \u00d1"), std::string("N\xc3\xba\xc3\xb1"
                                                                           "ez \xc3\x91"));
        COMPROBAR_IGUAL(win::deUtf8("N\xc3\xba\xc3\xb1"
                                    "ez \xc3\x91"),
                        std::wstring(L"N\u00fa\u00f1ez \u00d1"));
        // Half of a surrogate pair has no UTF-8 form, and the bytes FF FE are never valid UTF-8.
        // Both directions give an empty text instead of putting replacement characters in it.
        COMPROBAR_IGUAL(win::aUtf8(std::wstring(1, wchar_t(0xD800))), std::string());
        COMPROBAR_IGUAL(win::deUtf8("\xff\xfe"), std::wstring());
        // The program's name is not among them: the first is the size and the second the text with
        // its accents, as UTF-8. This case fails if the program is started without that second
        // argument.
        const std::vector<std::string> args = win::argumentosPrograma();
        COMPROBAR(args.size() == 2 && args[1] == "\xc3\x91"
                                                 "and\xc3\xba y N\xc3\xba\xc3\xb1"
                                                 "ez");
    });
}

} // namespace

// The wide entry point receives the arguments as UTF-16. The status is 2 when the program is
// called wrongly, 1 when some check failed and 0 otherwise.
int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::printf("uso: prueba_windows BYTES_HASTA_LLENO \"Ñandú y Núñez\"\n");
        return 2;
    }
    g_lleno = size_t(std::wcstoull(argv[1], nullptr, 10));
    // Text that is not a number is read as 0, so this also stops a wrong argument. The limit
    // really needed is higher, since the cases that must succeed write up to 300000 bytes.
    if (g_lleno < 4096) {
        std::printf("BYTES_HASTA_LLENO no es válido\n");
        return 2;
    }
    wchar_t temporal[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temporal);
    // GetTempPathW ends its path with a backslash, so the name is added directly. The process
    // number keeps runs at the same time apart. It must be done before the cases, which create
    // their folders under this one.
    g_raiz = std::wstring(temporal) + L"prueba_windows_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(g_raiz.c_str(), nullptr);

    casosRutas();
    casosReemplazo();
    casosClave();
    casosSistema();
    casosShell();

    std::printf("%s: %d comprobaciones fallidas\n", g_fallos ? "FALLO" : "ok", g_fallos);
    return g_fallos ? 1 : 0;
}
