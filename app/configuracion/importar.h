#pragma once

#include "configuracion/hoja_calculo.h"
#include "datos/almacen.h"
#include "datos/registro.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Deshacer;

// The import of clients and policies from a spreadsheet: each column is taken for a value of the
// client or of the policy by its title, each row becomes a client, a policy, or both (a policies
// sheet that also names its client), and what is already in the agenda is updated rather than
// doubled. It works in two steps: `planificar` works out every change against a copy of what the
// agenda holds (on any thread), `aplicar` makes them, all in one change of the store (on the UI
// thread).

// What a column is taken for: a key of a client ("cliente:dni"), of a policy ("poliza:numero"),
// the client's display name as the policies file writes it ("cliente:*nombre"), a line of the
// record's notes ("notas"), or nothing ("ignorar").
struct DestinoColumna {
    QString clave;
    QString etiqueta; // "Cliente: DNI"
};
// Every destination a column may be given, in the order a list shows them.
const QList<DestinoColumna>& destinosColumna();
QString etiquetaDestino(const QString& clave);
inline const QString kDestinoNotas = QStringLiteral("notas");
inline const QString kDestinoIgnorar = QStringLiteral("ignorar");
// The destination of a column title written any way (case, accents, blanks, dots and slashes
// do not count): the program's own export titles and the ones offices use. Empty when unknown.
QString destinoDeTitulo(const QString& titulo);

// A sheet's columns: for each one, its title and destination (`kDestinoNotas` for the unknown).
struct Columna {
    QString titulo;
    QString destino;
    bool reconocida = false;
};
QList<Columna> columnasDe(const Hoja& hoja);

// What the agenda held when the import was worked out, copied on the UI thread.
struct AgendaExistente {
    std::vector<RegistroPtr> clientes;
    std::vector<RegistroPtr> polizas;
    QStringList companias;
    QStringList ramos;
    QString dispositivo;
    qint64 ahoraMs = 0;
    QDate hoy;
    quint64 generacion = 0;
    static AgendaExistente deAlmacen();
};

struct FilaOmitida {
    QString hoja;
    int fila = 0; // as the spreadsheet numbers it
    QString motivo;
};

struct PlanImportacion {
    int clientesNuevos = 0;
    int clientesActualizados = 0;
    int polizasNuevas = 0;
    int polizasActualizadas = 0;
    QList<FilaOmitida> omitidas;
    // The companies and branches of the file that the settings do not list yet.
    QStringList companiasNuevas;
    QStringList ramosNuevos;
    // Each sheet's columns as they were taken.
    QList<QList<Columna>> columnas;
    // The records to save: the new ones with the identifiers they will have.
    std::vector<Almacen::Cambio> cambios;
    quint64 generacion = 0; // of the agenda it was worked out against
    bool vacio() const { return cambios.empty() && companiasNuevas.isEmpty() && ramosNuevos.isEmpty(); }
    // "Se crearán 1.932 clientes y 4.210 seguros; se actualizarán 12 clientes; 7 filas no se
    // pueden leer"
    QString resumen() const;
    // After the import: "Importados 2 clientes y 1 seguro; actualizados 12 clientes"
    QString hecho() const;
    // {"clientesNuevos":N,"clientesActualizados":N,"polizasNuevas":N,"polizasActualizadas":N,
    //  "filasOmitidas":N}
    QByteArray json() const;
};

// Works out the import of the sheets of `libro`; `columnas`, when given for a sheet (same index),
// replaces what the titles say. Calls `avance(filas hechas, filas)` now and then.
PlanImportacion planificar(const LibroHojas& libro, const AgendaExistente& agenda,
                           const QList<QList<Columna>>& columnas = {},
                           const std::function<void(int, int)>& avance = {});

// Makes the plan's changes: the new companies and branches into the settings (each branch with
// the group its name gives), then every record in one save. With `deshacer`, what it creates and
// changes can be put back in one step.
void aplicar(const PlanImportacion& plan, Deshacer* deshacer = nullptr);

// A file that could not be read at all: nothing to import, why in `error`.
std::optional<LibroHojas> leerParaImportar(const QString& ruta, QString* error,
                                           const AvanceLectura& avance = {});
