#pragma once

#include "comun/pantallas/dialogo_papel.h"
#include "configuracion/importar.h"

#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class Deshacer;
class LecturaImportacion;

// What an import of a spreadsheet will do, before it does it. The file is read and the changes
// worked out on a thread of their own (a bar shows how far it is); then the card says how many
// clients and policies will be created and updated, the first rows that cannot be read and why,
// and which value each column was taken for: a column can be given another, and the counts
// follow. "Importar" makes every change in one save of the store.
class DialogoImportar : public DialogoPapel {
    Q_OBJECT
public:
    DialogoImportar(QWidget* contexto, const QString& ruta);
    ~DialogoImportar() override;

    // The plan shown now (empty until the file is read).
    const PlanImportacion& plan() const { return m_plan; }
    // Why the file could not be read; empty while reading and after a good read.
    QString error() const { return m_error; }
    // After "Importar": what puts the import back.
    Deshacer tomarDeshacer();

    // Asks and imports; shows "Deshacer" for the import in the window when it was done.
    static void importar(QWidget* contexto, const QString& ruta);

signals:
    // The file has been read (or could not be): the plan or the error is there.
    void leido();
    // A plan is shown: after the reading, and again after each change of a column's destination.
    void calculado();

private:
    void alLeer();
    void replanificar();
    void mostrarPlan();
    void aceptarImportacion();

    QString m_ruta;
    std::shared_ptr<LecturaImportacion> m_lectura;
    std::shared_ptr<const LibroHojas> m_libro;
    int m_pedido = 0; // the last plan asked for: an older one that comes later is dropped
    PlanImportacion m_plan;
    QString m_error;
    std::unique_ptr<Deshacer> m_deshacer;
    QLabel* m_estado = nullptr;
    QProgressBar* m_barra = nullptr;
    QLabel* m_omitidas = nullptr;
    QWidget* m_columnas = nullptr;
    QVBoxLayout* m_capaColumnas = nullptr;
    QList<QList<QComboBox*>> m_combos;
    QPushButton* m_importar = nullptr;
};
