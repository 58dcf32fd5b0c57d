#include "marco/pantallas/pantalla_pestana.h"

#include "comun/pantallas/aviso.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "marco/pantallas/acciones.h"

#include <QHash>
#include <QVBoxLayout>

namespace {

QHash<QString, FabricaPantalla>& fabricas() {
    // Filled by static registrations while the library loads: made on first use.
    static QHash<QString, FabricaPantalla> f;
    return f;
}

// The screen of a tab whose section is not there yet: a page with the tab's title alone.
class PantallaTitulo : public PantallaPestana {
public:
    explicit PantallaTitulo(const Pestana& p) {
        auto* capas = new QVBoxLayout(this);
        capas->setContentsMargins(0, 0, 0, 0);
        capas->addWidget(new Libro(false, new Pagina(p.etiqueta, QColor::fromRgb(p.color), nullptr)));
    }
};

// Ctrl+P reaches the screen that holds the widget it is given.
const RegistroAccion kImprimir(accion::imprimir, [](QWidget* contexto, const RegistroPtr&,
                                                    const json::object&) {
    for (QWidget* w = contexto; w; w = w->parentWidget()) {
        if (auto* p = qobject_cast<PantallaPestana*>(w)) {
            if (!p->imprimir()) aviso(p, QStringLiteral("Esta pestaña no tiene nada que imprimir."));
            return;
        }
    }
});

} // namespace

FabricaPantalla registrarPantalla(const QString& id, FabricaPantalla fabrica) {
    FabricaPantalla previa = fabricas().value(id);
    if (fabrica)
        fabricas().insert(id, std::move(fabrica));
    else
        fabricas().remove(id);
    return previa;
}

PantallaPestana* crearPantalla(const Pestana& p, bool ancho) {
    const FabricaPantalla f = fabricas().value(p.id);
    if (f)
        if (PantallaPestana* pantalla = f(ancho)) return pantalla;
    return new PantallaTitulo(p);
}
