// The settings tab as a user reaches its bottom: the synchronisation panel with the server section
// unfolded, scrolled into view, at the sizes where it is on a page of its own and where it is
// after everything else.
#include "configuracion/pantallas/panel_sincronizacion.h"
#include "configuracion/pantallas/seccion_configuracion.h"
#include "main/pantallas/pestanas.h"
#include "marco/nav.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>

namespace {

void asentar(int ms) {
    QElapsedTimer t;
    t.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (t.elapsed() < ms);
}

} // namespace

int capturarConfiguracion(QWidget& ventana, const QDir& destino) {
    QTextStream err(stderr);
    int hechas = 0;
    for (const QSize& t : {QSize(1360, 860), QSize(560, 700)}) {
        ventana.resize(t);
        asentar(50);
        Nav::yo().ir(QStringLiteral("configuracion"));
        asentar(30);
        for (Pestanas* tira : ventana.findChildren<Pestanas*>())
            tira->terminarAnimacion();
        auto* s = ventana.findChild<SeccionConfiguracion*>();
        if (!s) {
            err << "no está la pestaña de configuración\n";
            return hechas;
        }
        s->panel()->fijarAbierto(true);
        asentar(30);
        s->mostrarPanel();
        // With two pages, the right one at its end: the branches with their tab drop-downs.
        if (QScrollArea* derecha = s->desplazable(1))
            derecha->verticalScrollBar()->setValue(derecha->verticalScrollBar()->maximum());
        asentar(30);
        const QString nombre =
            QStringLiteral("%1x%2_configuracion_servidor.png").arg(t.width()).arg(t.height());
        if (ventana.grab().save(destino.filePath(nombre)))
            ++hechas;
        else
            err << "no se ha podido guardar " << nombre << "\n";
        s->panel()->fijarAbierto(false);
    }
    return hechas;
}
