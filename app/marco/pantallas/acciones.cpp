/*
 * Keeps the table of actions that features register and run by name, and the texts that describe
 * the shortcuts. Registering and running meet only in that table, so neither side needs to know
 * the other.
 */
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
    // An id without an action gives an empty function. Passing the result back to registrarAccion
    // therefore restores the earlier state: an empty one removes the id again.
    Accion previa = acciones().value(id);
    if (accion)
        acciones().insert(id, std::move(accion));
    else
        acciones().remove(id);
    return previa;
}

bool ejecutarAccion(const QString& id, QWidget* contexto, const RegistroPtr& registro,
                    const json::object& valores) {
    // Runs on a copy, so an action that replaces or removes its own id while it runs does not
    // destroy the function being executed.
    const Accion a = acciones().value(id);
    if (!a) return false;
    a(contexto, registro, valores);
    return true;
}

const QList<Atajo>& atajosTeclado() {
    static const QList<Atajo> lista = {
        {QStringLiteral("Ctrl+F"), QStringLiteral("Buscar un cliente")},
        {QStringLiteral("Ctrl+N"), QStringLiteral("Nuevo en la pestaña que se ve: cliente, cita, tarea…")},
        {QStringLiteral("Ctrl+1 … Ctrl+9"), QStringLiteral("Ir a las nueve primeras pestañas")},
        {QStringLiteral("Ctrl+Tab, Ctrl+Av Pág"), QStringLiteral("Pestaña siguiente")},
        {QStringLiteral("Ctrl+Mayús+Tab, Ctrl+Re Pág"), QStringLiteral("Pestaña anterior")},
        {QStringLiteral("Ctrl+, o F10"), QStringLiteral("Configuración")},
        {QStringLiteral("F5"), QStringLiteral("Sincronizar ahora")},
        {QStringLiteral("Esc o Alt+Izquierda"), QStringLiteral("De la ficha del cliente, al listado")},
        {QStringLiteral("Tab, Mayús+Tab"), QStringLiteral("Pasar de un campo o botón a otro")},
        {QStringLiteral("Intro"), QStringLiteral("Guardar el formulario")},
        {QStringLiteral("Esc"), QStringLiteral("Cerrar el formulario o la ventana abierta")},
    };
    return lista;
}

QString conAtajo(const QString& texto, const QString& teclas) {
    return texto + QStringLiteral(" (") + teclas + QLatin1Char(')');
}
