// Entry of the application library: the program loads data/app.so, takes the agenda through
// `agenda_app_tomar` before anything else, and the engine then calls the other two functions.
#include "comun/pantallas/recursos.h"
#include "configuracion/copia_agenda.h"
#include "datos/almacen.h"
#include "escritorio/escritorio.h"
#include "main/arranque.h"
#include "main/instancia_unica.h"
#include "main/pantallas/agenda_app.h"
#include "main/pantallas/carpeta.h"
#include "motor/abi_app.h"
#include "motor/mensajero_c.h"
#include "seccion_agenda/contenido_dia.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace {
// The application's end of the engine's messenger, for the whole run.
std::unique_ptr<MensajeroC> g_mensajero;
// Set once the store has loaded completely: before that, a save at close could write a partial
// store over the user's agenda.
bool g_cargada = false;
// The root view, while it lives.
QPointer<AgendaApp> g_app;

// Another start of the program asked for the window: it comes to the front, restored when it was
// minimised. Still hidden (its first frame is not drawn yet), it shows itself soon anyway.
void mostrarVentana() {
    QWidget* w = g_app ? g_app->window() : nullptr;
    if (!w || !w->isVisible()) return;
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}
} // namespace

extern "C" AGENDA_EXPORTA int agenda_app_tomar() {
    try {
        switch (InstanciaUnica::yo().tomar(Almacen::ficheroLocal())) {
        case InstanciaUnica::Inicio::primera:
            return 1;
        case InstanciaUnica::Inicio::otraAvisada:
            return 0;
        case InstanciaUnica::Inicio::otraSinRespuesta:
            return -1;
        }
    } catch (...) {
        // The application's entry takes it itself.
    }
    return 1;
}

extern "C" AGENDA_EXPORTA void* agenda_app_iniciar(const AgendaArranqueC* arranque) {
    if (!arranque || arranque->version != AGENDA_ABI_VERSION) {
        qWarning() << "arranque: el motor habla otra versión de la entrada";
        return nullptr;
    }
    try {
        QStringList argumentos;
        for (int k = 0; k < arranque->argc && arranque->argv; ++k)
            argumentos << QString::fromUtf8(arranque->argv[k] ? arranque->argv[k] : "");
        g_mensajero = std::make_unique<MensajeroC>(arranque->mensajero);
        prepararArranque(
            [] {
                Escritorio::iniciar(g_mensajero.get());
                // The icons of the tabs and pages come from a font of the assets folder.
                cargarFuenteIconos();
            },
            [&argumentos] {
                // The window does not need the agenda until it is first laid out: it is made while
                // the file may still be being read on the other core. (Its fonts are left to the
                // first frame: drawing their letters ahead, here, slowed the read down by more than
                // it saved the frame.)
                g_app = new AgendaApp(argumentos);
            });
        g_cargada = true;
        QObject::connect(&InstanciaUnica::yo(), &InstanciaUnica::mostrarPedido, g_app.data(), mostrarVentana);
        // The first page needs the indexes of the days and renewals, made from every record: they
        // are made now, once, on this core and another one, before the event loop can run a thing
        // and the desk is first laid out.
        prepararIndicesDia();
        return g_app.data();
    } catch (const std::exception& e) {
        qWarning() << "arranque: no se ha podido iniciar:" << e.what();
    } catch (...) {
        qWarning() << "arranque: no se ha podido iniciar";
    }
    delete g_app.data();
    return nullptr;
}

extern "C" AGENDA_EXPORTA void agenda_app_cerrar() {
    try {
        if (g_cargada) {
            // The screen shown may hold typing not yet in the store (a note saves 800 ms after
            // the last keystroke): it goes first, and saves as it goes, so the write below has it.
            if (g_app && g_app->carpeta()) delete g_app->carpeta()->pantalla();
            // The window goes now: write the agenda at once instead of 400 ms later, and wait, so
            // that the process never ends in the middle of the write.
            Almacen::yo().guardarYa();
            // A backup copy still being written finishes first: cut short, it would be lost.
            esperarCopias();
            if (!Almacen::yo().esperarGuardado())
                qWarning() << "arranque: la agenda no se ha podido guardar al cerrar";
        }
        // Written for the last time: a new start may have it now.
        InstanciaUnica::yo().soltar();
    } catch (...) {
        qWarning() << "arranque: fallo al guardar al cerrar";
    }
    Escritorio::terminar();
    if (g_mensajero) g_mensajero->soltar();
}
