#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

// A printed document as plain values: made from the store on the window's thread, then painted
// anywhere (a printer, a PDF, another thread), as it holds no record.
//
// The page: A4, a title in the document's colour with its subtitle on the first page and a small
// running title on the others, and a footer with the date of printing and "Página N de M". The
// body is a sequence of blocks; each line of text and each row of a table is placed whole on one
// page, a heading never stays alone at the bottom of a page, and a table that goes on to another
// page repeats its column heads there.
struct ColumnaImpresa {
    QString titulo;
    double peso = 1; // share of the width of the table
    bool derecha = false;
};

struct FilaImpresa {
    FilaImpresa(QStringList c = {}, QColor banda = {}, bool gris = false, bool gruesa = false)
        : celdas(std::move(c)), color(banda), apagada(gris), negrita(gruesa) {}
    QStringList celdas;
    QColor color;         // a band at the left of the row (a branch group's colour); none when invalid
    bool apagada = false; // grey text (what is already handled or done)
    bool negrita = false;
};

struct BloqueImpreso {
    enum class Tipo { apartado, texto, tabla };
    Tipo tipo = Tipo::texto;
    QString texto; // apartado: the heading; texto: a paragraph, wrapped to the width
    QColor color;  // apartado: its colour; texto: a band at its left (none when invalid)
    bool apagado = false;
    QList<ColumnaImpresa> columnas;
    QList<FilaImpresa> filas;
};

struct DocumentoImpreso {
    QString titulo;
    QString subtitulo;
    QColor color = QColor(0x33, 0x33, 0x33);
    bool apaisado = false; // A4 lying, for the wide lists
    QDateTime impreso;     // the date of printing in the footer
    QList<BloqueImpreso> bloques;

    void apartado(const QString& texto, const QColor& color = {});
    void texto(const QString& texto, const QColor& banda = {}, bool apagado = false);
    // A new table, to be filled by `fila`.
    void tabla(const QList<ColumnaImpresa>& columnas);
    void fila(const FilaImpresa& f);
    int filas() const; // rows of every table
};

// "Impreso el 19/12/2026 a las 20:52"
QString textoImpreso(const QDateTime& cuando);
// "Página 2 de 5"
QString textoPagina(int pagina, int total);

// Paints the document on a printer or a PDF that is not yet painted on; the device's page size
// and margins are used as they are (see `prepararPagina`). False when the device
// cannot be painted on. Safe on any thread: it reads only `documento`.
bool pintarDocumento(const DocumentoImpreso& documento, QPagedPaintDevice* dispositivo);
// A4 (upright, or lying for a document `apaisado`) with margins of 15 mm.
void prepararPagina(QPagedPaintDevice* dispositivo, bool apaisado);
// The document as the bytes of a PDF (A4), and how many pages it has.
QByteArray pdfDe(const DocumentoImpreso& documento, int* paginas = nullptr);
// The PDF written whole at `ruta` (or nothing, see `escribirEntero`); `error` says why not.
bool escribirPdf(const DocumentoImpreso& documento, const QString& ruta, QString* error = nullptr);
