// The direct request to the system, for when the shell cannot open something itself. The target
// goes to the system's opener as one argument: nothing parses it as a command line.
#include "escritorio/escritorio.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#else
#include <QProcess>
#endif

bool abrirConSistema(const QString& destino) {
#ifdef _WIN32
    // The request is made whatever its outcome: the shell reports on its own.
    ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(destino.utf16()), nullptr, nullptr,
                  SW_SHOWNORMAL);
    return true;
#else
    return QProcess::startDetached(QStringLiteral("xdg-open"), {destino});
#endif
}
