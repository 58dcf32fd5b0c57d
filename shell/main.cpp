// agenda_quelmar: the program the user starts. Opens the main window, which hosts the
// application library data/app.so, and ends with 0 when the window is closed, or with 1 when
// the window, the engine or the application's view cannot be made.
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
    // The folder picker needs COM on this thread, apartment-threaded.
    win::ComApartamento com;
#endif
    // The application starts reading the agenda on another core while the window system is
    // set up.
    if (const QString carpeta = carpetaDelPrograma(); !carpeta.isEmpty())
        ControladorVista::precargar(ProyectoMotor::junto(carpeta, {}));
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
    const int codigo = app.exec();
    return codigo;
}
