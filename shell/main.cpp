// agenda_quelmar: the program the user starts. It links nothing of the window system: it loads
// the application's core library beside it and lets it start reading the agenda on another core,
// and only then loads the window library (data/ventana.so), whose own libraries take a good part
// of a start, and runs the window. Ends with what the window gives back (0 when it was closed), or
// with 1 when the window library cannot be loaded. A second start on the same agenda brings the
// first one's window to the front and ends with 0 before it reads anything.
#include "abi_ventana.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>

#ifdef _WIN32
#include "windows/consola_win.h"
#include "windows/texto_win.h"
#endif

namespace {

// The program's folder, from the system (no application object exists, nor will in here);
// empty when the system does not say.
QString carpetaDelPrograma() {
#ifdef _WIN32
    return QString::fromStdString(win::carpetaPrograma());
#else
    const QString ejecutable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return ejecutable.isEmpty() ? QString() : QFileInfo(ejecutable).absolutePath();
#endif
}

// The core library stays loaded until the process ends: what it made lives that long. Gives
// null when it cannot be loaded: the application's entry then does everything itself (and says
// why it cannot start).
QLibrary* nucleo(const QString& carpeta) {
    static QLibrary biblioteca;
    if (biblioteca.isLoaded()) return &biblioteca;
    biblioteca.setFileName(QDir(carpeta).filePath(QStringLiteral(AGENDA_FICHERO_NUCLEO)));
    return biblioteca.load() ? &biblioteca : nullptr;
}

// Takes the user's agenda for this program before anything reads it; false when another copy of
// the program has it (and was asked to show its window) or does not let go: this one ends then.
bool tomarAgenda(const QString& carpeta, int* salida) {
    QLibrary* n = nucleo(carpeta);
    const auto tomar = n ? reinterpret_cast<AgendaTomarC>(n->resolve(AGENDA_SIMBOLO_TOMAR)) : nullptr;
    if (!tomar) return true;
    const int r = tomar();
    if (r > 0) return true;
    *salida = r == 0 ? 0 : 1;
    if (r < 0) qWarning() << "shell: la agenda está en uso por otro programa que no la deja";
    return false;
}

void precargar(const QString& carpeta) {
    QLibrary* n = nucleo(carpeta);
    if (!n) return;
    if (const auto precargar = reinterpret_cast<AgendaPrecargarC>(n->resolve(AGENDA_SIMBOLO_PRECARGAR)))
        precargar();
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer desdeInicio;
    desdeInicio.start();
#ifdef _WIN32
    win::prepararConsola();
#endif
    QString carpeta = carpetaDelPrograma();
    if (carpeta.isEmpty()) carpeta = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    int salida = 0;
    if (!tomarAgenda(carpeta, &salida)) return salida;
    precargar(carpeta);

    static QLibrary ventana;
    ventana.setFileName(QDir(carpeta).filePath(QStringLiteral("data/ventana.so")));
    if (!ventana.load()) {
        qWarning().noquote() << "shell: no se puede cargar" << ventana.fileName() << ":"
                             << ventana.errorString();
        return 1;
    }
    const auto ejecutar = reinterpret_cast<AgendaVentanaC>(ventana.resolve(AGENDA_SIMBOLO_VENTANA));
    if (!ejecutar) {
        qWarning().noquote() << "shell:" << ventana.fileName() << "no tiene la entrada"
                             << AGENDA_SIMBOLO_VENTANA;
        return 1;
    }
    return ejecutar(argc, argv, desdeInicio.msecsSinceReference());
}
