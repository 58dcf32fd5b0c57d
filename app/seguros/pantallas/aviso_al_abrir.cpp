/*
 * Shows the pending renewals in a dialog and goes where the user's choice leads: a client's file,
 * the renewals tab or nowhere. The dialog receives a function that makes one line on request, and
 * answers with a choice and a line index into the same list of renewals.
 */
#include "seguros/pantallas/aviso_al_abrir.h"

#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "marco/nav.h"
#include "seguros/clientes.h"
#include "seguros/pantallas/dialogo_renovaciones.h"
#include "seguros/renovaciones.h"

#include <QPointer>
#include <QWidget>

namespace {

// Null when the renewal has no policy or its client is not found or deleted, so callers must test
// it.
RegistroPtr clienteVivo(const Renovacion& r) {
    const RegistroPtr c = r.poliza ? Almacen::yo().porId(r.poliza->s("clienteId")) : nullptr;
    return c && !c->borrado ? c : nullptr;
}

} // namespace

void avisoRenovacionesAlAbrir(QWidget* contexto) {
    // Taken before the preparation, so a window destroyed meanwhile reads as null below.
    const QPointer<QWidget> guardia(contexto);
    const std::optional<AvisoAlAbrir> aviso = prepararAvisoAlAbrir();
    if (!aviso || aviso->pendientes.isEmpty()) return;
    if (!guardia || !guardia->isVisible()) return;

    // Each line's texts when the dialog puts it in its list: a week can bring thousands.
    const QList<Renovacion> pendientes = aviso->pendientes;
    // Holds its own copy of the list, to which the index refers.
    const auto linea = [pendientes](int i) -> LineaRenovacion {
        const Renovacion& r = pendientes[i];
        const RegistroPtr c = clienteVivo(r);
        return {char32_t(iconoRamo(r.poliza->s("ramo")).codigo), c ? nombreCliente(*c) : QString(),
                detalleAviso(r), r.fecha};
    };
    const EleccionRenovaciones e =
        mostrarAvisoRenovaciones(guardia, aviso->dias, int(pendientes.size()), linea);
    switch (e.que) {
    case EleccionRenovaciones::Que::linea:
        // The client may have gone while the dialog was open (a synchronisation merge).
        if (e.linea >= 0 && e.linea < aviso->pendientes.size())
            if (const RegistroPtr c = clienteVivo(aviso->pendientes[e.linea])) Nav::yo().abrirCliente(c->id);
        break;
    case EleccionRenovaciones::Que::verRenovaciones:
        Nav::yo().ir(QStringLiteral("renovaciones"));
        break;
    case EleccionRenovaciones::Que::entendido:
        break;
    }
}
