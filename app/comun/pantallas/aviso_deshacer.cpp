/*
 * Joins a deletion's undo record to a message that can run it.
 */
#include "comun/pantallas/aviso_deshacer.h"

#include "comun/pantallas/aviso.h"
#include "datos/deshacer.h"

#include <memory>

void avisoDeshacer(QWidget* ventana, const QString& texto, Deshacer deshecho,
                   std::function<void()> trasDeshacer) {
    if (deshecho.vacio()) return;
    // Held by pointer because `std::function` copies its callable: the copies then share one
    // record.
    auto d = std::make_shared<Deshacer>(std::move(deshecho));
    aviso(ventana, texto, QStringLiteral("Deshacer"), [d, despues = std::move(trasDeshacer)] {
        // When nothing was restored, the follow-up is skipped.
        if (d->deshacer() > 0 && despues) despues();
    });
}

void borrarConDeshacer(QWidget* ventana, const QString& id, const QString& texto) {
    Deshacer d;
    d.borrar(id);
    avisoDeshacer(ventana, texto, std::move(d));
}
