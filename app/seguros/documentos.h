#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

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
// How often a long copy reports how far it went: (bytes done, bytes in all).
using ProgresoCopia = std::function<void(qint64 hechos, qint64 total)>;

// Copies the file `origen` to `destino`, a name that must be free (a file there, or one made
// meanwhile, is never overwritten). The holes of a sparse file stay holes where the system tells
// where they are (Linux), and a copy within one disk that the file system can share costs no
// data. On failure nothing is left at `destino` and a short Spanish reason comes back ("no queda
// espacio en el disco"); empty on success.
QString copiarFichero(const QString& origen, const QString& destino, const ProgresoCopia& progreso = {});

struct DocumentoQuitado {
    QString destino; // where the document went
    QString error;   // why nothing was moved; empty on success
    explicit operator bool() const { return error.isEmpty(); }
};
// Moves the document into "Eliminados": under its own name, or when that is taken under
// "<ahoraMs>_<name>", then "<ahoraMs>_<name> (2)"... Within one disk this is a rename, however
// large the file; only a "Eliminados" on another disk gets a copy (holes kept), after which the
// document is deleted. Nothing is lost: on any failure the document stays where it was.
DocumentoQuitado quitarDocumento(const QString& rutaDocumento, qint64 ahoraMs,
                                 const ProgresoCopia& progreso = {});

// "La carpeta se creará al guardar el primer documento:\n" before the path of a folder that
// does not exist yet.
QString lineaRutaCarpeta(const QString& carpeta);
