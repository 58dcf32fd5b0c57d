#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The backup copy of the agenda file, and putting one back.

// "copia_agenda_yyyy-MM-dd_HHmm.json" for that local moment: two copies of one minute share it.
QString nombreCopia(const QDateTime& momento);
// Where a copy may go, in order: the user's Documents folder (when there is one), then the
// folder of the agenda file.
QStringList carpetasCopia();

// Writes the agenda file now, waits for it, and copies its bytes, as written (the access key in
// its protected form), into the first folder of `carpetasCopia` that exists and takes the file.
// Gives the result line: "Copia guardada en:\n" and the copy's path, or "No se ha podido
// guardar la copia".
// When the agenda file cannot be written (a full disk), the copy holds the store as it is now,
// in the same form. A folder that refuses the file adds its reason to the failure line.
QString copia();
// The same copy into `carpeta` (one the user chose); gives its path, or nothing with the reason.
QString copiaEn(const QString& carpeta, QString* error);

// Puts `contenido` at carpeta/nombre without ever leaving a half-written file there: it goes to
// a temporary name in the same folder, is flushed to disk and renamed over the target. On any
// failure the temporary file is removed and an earlier file of that name stays as it was.
bool escribirDurable(const QString& carpeta, const QString& nombre, const QByteArray& contenido,
                     QString* error);
// (Tests make it fail before the rename through EscrituraSegura::fallarAntesDeRenombrar.)

// Whether the file would load as an agenda (the normal reader, plus the types of the values
// of its header); the reason in `error` when not. `registros` gets the number of records.
bool comprobarAgenda(const QString& ruta, QString* error, qsizetype* registros = nullptr);

struct Restauracion {
    QString error;    // not empty: nothing was changed
    QString apartado; // where the agenda that was there before is kept (empty: there was none)
    qsizetype registros = 0;
    bool ok() const { return error.isEmpty(); }
};
// Installs the copy `copiaRuta` as the agenda file `fichero`: the copy must load; the agenda
// that is there is kept beside it under a dated name (never deleted); the copy's bytes then
// replace the file through the agenda's own durable write. The program must not be running on
// that agenda meanwhile, or its next save would write over the restored file.
Restauracion restaurarCopia(const QString& copiaRuta, const QString& fichero);
