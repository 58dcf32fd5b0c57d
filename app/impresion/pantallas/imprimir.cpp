/*
 * Turns a finished document into a preview, a print job or a PDF, and supplies the button and menu
 * that offer the three. The button opens the menu, the menu builds the document once a choice is
 * made, and that choice picks the route. The preview stays on the calling thread inside a modal
 * dialog. Printing and PDF saving hand copies to a worker thread and queue the outcome back to the
 * application's thread, where the message is shown and the caller's callback runs.
 */
#include "impresion/pantallas/imprimir.h"

#include "base/reloj.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/boton_pagina.h"
#include "escritorio/escritorio.h"
#include "impresion/documentos.h"
#include "seguros/exportar.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QThread>
#include <QToolButton>

namespace {

constexpr char32_t kImprimir = 0xe8ad; // print

// Somewhere to speak: the widget when it is still there, else the window in front.
QWidget* dondeAvisar(const QPointer<QWidget>& w) {
    // The QPointer turns null when its widget is destroyed, which can happen while a worker is
    // still painting.
    if (w) return w;
    return QApplication::activeWindow();
}

// Runs `trabajo` on a thread of its own, then `despues` on the window's thread.
template <typename T> void enSegundoPlano(std::function<T()> trabajo, std::function<void(const T&)> despues) {
    QThread* hilo = QThread::create([trabajo = std::move(trabajo), despues = std::move(despues)] {
        const T r = trabajo();
        // qApp is the receiver, so the result is delivered even if the widget that started the job
        // has gone. The queued call captures its own copies of the callback and the result,
        // because the thread's lambda may end first.
        QMetaObject::invokeMethod(
            qApp, [despues, r] { despues(r); }, Qt::QueuedConnection);
    });
    // No one else keeps the thread pointer, so the thread object deletes itself once it has
    // finished.
    QObject::connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
    hilo->start();
}

} // namespace

void vistaPrevia(QWidget* padre, const DocumentoImpreso& documento) {
    QPrinter impresora(QPrinter::HighResolution);
    prepararPagina(&impresora, documento.apaisado);
    impresora.setDocName(documento.titulo);
    QPrintPreviewDialog dialogo(&impresora, padre);
    dialogo.setObjectName(QStringLiteral("vistaPrevia"));
    dialogo.setWindowTitle(QStringLiteral("Vista previa · ") + documento.titulo);
    // A window of 1200 by 800 gives a preview of 1080 by 720; without a parent the dialog keeps
    // its own size.
    if (QWidget* v = padre ? padre->window() : nullptr) dialogo.resize(v->size() * 0.9);
    // A list of hundreds of pages takes a moment to lay out the first time.
    bool esperando = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors stack, so the single set needs exactly one restore. The flag makes repeated
    // calls harmless, since the dialog asks for painting again whenever its page settings change.
    const auto dejarDeEsperar = [&esperando] {
        if (!esperando) return;
        esperando = false;
        QGuiApplication::restoreOverrideCursor();
    };
    // Capturing locals by reference works here because exec() blocks until the dialog closes, so
    // they outlive every paint request.
    QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested, &dialogo,
                     [&documento, &dejarDeEsperar](QPrinter* p) {
                         pintarDocumento(documento, p);
                         dejarDeEsperar();
                     });
    dialogo.exec();
    // Restores the cursor if the dialog closed without ever asking for a paint.
    dejarDeEsperar();
}

void imprimirDirecto(QWidget* padre, const DocumentoImpreso& documento,
                     std::function<void(bool)> alTerminar) {
    // Shared because the printer must outlive this function: the worker paints on it after the
    // return.
    auto impresora = std::make_shared<QPrinter>(QPrinter::HighResolution);
    prepararPagina(impresora.get(), documento.apaisado);
    impresora->setDocName(documento.titulo);
    {
        // The inner block destroys the dialog, which points at the printer, before the worker
        // starts using it.
        QPrintDialog dialogo(impresora.get(), padre);
        dialogo.setObjectName(QStringLiteral("dialogoImprimir"));
        // Cancelling ends here without a message and without calling `alTerminar`.
        if (dialogo.exec() != QDialog::Accepted) return;
    }
    QPointer<QWidget> yo(padre);
    enSegundoPlano<bool>([impresora, documento] { return pintarDocumento(documento, impresora.get()); },
                         [yo, impresora, alTerminar](const bool& ok) {
                             aviso(dondeAvisar(yo), ok ? QStringLiteral("Enviado a la impresora.")
                                                       : QStringLiteral("No se ha podido imprimir."));
                             if (alTerminar) alTerminar(ok);
                         });
}

void guardarPdf(QWidget* contexto, const DocumentoImpreso& documento, const QString& nombre,
                std::function<void(const QString& ruta, const QString& error)> alTerminar) {
    QPointer<QWidget> yo(contexto);
    const QString carpeta = carpetaDocumentos();
    if (carpeta.isEmpty()) {
        const QString e = QStringLiteral("no se encuentra la carpeta Documentos");
        aviso(dondeAvisar(yo), QStringLiteral("No se ha podido guardar el PDF: ") + e);
        // This failure is reported before the function returns, while the other outcomes arrive
        // later through the event loop.
        if (alTerminar) alTerminar({}, e);
        return;
    }
    // The path depends only on the name and today's date, so saving the same list twice in a day
    // targets the same file.
    const QString ruta = QDir(carpeta).filePath(nombrePdf(nombre, Reloj::actual().hoy()));
    using Resultado = std::pair<bool, QString>;
    enSegundoPlano<Resultado>(
        [documento, ruta] {
            QString error;
            QDir().mkpath(QFileInfo(ruta).absolutePath());
            const bool ok = escribirPdf(documento, ruta, &error);
            return Resultado{ok, error};
        },
        [yo, ruta, alTerminar](const Resultado& r) {
            if (r.first) {
                // dirName() gives the last component of the path, here the file name, such as
                // "renovaciones_2027-03-01.pdf".
                aviso(dondeAvisar(yo), QStringLiteral("Guardado en Documentos: ") + QDir(ruta).dirName(),
                      QStringLiteral("Abrir"), [ruta] { Escritorio::abrir(ruta); });
            } else {
                aviso(dondeAvisar(yo), QStringLiteral("No se ha podido guardar el PDF: ") + r.second);
            }
            if (alTerminar) alTerminar(r.first ? ruta : QString(), r.second);
        });
}

void menuImprimir(QWidget* boton, const Impresion& impresion) {
    QMenu menu(boton);
    menu.setObjectName(QStringLiteral("menuImprimir"));
    QAction* previa = menu.addAction(QStringLiteral("Vista previa e imprimir…"));
    QAction* directo = menu.addAction(QStringLiteral("Imprimir…"));
    QAction* pdf = menu.addAction(QStringLiteral("Guardar en PDF (en Documentos)"));
    QPointer<QWidget> yo(boton);
    QAction* elegida = menu.exec(boton ? boton->mapToGlobal(QPoint(0, boton->height())) : QCursor::pos());
    // exec() runs its own event loop, so the button may have gone by the time it returns; a
    // dismissed menu returns null. Both are checked before the document is built.
    if (!yo || !elegida || !impresion.hacer) return;
    const DocumentoImpreso d = impresion.hacer();
    if (elegida == previa) vistaPrevia(boton, d);
    if (elegida == directo) imprimirDirecto(boton, d);
    if (elegida == pdf) guardarPdf(boton, d, impresion.nombre);
}

QToolButton* botonImprimir(const Impresion& impresion, const QColor& color, QWidget* padre) {
    // The click handler has to exist before the button it refers to. It therefore holds a shared
    // slot that stays null until botonPagina returns and the slot is filled.
    auto yo = std::make_shared<QPointer<QToolButton>>();
    QToolButton* b = botonPagina(
        kImprimir, QStringLiteral("Imprimir o guardar en PDF (Ctrl+P)"),
        [yo, impresion] {
            if (*yo) menuImprimir(*yo, impresion);
        },
        color, padre);
    *yo = b;
    b->setObjectName(QStringLiteral("imprimir"));
    b->setAccessibleName(QStringLiteral("Imprimir o guardar en PDF"));
    return b;
}
