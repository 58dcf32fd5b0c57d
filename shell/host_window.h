#pragma once

#include "motor/canal_metodos.h"
#include "motor/proyecto_motor.h"
#include "servicios_escritorio.h"

#include <QWidget>
#include <memory>

class ControladorVista;

// The main window of the program: hosts the engine's view of the application, serves the
// desktop services channel "vrn/escritorio" and forwards the files dropped on it. It stays
// hidden until the application has drawn its first frame.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    static const QString kTitulo;
    static constexpr QPoint kOrigen{10, 10};
    static constexpr QSize kTamano{1360, 860};

    // `servicios` replaces the system's desktop services (tests); null uses the real ones.
    explicit HostWindow(const ProyectoMotor& proyecto,
                        std::unique_ptr<ServiciosEscritorio> servicios = nullptr);
    ~HostWindow() override;

    // Makes the engine, the view, the channel and the drop target; the window shows itself
    // after the first frame. False when the engine or the view could not be made.
    bool crear();
    ControladorVista* controlador() const { return m_controlador.get(); }

    // One "soltados" call with `rutas` in order; nothing when the list is empty or there is no
    // channel.
    void entregarSoltados(const QStringList& rutas);

signals:
    // The first frame has been drawn and the window is shown.
    void mostrada();
    // The user closed the window: the program ends, whatever other windows are open.
    void cerrada();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
#ifdef _WIN32
    bool nativeEvent(const QByteArray& tipo, void* mensaje, qintptr* resultado) override;
#endif

private:
    // The channel goes first (its handler with it), then the engine, which stops the application.
    void liberar();

    ProyectoMotor m_proyecto;
    std::unique_ptr<ServiciosEscritorio> m_servicios;
    std::unique_ptr<ControladorVista> m_controlador;
    std::unique_ptr<CanalMetodos> m_canal;
};
