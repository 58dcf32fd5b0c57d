#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The backup copy of the agenda file, and putting one back.

// "copia_agenda_yyyy-MM-dd_HHmm.json" for that local moment: two copies of one minute share it.
QString nombreCopia(const QDateTime& momento);
// Where a copy may go, in order: the user's Documents folder (when there is one), then the
// folder of the agenda file.
QStringList carpetasCopia();

// Writes the agenda file now and, from the same snapshot, the copy: the bytes the file gets (the
// access key in its protected form), into the first folder of `carpetasCopia` that exists and
// takes the file.
// Gives the result line: "Copia guardada en:\n" and the copy's path, or "No se ha podido
// guardar la copia".
// When the agenda file cannot be written (a full disk), the copy holds the store as it is now,
// in the same form. A folder that refuses the file adds its reason to the failure line.
QString copia();
// The same copy into `carpeta` (one the user chose); gives its path, or nothing with the reason.
QString copiaEn(const QString& carpeta, QString* error);
// `copia` made on a thread of its own, so that the window keeps answering: the snapshot is taken
// now, `avance` gets percentages and `alTerminar` the result line, both on the UI thread and only
// while `contexto` lives.
void copiaEnSegundoPlano(QObject* contexto, std::function<void(const QString&)> alTerminar,
                         std::function<void(int)> avance = {});
// Blocks until every copy started by `copiaEnSegundoPlano` has finished (closing calls it).
void esperarCopias();
struct InstantaneaAgenda;
// The agenda of snapshot `a` written at `destino`, whole or not at all, serialised while it is
// written (owner-only permissions: it holds DNI and IBAN numbers). `progreso` gets the bytes
// written so far. Any thread.
bool escribirCopia(const InstantaneaAgenda& a, const QString& destino, QString* error,
                   const std::function<void(qint64)>& progreso = {});

// Puts `contenido` at carpeta/nombre without ever leaving a half-written file there: it goes to
// a temporary name in the same folder, is flushed to disk and renamed over the target. On any
// failure the temporary file is removed and an earlier file of that name stays as it was.
bool escribirDurable(const QString& carpeta, const QString& nombre, const QByteArray& contenido,
                     QString* error);
// (Tests make it fail before the rename through EscrituraSegura::fallarAntesDeRenombrar.)

// What a file offered as a backup copy holds, for the user to see before it is restored.
struct ResumenCopia {
    QString error; // not empty: it is not a copy of the agenda that can be restored
    // Live records by kind, in the order of the program's sections; kinds without any are left
    // out, and kinds the program does not know are counted together under "otros".
    std::vector<std::pair<QString, qsizetype>> porTipo;
    qsizetype registros = 0; // live records
    qsizetype borrados = 0;  // deletions kept so that they travel
    // When it was made: from its name ("copia_agenda_yyyy-MM-dd_HHmm.json"), else the file's
    // modification time.
    QDateTime fecha;
    bool ok() const { return error.isEmpty(); }
};
// Reads `ruta` whole with the agenda's reader. Besides loading, a copy must look like an agenda
// that the program wrote (a number "version" and a device identifier): "{}" or another program's
// JSON file would otherwise be taken as an empty agenda.
ResumenCopia resumirCopia(const QString& ruta);
// The lines the user reads before restoring: the date of the copy and its records by kind
// ("copia del 07/03/2025 a las 09:05", "12 clientes · 30 seguros · 4 citas").
QString fechaDeCopia(const ResumenCopia& r);
QString contenidoDeCopia(const ResumenCopia& r);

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
// The same from inside the program, which holds the agenda: the store's state is written first
// (so that the agenda set aside is the latest one), the copy is installed, and the store is read
// again from it, with the synchronisation state that the copy holds.
Restauracion restaurarEnElPrograma(const QString& copiaRuta);
