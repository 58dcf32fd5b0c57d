#pragma once

#include "marco/catalogo_pestanas.h"

#include <QWidget>
#include <functional>

// The screen of one tab. It lives while its tab stays shown with the same `ancho`, keeping its
// own transient state (shown day, filters, selection, scroll); the desk asks it to recompute
// itself from the store and the navigation state after every change of either.
class PantallaPestana : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void refrescar() {}
    // The window crossed the two-page width. A screen that can lay itself out again for the new
    // `ancho` does so, keeping its state, and answers true; otherwise the desk makes a new one.
    virtual bool fijarAncho(bool ancho) { return false; }
    // Ctrl+P: prints what the screen shows (its print preview), answering false when it has
    // nothing to print.
    virtual bool imprimir() { return false; }
    // Ctrl+N: opens the editor of a new record of the kind the tab lists (client, appointment,
    // task...). False, and nothing done, when the tab makes none.
    virtual bool nuevo() { return false; }
};

// Makes the screen of a tab, given the desk's `ancho` flag (room for two facing pages).
using FabricaPantalla = std::function<PantallaPestana*(bool ancho)>;

// Registers the screen of tab `id`, replacing any earlier one; gives the one it replaces.
FabricaPantalla registrarPantalla(const QString& id, FabricaPantalla fabrica);
// A new screen for tab `p`: the registered one, or a page with the tab's title alone.
PantallaPestana* crearPantalla(const Pestana& p, bool ancho);

// Registers a screen when the library loads:
//   static const RegistroPantalla r("agenda", [](bool ancho) { return new SeccionAgenda(ancho); });
struct RegistroPantalla {
    RegistroPantalla(const QString& id, FabricaPantalla fabrica) {
        registrarPantalla(id, std::move(fabrica));
    }
};
