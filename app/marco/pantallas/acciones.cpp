#include "marco/pantallas/acciones.h"

#include <QHash>

namespace {

QHash<QString, Accion>& acciones() {
    // Filled by static registrations while the library loads: made on first use.
    static QHash<QString, Accion> a;
    return a;
}

} // namespace

Accion registrarAccion(const QString& id, Accion accion) {
    Accion previa = acciones().value(id);
    if (accion)
        acciones().insert(id, std::move(accion));
    else
        acciones().remove(id);
    return previa;
}

bool ejecutarAccion(const QString& id, QWidget* contexto, const RegistroPtr& registro,
                    const json::object& valores) {
    const Accion a = acciones().value(id);
    if (!a) return false;
    a(contexto, registro, valores);
    return true;
}
