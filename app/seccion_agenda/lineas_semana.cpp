#include "seccion_agenda/lineas_semana.h"

#include "comun/formatos.h"
#include "datos/almacen.h"
#include "seccion_agenda/contenido_dia.h"
#include "seguros/clientes.h"
#include "seguros/renovaciones.h"

QList<LineaBloque> lineasBloque(const QDate& dia, const QDate& hoy) {
    QList<LineaBloque> res;
    if (!dia.isValid()) return res;
    const QList<Renovacion> renovaciones = renovacionesEntre(dia, dia);
    const QList<RegistroPtr> aniversarios = aniversariosDelDia(dia);
    const QList<RegistroPtr> citas = citasDelDia(dia);
    res.reserve(1 + renovaciones.size() + aniversarios.size() + citas.size());

    LineaBloque cabecera;
    cabecera.tipo = LineaBloque::Tipo::cabecera;
    cabecera.dia = dia;
    cabecera.texto = mayus(fDiaCorto(dia));
    cabecera.hoy = dia == hoy;
    cabecera.accion = AccionAgenda::verDia(dia);
    res << std::move(cabecera);

    const Almacen& a = Almacen::yo();
    for (const Renovacion& r : renovaciones) {
        LineaBloque l;
        l.tipo = LineaBloque::Tipo::renovacion;
        l.dia = dia;
        const QString clienteId = r.poliza->s("clienteId");
        const RegistroPtr cliente = a.porId(clienteId);
        l.texto = QStringLiteral("🛡 Renueva ") + (cliente ? nombreCliente(*cliente) : QString()) +
                  QStringLiteral(" · ") + r.poliza->s("ramo");
        l.tachado = r.gestionada();
        l.accion = AccionAgenda::cliente(clienteId);
        res << std::move(l);
    }
    for (const RegistroPtr& an : aniversarios) {
        LineaBloque l;
        l.tipo = LineaBloque::Tipo::aniversario;
        l.dia = dia;
        l.texto = QStringLiteral("🎂 ") + an->s("nombre");
        res << std::move(l);
    }
    for (const RegistroPtr& c : citas) {
        LineaBloque l;
        l.tipo = LineaBloque::Tipo::cita;
        l.dia = dia;
        const QString hora = c->s("hora");
        l.texto = hora.isEmpty() ? c->s("titulo") : hora + QStringLiteral("  ") + c->s("titulo");
        l.accion = AccionAgenda::editar(c);
        res << std::move(l);
    }
    return res;
}
