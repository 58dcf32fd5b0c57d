#pragma once

#include "impresion/documento_impreso.h"

#include <QColor>
#include <QString>
#include <functional>

class QToolButton;
class QWidget;

// How the screens print: a document is made from the store when asked for (on the window's
// thread), then shown in Qt's print preview, sent to a printer or saved as a PDF in Documents.
// Printing and saving paint on a thread of their own, so that a list of thousands of lines does
// not stop the window; the preview paints as the dialog asks.
using HacerDocumento = std::function<DocumentoImpreso()>;

// What to print and what its PDF is called ("renovaciones" gives renovaciones_2027-03-01.pdf).
struct Impresion {
    HacerDocumento hacer;
    QString nombre;
};

// The print preview of the document (from which it is printed), modal over `padre`; the wait
// cursor shows while it paints the pages the first time.
void vistaPrevia(QWidget* padre, const DocumentoImpreso& documento);
// The system's print dialog, then the pages painted on a thread; a short message when done or
// when it fails. `alTerminar` (may be empty) is told whether the pages went out, once they have.
void imprimirDirecto(QWidget* padre, const DocumentoImpreso& documento,
                     std::function<void(bool impreso)> alTerminar = {});
// The PDF written in Documents under `nombre` on a thread; then a short message with "Abrir".
// `alTerminar` (may be empty) gets the path, or nothing with the reason.
void guardarPdf(QWidget* contexto, const DocumentoImpreso& documento, const QString& nombre,
                std::function<void(const QString& ruta, const QString& error)> alTerminar = {});
// The menu of the print button: "Vista previa e imprimir…", "Imprimir…", "Guardar en PDF".
void menuImprimir(QWidget* boton, const Impresion& impresion);
// The header button "Imprimir o guardar en PDF" that opens that menu.
QToolButton* botonImprimir(const Impresion& impresion, const QColor& color = {}, QWidget* padre = nullptr);
