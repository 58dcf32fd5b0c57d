#include "seccion_agenda/pantallas/editar_cita.h"

#include "comun/estilo.h"
#include "comun/pantallas/formulario.h"
#include "seccion_agenda/contenido_dia.h"
#include "seccion_agenda/edicion_cita.h"

void editarCita(QWidget* contexto, const OpcionesCita& o) {
    OpcionesFormulario f;
    f.campos = camposCita();
    f.datos = o.r ? o.r->datos : datosNuevaCita(o.dia.value_or(QDate()), o.hora.value_or(QString()), o.extra);
    f.permitirBorrar = bool(o.r);
    const QString titulo = o.r ? QStringLiteral("Cita") : QStringLiteral("Nueva cita");
    aplicarRespuestaCita(o.r, formulario(contexto, QColor(estilo::colorAgenda), titulo, std::move(f)));
}
