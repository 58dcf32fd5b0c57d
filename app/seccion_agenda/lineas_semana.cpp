/*
 * Builds the lines of one day as a flat list: a heading, then its renewals, anniversaries and
 * appointments, in that order. Each line below the heading first carries only its type, day and
 * source renewal or record. Its text is worked out in a second step, either at once or later, one
 * line at a time, by whoever holds the list.
 */
#include "seccion_agenda/lineas_semana.h"

#include "base/formatos.h"
#include "datos/almacen.h"
#include "seccion_agenda/contenido_dia.h"
#include "seguros/clientes.h"

// Works once per line: the flag is raised first, so a second call returns at once and keeps the
// text it has.
void completarLinea(LineaBloque& l) {
    if (l.completa) return;
    l.completa = true;
    switch (l.tipo) {
    case LineaBloque::Tipo::cabecera:
        break;
    case LineaBloque::Tipo::renovacion: {
        const QString clienteId = l.renovacion.poliza->s("clienteId");
        const RegistroPtr cliente = Almacen::yo().porId(clienteId);
        // A policy whose client is not in the store still gets its line, with the name left blank.
        l.texto = QStringLiteral("🛡 Renueva ") + (cliente ? nombreCliente(*cliente) : QString()) +
                  QStringLiteral(" · ") + l.renovacion.poliza->s("ramo");
        l.tachado = l.renovacion.gestionada();
        l.accion = AccionAgenda::cliente(clienteId);
        break;
    }
    case LineaBloque::Tipo::aniversario:
        l.texto = QStringLiteral("🎂 ") + l.registro->s("nombre");
        break;
    case LineaBloque::Tipo::cita: {
        const QString hora = l.registro->s("hora");
        const QString titulo = l.registro->s("titulo");
        // "09:00" and "Visita" give "09:00  Visita"; the time is shown as typed, without checking
        // it.
        l.texto = hora.isEmpty() ? titulo : hora + QStringLiteral("  ") + titulo;
        break;
    }
    }
}

QList<LineaBloque> lineasBloque(const QDate& dia, const QDate& hoy, bool completas) {
    QList<LineaBloque> res;
    if (!dia.isValid()) return res;
    const QList<Renovacion> renovaciones = renovacionesEntre(dia, dia);
    const QList<RegistroPtr> aniversarios = aniversariosDelDia(dia);
    const QList<RegistroPtr> citas = citasDelDia(dia);
    // The 1 is the heading, present even on a day with nothing else.
    res.reserve(1 + renovaciones.size() + aniversarios.size() + citas.size());

    LineaBloque cabecera;
    cabecera.tipo = LineaBloque::Tipo::cabecera;
    cabecera.dia = dia;
    cabecera.texto = mayus(fDiaCorto(dia));
    cabecera.hoy = dia == hoy;
    cabecera.accion = AccionAgenda::verDia(dia);
    res << std::move(cabecera);

    const auto linea = [&](LineaBloque::Tipo tipo) {
        LineaBloque l;
        l.tipo = tipo;
        l.dia = dia;
        l.completa = false;
        return l;
    };
    for (const Renovacion& r : renovaciones) {
        LineaBloque l = linea(LineaBloque::Tipo::renovacion);
        l.renovacion = r;
        res << std::move(l);
    }
    for (const RegistroPtr& a : aniversarios) {
        LineaBloque l = linea(LineaBloque::Tipo::aniversario);
        l.registro = a;
        res << std::move(l);
    }
    for (const RegistroPtr& c : citas) {
        LineaBloque l = linea(LineaBloque::Tipo::cita);
        l.registro = c;
        // Set here because it needs no lookup, so the line has its action before its text.
        l.accion = AccionAgenda::editar(c, dia);
        res << std::move(l);
    }
    if (completas)
        for (LineaBloque& l : res)
            completarLinea(l);
    return res;
}
