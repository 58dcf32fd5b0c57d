#pragma once

#include "marco/pantallas/pantalla_pestana.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class Barra;
class PanelAvisos;
class Pestanas;
class Temporizador;

// The desk: the whole content of the main window. On a dark gradient it stacks the top bar, the
// tab strip and the screen of the tab shown, and redraws them after every change of the store or
// of the navigation state. It also answers the application's lifecycle, files dropped while no
// client's file is open, the keyboard shortcuts, and starts the renewal reminder at opening.
class Carpeta : public QWidget {
    Q_OBJECT
public:
    explicit Carpeta(QWidget* padre = nullptr);
    ~Carpeta() override;

    // The layout flags for a desk `anchura` units wide: room for two facing pages, and the
    // compact top bar and tab strip.
    static bool esAncho(int anchura);
    static bool esEstrecho(int anchura);
    bool ancho() const { return esAncho(width()); }
    bool estrecho() const { return esEstrecho(width()); }

    Barra* barra() const { return m_barra; }
    Pestanas* pestanas() const { return m_pestanas; }
    // The reminders of appointments, over the top bar.
    PanelAvisos* panelAvisos() const { return m_avisos; }
    PantallaPestana* pantalla() const { return m_pantalla; }
    // The tab whose screen is shown and the `ancho` it was made with.
    QString idPantalla() const { return m_idPantalla; }
    bool anchoPantalla() const { return m_anchoPantalla; }

    // Brings everything up to date with the store and the navigation state now. Changes are
    // otherwise gathered and redrawn once, right after the event that made them.
    void refrescar();
    bool refrescoPendiente() const { return m_refrescoPendiente; }

    // The application went to the background or came back to the foreground.
    void cambioDeEstado(Qt::ApplicationState estado);
    // Files dropped on the window.
    void alSoltar(const QStringList& rutas);

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void programarRefresco();
    void colocar();
    void alColocar();
    void crearAtajos();
    void avisoAlAbrir();
    void empezarAvisosCitas();

    Barra* m_barra;
    Pestanas* m_pestanas;
    PanelAvisos* m_avisos;
    QPointer<PantallaPestana> m_pantalla;
    QString m_idPantalla;
    bool m_anchoPantalla = false;
    bool m_refrescoPendiente = false;
    bool m_dibujada = false;
    // Set once the application has been in the background, so that only a real return counts.
    bool m_haEstadoFuera = false;
    std::unique_ptr<Temporizador> m_temporizadorAviso;
    // When a key was last pressed, until the reminder at opening has had its turn.
    std::optional<qint64> m_ultimaTecla;
};
