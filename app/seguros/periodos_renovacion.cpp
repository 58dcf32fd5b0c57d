/*
 * Turns a period key and a day into a range of dates, asks the renewals index for what falls in
 * it, and builds the texts and colours that show it. A key goes through rango to a Periodo, whose
 * two days renovacionesPeriodo hands to the index; each renewal that comes back can then go
 * through textoFilaRenovacion. The day is always passed in as `hoy`, so texts made with the same
 * value agree with each other. datosResumen gathers the portfolio's figures from the client count,
 * both indexes and the settings.
 */
#include "seguros/periodos_renovacion.h"

#include "base/formatos.h"
#include "comun/estilo.h"
#include "datos/almacen.h"
#include "seguros/clientes.h"
#include "seguros/importes.h"
#include "seguros/indice_polizas.h"
#include "seguros/indice_renovaciones.h"
#include "seguros/listado_clientes.h"

const QStringList& clavesPeriodo() {
    static const QStringList c{QStringLiteral("hoy"),      QStringLiteral("semana"),
                               QStringLiteral("mes"),      QStringLiteral("mesQueViene"),
                               QStringLiteral("proximos"), QStringLiteral("pasadas")};
    return c;
}

namespace {

QString proximos(int dias) {
    return QStringLiteral("Próximos ") + QString::number(dias) + QStringLiteral(" días");
}

// `primero` has to be the first of a month: 1 February 2024 plus 28 days is the 29th, while a
// later start would run into the next month.
QDate finDeMes(const QDate& primero) {
    return primero.addDays(primero.daysInMonth() - 1);
}

} // namespace

QString textoMenuPeriodo(const QString& clave, int diasAviso) {
    if (clave == QLatin1String("hoy")) return QStringLiteral("Hoy");
    if (clave == QLatin1String("semana")) return QStringLiteral("Esta semana");
    if (clave == QLatin1String("mes")) return QStringLiteral("Este mes");
    if (clave == QLatin1String("mesQueViene")) return QStringLiteral("El mes que viene");
    if (clave == QLatin1String("pasadas")) return QStringLiteral("Ya pasadas (60 días)");
    // "proximos" and any unknown key end here, as they do in rango, so the menu text and the range
    // stay in step.
    return proximos(diasAviso);
}

Periodo rango(const QString& clave, const QDate& hoy, int diasAviso) {
    if (clave == QLatin1String("hoy")) return {hoy, hoy, QStringLiteral("Hoy")};
    if (clave == QLatin1String("semana")) {
        // dayOfWeek goes from 1 (Monday) to 7 (Sunday): a Wednesday goes back 2 days and a Sunday
        // 6, so Sunday closes its week.
        const QDate lunes = hoy.addDays(-(hoy.dayOfWeek() - 1));
        return {lunes, lunes.addDays(6), QStringLiteral("Esta semana")};
    }
    if (clave == QLatin1String("mes") || clave == QLatin1String("mesQueViene")) {
        // Months are added to day 1, which every month has, so nothing is clamped; December moves
        // on to January of the next year.
        QDate primero(hoy.year(), hoy.month(), 1);
        if (clave == QLatin1String("mesQueViene")) primero = primero.addMonths(1);
        return {primero, finDeMes(primero), mayus(fMesAnio(primero))};
    }
    // Ends yesterday, so today's renewals belong to "hoy" and not to the past ones.
    if (clave == QLatin1String("pasadas"))
        return {hoy.addDays(-60), hoy.addDays(-1), QStringLiteral("Últimos 60 días")};
    return {hoy, hoy.addDays(diasAviso), proximos(diasAviso)};
}

RenovacionesPeriodo renovacionesPeriodo(const Periodo& p) {
    IndiceRenovaciones::Reparto r = indiceRenovaciones().repartir(p.desde, p.hasta);
    RenovacionesPeriodo res;
    res.pendientes = std::move(r.pendientes);
    res.gestionadas = std::move(r.gestionadas);
    res.primasPendientes = r.primas;
    return res;
}

QString tituloRenovaciones(const QString& etiqueta, int pendientes) {
    return QStringLiteral("Renovaciones · ") + etiqueta + QStringLiteral(" (") + QString::number(pendientes) +
           QLatin1Char(')');
}

TextoFilaRenovacion textoFilaRenovacion(const Renovacion& r, const QDate& hoy) {
    TextoFilaRenovacion t;
    if (!r.poliza) return t;
    const Registro& p = *r.poliza;
    const RegistroPtr c = Almacen::yo().porId(p.s("clienteId"));
    t.conCliente = bool(c);
    t.cliente = c ? nombreCliente(*c) : QStringLiteral("(cliente borrado)");
    QStringList partes;
    // Empty values are left out before joining, so a policy without a company shows no doubled
    // separator.
    auto poner = [&partes](const QString& s) {
        if (!s.isEmpty()) partes << s;
    };
    poner(p.s("ramo"));
    poner(p.s("compania"));
    const QString matricula = p.s("matricula");
    poner(matricula.isEmpty() ? p.s("numero") : matricula);
    if (const QString prima = p.s("prima"); !prima.isEmpty()) poner(textoImporte(prima));
    t.detalle = partes.join(QStringLiteral(" · "));
    const qint64 dias = hoy.daysTo(r.fecha);
    // Three days ago gives red, bold and "hace 3 d"; 7 days ahead gives orange and bold; 8 days
    // ahead gives grey, not bold, and "en 8 d".
    t.color = dias < 0 ? estilo::rojoHoy : dias <= 7 ? estilo::naranja : estilo::gris;
    t.negrita = dias <= 7;
    t.fecha = fFecha(r.fecha);
    t.cuando = dias == 0  ? QStringLiteral("hoy")
               : dias < 0 ? QStringLiteral("hace ") + QString::number(-dias) + QStringLiteral(" d")
                          : QStringLiteral("en ") + QString::number(dias) + QStringLiteral(" d");
    t.gestionada = r.gestionada();
    t.icono = iconoRamo(p.s("ramo"));
    return t;
}

DatosResumen datosResumen(const QDate& hoy) {
    DatosResumen d;
    Almacen& a = Almacen::yo();
    d.clientes = clientesVivos();
    const IndicePolizas::EnVigor v = indicePolizas().enVigor();
    d.enVigor = v.total;
    d.primas = v.primas;
    // Goes through the table of groups, not through the counts, to keep the table's order; a group
    // without a count reads as 0 and is dropped.
    for (const GrupoRamo& g : gruposRamo())
        if (const int n = v.porGrupo.value(g.id); n > 0) d.grupos.append({g, n});
    d.dias = a.diasAviso();
    d.pendientes = indiceRenovaciones().pendientes(hoy, hoy.addDays(d.dias));
    return d;
}

QString tituloRenovacionesResumen(int dias, int pendientes) {
    return QStringLiteral("RENOVACIONES DE LOS PRÓXIMOS ") + QString::number(dias) +
           QStringLiteral(" DÍAS (") + fCuenta(pendientes) + QLatin1Char(')');
}
