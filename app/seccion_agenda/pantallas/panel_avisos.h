#pragma once

#include "seccion_agenda/avisos_citas.h"

#include <QPointer>
#include <QWidget>

class QSystemTrayIcon;
class QVBoxLayout;

// The reminders of appointments in the window: a small card over the top right of the desk,
// one line per due appointment with "Abrir", "Posponer 5 min" and "Descartar". It never takes
// the keyboard (its buttons are reached with Tab, not by showing or clicking), and hides itself
// when nothing is due. Where the desktop has a tray, the program's icon sits there while it runs
// and each reminder that becomes due also goes out as a system notification.
class PanelAvisos : public QWidget {
    Q_OBJECT
public:
    explicit PanelAvisos(QWidget* padre);
    ~PanelAvisos() override;

    AvisosCitas& avisos() { return m_avisos; }
    // Starts the reminders (once the agenda is loaded).
    void empezar();
    // Places the card along the top right of a parent `ancho` wide.
    void colocar(int ancho);
    // The tray icon, when the desktop has a tray.
    QSystemTrayIcon* bandeja() const { return m_bandeja; }
    // The text of a reminder's line and of its notification, relative to `hoy`.
    static QString textoLinea(const AvisoCita& a, const QDate& hoy);
    static constexpr int kLineasVisibles = 4;

signals:
    // A notification went to the system tray (tests read it).
    void notificado(const QString& titulo, const QString& texto);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void rehacer();
    void notificar(const QList<AvisoCita>& nuevos);
    void abrir(const AvisoCita& a);

    AvisosCitas m_avisos;
    QVBoxLayout* m_lineas;
    QSystemTrayIcon* m_bandeja = nullptr;
};
