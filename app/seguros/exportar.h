#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The spreadsheet export: clients and policies as two ";"-separated UTF-8 files (with byte order
// mark, CR LF line ends, every data field quoted) in the user's Documents folder, and, when asked,
// the same two tables as one workbook "cartera_yyyy-MM-dd.xlsx".
//
// It runs in two steps so that the window keeps answering: `prepararExportacion` reads the store
// (on the thread that owns it) into plain tables; `escribirExportacion` turns them into files and
// may run on any thread.

struct ResultadoExportacion {
    QString ruta;        // the clients file
    QString rutaSeguros; // the policies file
    QString rutaLibro;   // the workbook, when one was asked for and written
    QString error;       // not empty: the export stopped (the files already written stay)
    bool ok() const { return error.isEmpty(); }
};

// How the workbook writes a column's cells; the text files write every value as text.
enum class TipoColumna {
    texto,   // always text, so leading zeros and a "+" stay as typed
    fecha,   // a "yyyy-MM-dd" value is a date cell; anything else stays text
    importe, // a value that reads as an amount is a number in euros; anything else stays text
};

// One exported table: its column titles and kinds and its rows, each value as stored.
struct TablaExportada {
    QString nombre; // the workbook's sheet: "Clientes", "Seguros"
    QStringList titulos;
    QList<TipoColumna> tipos;
    QList<QStringList> filas;
};

struct DatosExportacion {
    QDate hoy;
    QString carpeta; // empty: the user's Documents folder is unknown
    TablaExportada clientes;
    TablaExportada seguros;
};

// Reads the store: today's date, the target folder and both tables.
DatosExportacion prepararExportacion();
// Writes the clients file, then the policies file, then (with `libro`) the workbook.
ResultadoExportacion escribirExportacion(const DatosExportacion& datos, bool libro);
// Both steps at once, text files only.
ResultadoExportacion exportarCsv();

// The Documents folder the files go to: USERPROFILE's; on Windows the folder Windows knows as the
// user's Documents when USERPROFILE's has none (moved to OneDrive, for instance); on Linux the
// user's documents folder when USERPROFILE is not set. Empty when there is none.
QString carpetaDocumentos();
TablaExportada tablaClientes();
TablaExportada tablaSeguros(const QDate& hoy);
// A table as its text file: byte order mark, the header, one quoted line per row.
QByteArray csvDe(const TablaExportada& tabla);
// The whole contents of each file, as written.
QByteArray csvClientes();
QByteArray csvSeguros(const QDate& hoy);
// The policy's premium as the policies file writes it: "1.200" gives "1200", "1.234,50" gives
// "1234,5", 350.5 gives "350,5"; a text that is not an amount keeps its characters, "." as ",".
QString primaCsv(const QString& prima);
// One quoted data field. A value that a spreadsheet would take for a formula (it begins with
// "=", "+", "-", "@", a tab or a carriage return and is not a plain number) gets a leading
// apostrophe, which spreadsheets read as "this is text".
QString campoCsv(const QString& valor);
// Whether `campoCsv` puts the apostrophe before the value.
bool pareceFormula(const QString& valor);
