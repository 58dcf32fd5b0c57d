#pragma once

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The state of the synchronisation with the brokerage's service, a pass on demand, the service's
// address and key, and the backup copy. Its own values (the fold, the two fields, the copy's
// result line) live as long as the panel: the fields take the store's values only when it is
// made, and edits in them change nothing until "Guardar servidor".
class PanelSincronizacion : public QWidget {
    Q_OBJECT
public:
    explicit PanelSincronizacion(QWidget* padre = nullptr);

    // Shows the store's synchronisation state again.
    void refrescar();

    bool abierto() const { return m_abierto; }
    void fijarAbierto(bool abierto);
    // "Hacer copia de seguridad": the copy is written on a thread of its own; the line under the
    // buttons shows its progress, then its result, and `copiaTerminada` says it is done.
    void hacerCopia();
    // Scrolls the page so that the line under the copy buttons is in view.
    void verLineaCopia();
    // "Restaurar una copia…": the user picks a copy (the chooser opens where copies are saved),
    // sees what it holds, confirms, and the store becomes the copy's.
    void restaurar();
    void valoresDeFabrica();
    void guardarServidor();
    std::optional<QString> mensajeCopia() const { return m_mensajeCopia; }

    QLabel* estado() const { return m_estado; }
    QLabel* ultimaVez() const { return m_ultimaVez; }
    QLabel* pendientes() const { return m_pendientes; }
    // Says that this computer's clock is off from the service's, when it is.
    QLabel* avisoReloj() const { return m_reloj; }
    QPushButton* botonSincronizar() const { return m_sincronizar; }
    QLineEdit* campoServidor() const { return m_servidor; }
    QLineEdit* campoClave() const { return m_clave; }

signals:
    void copiaTerminada(const QString& linea);

private:
    bool m_abierto = false;
    std::optional<QString> m_mensajeCopia;

    QLabel* m_icono;
    QLabel* m_estado;
    QLabel* m_ultimaVez;
    QLabel* m_pendientes;
    QLabel* m_reloj;
    QPushButton* m_sincronizar;
    QLabel* m_copia;
    QPushButton* m_hacerCopia = nullptr;
    QToolButton* m_pliegue;
    QWidget* m_seccionServidor;
    QLineEdit* m_servidor;
    QLineEdit* m_clave;
};
