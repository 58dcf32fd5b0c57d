/*
 * Turns the action reported by a clicked agenda item into its effect: it opens the appointment
 * editor, navigates through `Nav`, or hands the day back to the caller.
 */
#include "seccion_agenda/pantallas/acciones_agenda.h"

#include "marco/nav.h"
#include "seccion_agenda/pantallas/editar_cita.h"

void ejecutarAccion(QWidget* contexto, const AccionAgenda& a,
                    const std::function<void(const QDate&)>& irADia) {
    switch (a.tipo) {
    case AccionAgenda::Tipo::ninguna:
        return;
    case AccionAgenda::Tipo::editarCita:
        // Without a valid day the occurrence stays empty, and deleting a repeating appointment
        // then skips the question about one day or the series.
        editarCita(contexto,
                   {.r = a.cita, .ocurrencia = a.dia.isValid() ? std::optional(a.dia) : std::nullopt});
        return;
    case AccionAgenda::Tipo::nuevaCita: {
        OpcionesCita o;
        o.dia = a.dia;
        if (!a.hora.isEmpty()) o.hora = a.hora;
        editarCita(contexto, o);
        return;
    }
    case AccionAgenda::Tipo::abrirCliente:
        Nav::yo().abrirCliente(a.clienteId);
        return;
    case AccionAgenda::Tipo::verRenovaciones:
        Nav::yo().ir(QStringLiteral("renovaciones"));
        return;
    case AccionAgenda::Tipo::irADia:
        if (irADia) irADia(a.dia);
        return;
    }
}
