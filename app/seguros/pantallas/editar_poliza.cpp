/*
 * Carries out what the user asks of one policy: edit it, delete it or open its web address.
 * editarPoliza either saves the form's values or passes a deletion to borrarPoliza, which gives
 * its Deshacer to the message that offers the undo. The window is looked up before the form opens,
 * since the calling screen may be gone when it closes.
 */
#include "seguros/pantallas/editar_poliza.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/aviso_deshacer.h"
#include "comun/pantallas/formulario.h"
#include "datos/almacen.h"
#include "datos/deshacer.h"
#include "escritorio/escritorio.h"
#include "seguros/campos_poliza.h"
#include "seguros/edicion_poliza.h"

#include <QPointer>
#include <QWidget>

void borrarPoliza(QWidget* contexto, const QString& id) {
    QPointer<QWidget> ventana(contexto ? contexto->window() : nullptr);
    Deshacer deshacer;
    deshacer.borrar(id);
    avisoDeshacer(ventana, QStringLiteral("Seguro eliminado"), std::move(deshacer));
}

void editarPoliza(QWidget* contexto, const QString& clienteId, RegistroPtr p) {
    QPointer<QWidget> ventana(contexto ? contexto->window() : nullptr);
    OpcionesFormulario f;
    f.camposDe = camposPoliza;
    f.datos = p ? p->datos : datosNuevaPoliza(clienteId, Reloj::actual().hoy());
    f.permitirBorrar = bool(p);
    const QString titulo = p ? QStringLiteral("Seguro") : QStringLiteral("Nuevo seguro");
    const std::optional<json::object> r =
        formulario(contexto, QColor(estilo::colorClientes), titulo, std::move(f));
    if (!r) return;
    // A deletion arrives as a key among the values, so it must be handled before the save below.
    if (r->contains("__borrar")) {
        // `ventana` may be null by now; borrarPoliza takes that and deletes all the same.
        if (p) borrarPoliza(ventana, p->id);
        return;
    }
    // A new policy is saved with an empty id, an existing one under its own.
    Almacen::yo().guardar(QStringLiteral("poliza"), valoresPolizaAGuardar(*r, clienteId),
                          p ? p->id : QString());
}

void abrirEnlacePoliza(QWidget* contexto, const RegistroPtr& poliza) {
    if (!poliza) return;
    QPointer<QWidget> ctx(contexto);
    const QString direccion = enlacePoliza(*poliza);
    if (!direccion.isEmpty()) {
        Escritorio::abrir(direccion);
        return;
    }
    if (ctx && ctx->isVisible())
        aviso(ctx, QStringLiteral("Este seguro no tiene enlace. Ponlo en el seguro o en Configuración > "
                                  "Compañías."));
}
