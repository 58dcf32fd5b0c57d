/*
 * Runs the client form and turns its answer into changes of the store. editarCliente shows the
 * fields of camposCliente and then saves the values, hands a deletion to borrarCliente, or changes
 * nothing. The dialogs may outlast the widget that asked, so both functions hold it in a QPointer.
 * A deletion gathers the client and its policies in one Deshacer, which goes to the message that
 * offers the undo.
 */
#include "seguros/pantallas/editar_cliente.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/aviso_deshacer.h"
#include "comun/pantallas/confirmar.h"
#include "comun/pantallas/formulario.h"
#include "datos/almacen.h"
#include "datos/deshacer.h"
#include "marco/nav.h"
#include "seguros/carpetas.h"
#include "seguros/listado_clientes.h"

#include <QPointer>
#include <QWidget>

namespace {

// A QPointer turns null when its widget is destroyed, so this can be asked after a dialog has
// closed.
bool mostrado(const QPointer<QWidget>& w) {
    return w && w->isVisible();
}

} // namespace

const QList<Campo>& camposCliente() {
    using T = TipoCampo;
    // Built on the first call and shared by reference from then on.
    static const QList<Campo> campos = [] {
        const auto c = [](const char* clave, const char* etiqueta, TipoCampo tipo = TipoCampo::texto,
                          QStringList opciones = {}, bool obligatorio = false) {
            return Campo{QString::fromUtf8(clave), QString::fromUtf8(etiqueta), tipo, std::move(opciones),
                         obligatorio};
        };
        return QList<Campo>{
            c("tipoCliente", "Tipo de cliente", T::opciones,
              {QStringLiteral("Particular"), QStringLiteral("Empresa")}),
            c("nombre", "Nombre (o razón social si es empresa)", T::texto, {}, true),
            c("apellidos", "Apellidos"),
            c("dni", "DNI / NIE / CIF"),
            c("fechaNacimiento", "Fecha de nacimiento", T::fecha),
            c("fechaCarnet", "Fecha del carné de conducir", T::fecha),
            c("telefono", "Teléfono"),
            c("movil", "Móvil"),
            c("email", "Correo electrónico"),
            c("direccion", "Dirección"),
            c("cp", "Código postal"),
            c("poblacion", "Población"),
            c("provincia", "Provincia"),
            c("iban", "Cuenta bancaria (IBAN)"),
            c("profesion", "Profesión"),
            c("notas", "Observaciones", T::multilinea),
        };
    }();
    return campos;
}

RegistroPtr editarCliente(QWidget* contexto, RegistroPtr r) {
    QPointer<QWidget> ctx(contexto);
    OpcionesFormulario f;
    f.campos = camposCliente();
    f.datos = r ? r->datos : datosNuevoCliente(Reloj::actual().hoy());
    f.permitirBorrar = bool(r);
    const QString titulo = r ? QStringLiteral("Datos del cliente") : QStringLiteral("Nuevo cliente");
    const std::optional<json::object> res =
        formulario(contexto, QColor(estilo::colorClientes), titulo, std::move(f));
    // Cancelled: the caller gets back what it passed, which is null for a new client.
    if (!res) return r;
    // The form reports a deletion as a key among its values, so this is tested before anything is
    // saved.
    if (res->contains("__borrar")) {
        // The form has already asked, hence the true; a client with policies still gets a second
        // question, and if that is refused `r` comes back unchanged.
        if (r && mostrado(ctx) && borrarCliente(ctx, r, true)) return {};
        return r;
    }
    Almacen& a = Almacen::yo();
    const RegistroPtr guardado =
        a.guardar(QStringLiteral("cliente"), valoresClienteAGuardar(*res), r ? r->id : QString());
    // Only a new client needs its folder made here, and only after saving, when the record has its
    // id.
    if (!r) asegurarCarpeta(*guardado);
    return a.porId(guardado->id);
}

bool borrarCliente(QWidget* contexto, const RegistroPtr& cliente, bool yaConfirmado) {
    if (!cliente) return false;
    QPointer<QWidget> ctx(contexto);
    Almacen& a = Almacen::yo();
    const QList<RegistroPtr> polizas = a.polizasDe(cliente->id);
    const int n = int(polizas.size());
    // With `yaConfirmado` and no policies the question is skipped; with `yaConfirmado` and 2
    // policies it is still asked.
    if (!(yaConfirmado && n == 0)) {
        if (!mostrado(ctx)) return false;
        if (!confirmar(ctx, preguntaBorrarCliente(*cliente, n))) return false;
    }
    // The message goes to the window: the screen that asked is made again on every change.
    QPointer<QWidget> ventana(ctx ? ctx->window() : nullptr);
    // The policies as they are now: the question may have stood open while the store changed.
    Deshacer deshacer;
    const QList<RegistroPtr> ahora = a.polizasDe(cliente->id);
    // The policies and the client share one Deshacer, so a single undo covers them all.
    for (const RegistroPtr& p : ahora)
        deshacer.borrar(p->id);
    deshacer.borrar(cliente->id);
    // Noted before closing, because the undo needs to know whether to open the file again.
    const bool abierto = Nav::yo().clienteAbierto() == cliente->id;
    if (abierto) Nav::yo().cerrarCliente();
    const int seguros = int(ahora.size());
    // Counts the policies deleted just now, which may differ from the `n` of the question.
    const QString texto = seguros == 0 ? QStringLiteral("Cliente eliminado")
                          : seguros == 1
                              ? QStringLiteral("Cliente eliminado con su seguro")
                              : QStringLiteral("Cliente eliminado con sus %1 seguros").arg(fCuenta(seguros));
    const QString id = cliente->id;
    // The function runs after this call has ended, so it captures copies.
    avisoDeshacer(ventana, texto, std::move(deshacer), [abierto, id] {
        // Back where the user was.
        if (abierto) Nav::yo().abrirCliente(id);
    });
    return true;
}
