#pragma once

#include "datos/registro.h"

#include <QString>
#include <QStringList>
#include <functional>

// Client document folders: one per client, side by side under the base folder of this computer.
// The operations are synchronous here; failures come back as values, never as exceptions.

// The base folder, a separator and the client's folder name ("carpeta" when it is a usable name,
// else the proposed one). Touches neither the disk nor the store.
QString rutaCarpeta(const Registro& cliente);
// The same under the base folder `base` (reads only the record: any thread).
QString rutaCarpetaEn(const QString& base, const Registro& cliente);
// "NOMBRE - DNI" (or the end of the record id when there is no DNI).
QString nombreCarpetaNueva(const Registro& cliente);
// The text made safe as one file name component.
QString limpiarNombreCarpeta(const QString& texto);
// The stored "carpeta" when it is a usable single folder name; empty otherwise.
QString carpetaGuardada(const Registro& cliente);
// Whether `ruta` lies under the base folder `base` (not the base itself) once every symbolic link
// or junction on its way is followed, the last one included. A path that does not exist yet is
// judged by its nearest existing folder; a link that leads nowhere is never inside.
bool dentroDeCarpetaBase(const QString& ruta, const QString& base);
// Gives the client a folder name (saved in the client) and makes the folder; the folder path, or
// the empty text on any failure.
QString asegurarCarpeta(const Registro& cliente);

struct CreacionCarpetas {
    int creadas = 0;
    QString error; // not empty: the walk stopped here (folders made until then stay)
};
CreacionCarpetas crearCarpetasQueFaltan();

struct CopiaCarpeta {
    QStringList copiados; // the new paths, in the order of the copies
    QString error;        // not empty: the copy stopped (files copied until then stay)
    bool ok() const { return error.isEmpty(); }
};
// Copies the files into the client's folder without overwriting: "poliza (2).pdf" and so on.
// Paths that are not files (any more) are skipped.
CopiaCarpeta copiarACarpeta(const Registro& cliente, const QStringList& rutas);
// The copy alone, into a folder that exists: it touches neither the store nor the settings, so
// it may run off the UI thread.
// `progreso` gets the bytes copied and the bytes of all the files (off the UI thread too).
CopiaCarpeta copiarArchivos(const QString& carpeta, const QStringList& rutas,
                            const std::function<void(qint64 hechos, qint64 total)>& progreso = {});
// What a copy says when the client's folder cannot be made (names the base folder).
QString errorCarpetaCliente();
