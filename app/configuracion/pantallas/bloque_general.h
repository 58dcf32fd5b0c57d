#pragma once

#include <QPointer>
#include <QPushButton>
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

    // Shows what changed, and counts the clients without a folder again on a worker (it lists
    // the base folder, which may be on the network): the button to create them follows the answer.
    void refrescar();
    bool contandoCarpetas() const { return m_contando; }
    PanelSincronizacion* panel() const { return m_panel; }

    void cambiarCarpeta();
    void abrirCarpeta();
    void crearCarpetas();
    // Each writes its files off the window's thread and ends with `exportacionTerminada`.
    void exportar();
    void exportarCalendario();
    // Asks for a spreadsheet and imports it (`importarFichero`).
    void importar();
    void importarFichero(const QString& ruta);

signals:
    // An export ended: `error` empty when its files were written and shown.
    void exportacionTerminada(const QString& error);
    // A count of the clients without a folder came back (and is shown).
    void carpetasContadas();

private:
    void mostrarOcupados();
    void terminarExportacion(QString error, const QString& ruta);
    void terminarCalendario(QString error, const QString& ruta);
    // Ends an export: the file shown in its folder, and a line saying `hecho`, or `fallo` and why.
    void avisarExportado(QString error, const QString& ruta, const QString& fallo, const QString& hecho);
    void construir();
    void pintar();
    void contarCarpetas();
    QWidget* carpeta(bool existe);
    QWidget* resto();

    QVBoxLayout* m_capa;
    QWidget* m_contenido = nullptr;
    PanelSincronizacion* m_panel;
    QString m_firma;
    QPointer<QPushButton> m_botonExportar;
    QPointer<QPushButton> m_botonCrear;
    QPointer<QPushButton> m_botonCalendario;
    bool m_exportando = false;
    bool m_exportandoCalendario = false;
    int m_faltan = 0;
    bool m_contando = false;
    bool m_otraCuenta = false;
};
