// The window library: everything of the program that needs the window system. The program has
// already started reading the agenda when it loads this.
//
// AGENDA_CERRAR_TRAS_MS=N (environment) closes the window N ms after it has been shown, as if the
// user had closed it: the start-up smoke test and the start-up benchmark use it.
#include "abi_ventana.h"
#include "host_window.h"
#include "motor/proyecto_motor.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>

#ifdef _WIN32
#include "windows/consola_win.h"
#include "windows/texto_win.h"
#endif

namespace {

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

// `argc` is a copy of the caller's: QApplication keeps a reference to it for its whole life,
// which ends in here.
int ejecutar(int argc, char** argv, qint64 inicioMs) {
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
        QElapsedTimer ahora;
        ahora.start();
        qDebug().noquote() << "shell: primer fotograma a los" << ahora.msecsSinceReference() - inicioMs
                           << "ms";
        if (cerrarTras) QTimer::singleShot(std::max(0, cerrarTrasMs), &ventana, &QWidget::close);
    });
    return app.exec();
}

} // namespace

extern "C" AGENDA_EXPORTA int agenda_ventana_ejecutar(int argc, char** argv, int64_t inicioMs) {
    try {
        return ejecutar(argc, argv, inicioMs);
    } catch (const std::exception& e) {
        qWarning() << "shell: fallo inesperado:" << e.what();
    } catch (...) {
        qWarning() << "shell: fallo inesperado";
    }
    return 1;
}
