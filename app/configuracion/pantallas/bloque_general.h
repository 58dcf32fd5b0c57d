#pragma once

#include <QWidget>

class PanelSincronizacion;
class QVBoxLayout;

// The general block of the settings tab: this PC's client folder, the renewal notices, the
// optional tabs and the export, ending with the synchronisation panel. The parts before the
// panel are made again when what they show changed; the panel itself stays, with its state.
class BloqueGeneral : public QWidget {
    Q_OBJECT
public:
    explicit BloqueGeneral(QWidget* padre = nullptr);

    void refrescar();
    PanelSincronizacion* panel() const { return m_panel; }

    void cambiarCarpeta();
    void abrirCarpeta();
    void crearCarpetas();
    void exportar();
    // Asks for a spreadsheet and imports it (`importarFichero`).
    void importar();
    void importarFichero(const QString& ruta);

private:
    void construir();
    QWidget* carpeta(bool existe, int faltan);
    QWidget* resto();

    QVBoxLayout* m_capa;
    QWidget* m_contenido = nullptr;
    PanelSincronizacion* m_panel;
    QString m_firma;
};
