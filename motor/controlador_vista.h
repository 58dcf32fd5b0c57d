#pragma once

#include "motor/abi_app.h"
#include "motor/mensajero_motor.h"
#include "motor/proyecto_motor.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>

// The engine: loads the application library of a project, starts it through its C entry with
// the arguments and the messenger, and holds the root view that the application gave back.
// Destroying it tells the application that the window is closing (so that it writes what must
// be written) and then destroys the view. The library stays loaded until the process ends: the
// application's objects live that long.
class ControladorVista : public QObject {
    Q_OBJECT
public:
    ControladorVista(const ProyectoMotor& proyecto, const QSize& tamano, QObject* padre = nullptr);
    ~ControladorVista() override;

    // Loads the application library (kept loaded: the controller's own load shares it) and lets
    // it take the user's agenda for this program, first of all, before the window system exists.
    // Gives what AGENDA_SIMBOLO_TOMAR gives (1: go on; 0: another copy has it and shows its
    // window; -1: another process holds it and does not answer), or 1 when the library or the
    // entry is missing: then the controller's own load reports what is wrong.
    static int tomarAgenda(const ProyectoMotor& proyecto);

    // Whether the application library was loaded and its entry ran.
    bool tieneMotor() const { return m_iniciado; }
    // The root view; null when the application could not start.
    QWidget* vista() const { return m_vista; }
    MensajeroMotor& mensajero() { return m_mensajero; }
    // Why the engine could not start, for the debug log.
    QString error() const { return m_error; }

    // Calls `hecho` once, after the view has drawn its next frame. A hidden view draws it
    // off screen at its current size, so that a window may stay hidden until its content is
    // ready.
    void trasSiguienteFotograma(std::function<void()> hecho);
    void redibujar();

private:
    void dibujarFotograma();

    // First member: the application may use it until `m_cerrar` has run.
    MensajeroMotor m_mensajero;
    QLibrary m_biblioteca;
    AgendaCerrarC m_cerrar = nullptr;
    QPointer<QWidget> m_vista;
    bool m_iniciado = false;
    QString m_error;
};
