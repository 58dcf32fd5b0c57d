#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The documents of a client's folder: plain files, read from the disk every time.

struct Documento {
    QString nombre;
    QString ruta;
    QDateTime modificado;
    qint64 bytes = 0;
};
// The files of the folder (not its subfolders), newest first. Empty when the folder does not
// exist or cannot be read.
QList<Documento> listarDocumentos(const QString& carpeta);

// "0 KB", "1 KB", "1024 KB", "1.0 MB": kilobytes rounded up below 1024 of them, else megabytes
// with one decimal and a point.
QString textoTamano(qint64 bytes);

enum class TipoDocumento { pdf, imagen, texto, otro };
// By the extension after the last dot, in any case.
TipoDocumento tipoDocumento(const QString& nombre);

// The folder of removed documents beside a document: its folder, the platform's separator and
// "Eliminados".
QString carpetaEliminados(const QString& rutaDocumento);
// Moves the document into "Eliminados" under its own name; when that name is taken there (or
// the move fails) copies it as "<ahoraMs>_<name>" and deletes the original. False when nothing
// could be done (a copy already made stays, and so does the document).
bool quitarDocumento(const QString& rutaDocumento, qint64 ahoraMs);

// "La carpeta se creará al guardar el primer documento:\n" before the path of a folder that
// does not exist yet.
QString lineaRutaCarpeta(const QString& carpeta);
