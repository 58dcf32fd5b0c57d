#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// The spreadsheet export: clients and policies as two ";"-separated UTF-8 files (with byte order
// mark, CR LF line ends, every data field quoted) in the user's Documents folder.

struct ResultadoExportacion {
    QString ruta;        // the clients file
    QString rutaSeguros; // the policies file
    QString error; // not empty: the export stopped (a clients file already written stays)
    bool ok() const { return error.isEmpty(); }
};
ResultadoExportacion exportarCsv();

// The Documents folder the files go to: USERPROFILE's; on Windows the folder Windows knows as the
// user's Documents when USERPROFILE's has none (moved to OneDrive, for instance); on Linux the
// user's documents folder when USERPROFILE is not set. Empty when there is none.
QString carpetaDocumentos();
// The whole contents of each file, as written.
QByteArray csvClientes();
QByteArray csvSeguros(const QDate& hoy);
// The policy's premium as the policies file writes it: "1.200" gives "1200", "1.234,50" gives
// "1234,5", 350.5 gives "350,5"; a text that is not an amount keeps its characters, "." as ",".
QString primaCsv(const QString& prima);
// One quoted data field.
QString campoCsv(const QString& valor);
