// The direct request to the system, for when the shell cannot open something itself. The target
// goes to the system's opener as one argument: nothing parses it as a command line.
#include "escritorio/escritorio.h"

#ifdef _WIN32
#include "plataforma/windows/sistema_win.h"
#else
#include <QProcess>
#endif

bool abrirConSistema(const QString& destino) {
#ifdef _WIN32
    return win::abrirConShell(destino.toStdWString());
#else
    return QProcess::startDetached(QStringLiteral("xdg-open"), {destino});
#endif
}
