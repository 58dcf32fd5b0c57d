// agenda_quelmar: the program the user starts. It lets the application library data/app.so take
// the user's agenda first of all, then opens the main window, which hosts that library, and ends
// with 0 when the window is closed, or with 1 when the window, the engine or the application's
// view cannot be made. A second start on the same agenda brings the first one's window to the
// front and ends with 0 before it reads anything.
//
// AGENDA_CERRAR_TRAS_MS=N (environment) closes the window N ms after it has been shown, as if the
// user had closed it: the start-up smoke test and the start-up benchmark use it.
#include "host_window.h"
#include "motor/controlador_vista.h"
#include "motor/proyecto_motor.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#ifdef _WIN32
#include "windows/consola_win.h"
#include "windows/texto_win.h"
#endif

namespace {

// The program's folder, before the application object exists (Qt can only tell it afterwards);
// empty when the system does not say.
QString carpetaDelPrograma() {
#ifdef _WIN32
    return QString::fromStdString(win::carpetaPrograma());
#else
    const QString ejecutable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return ejecutable.isEmpty() ? QString() : QFileInfo(ejecutable).absolutePath();
#endif
}

QStringList lineaOrden(const QApplication& app) {
#ifdef _WIN32
    // The command line as Windows gives it, each argument from UTF-16 (an argument that cannot
    // be converted becomes empty).
    QStringList args{QString()};
    for (const std::string& a : win::argumentosPrograma())
        args << QString::fromStdString(a);
    return args;
#else
    return app.arguments();
#endif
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
    // Before anything reads or writes the agenda: another copy of the program may have it.
    if (const int r = ControladorVista::tomarAgenda(ProyectoMotor::junto(carpeta, {})); r <= 0) {
        if (r < 0) qWarning() << "shell: la agenda está en uso por otro programa que no la deja";
        return r == 0 ? 0 : 1;
    }
#ifdef _WIN32
    // The folder picker needs COM on this thread, apartment-threaded.
    win::ComApartamento com;
#endif
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/agenda_quelmar.png")));

    HostWindow ventana(ProyectoMotor::junto(QApplication::applicationDirPath(), lineaOrden(app)));
    if (!ventana.crear()) {
        qWarning() << "shell: no se ha podido crear la ventana";
        return 1;
    }
    QObject::connect(&ventana, &HostWindow::cerrada, &app, &QCoreApplication::quit);
    bool cerrarTras = false;
    const int cerrarTrasMs = qEnvironmentVariableIntValue("AGENDA_CERRAR_TRAS_MS", &cerrarTras);
    QObject::connect(&ventana, &HostWindow::mostrada, &ventana, [&] {
        qDebug().noquote() << "shell: primer fotograma a los" << desdeInicio.elapsed() << "ms";
        if (cerrarTras) QTimer::singleShot(std::max(0, cerrarTrasMs), &ventana, &QWidget::close);
    });
    return app.exec();
}
