/*
 * Prepares what a client's page shows: the personal data lines, the policies with their total
 * premium, the appointments and the texts of each policy card. Records come from the store or the
 * appointment index, and the rest is derived from them, with the current day and the warning span
 * given by the caller. One shared check decides whether a policy is cancelled; such a policy goes
 * last in the list, adds nothing to the total and is marked on its card.
 */
#include "seguros/datos_ficha.h"

#include "base/formatos.h"
#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "seguros/detalle_poliza.h"
#include "seguros/importes.h"
#include "seguros/indice_citas.h"
#include "seguros/renovaciones.h"

#include <algorithm>

namespace {

bool anulada(const Registro& p) {
    return p.s("estado") == QLatin1String("Anulada");
}

} // namespace

QList<LineaDato> lineasDatosCliente(const Registro& c) {
    QList<LineaDato> res;
    // Blank values are dropped here, so callers can pass a field without checking it first.
    const auto poner = [&res](const char* etiqueta, const QString& valor, char32_t icono) {
        if (!valor.trimmed().isEmpty()) res.append({QString::fromUtf8(etiqueta), valor, icono});
    };
    poner("DNI", c.s("dni"), glifoFicha::dni);
    poner("Teléfono", c.s("telefono"), glifoFicha::telefono);
    poner("Móvil", c.s("movil"), glifoFicha::movil);
    poner("Correo", c.s("email"), glifoFicha::correo);
    // Built in two levels so that postcode and town are joined by a space and the rest by commas:
    // "Calle Mayor 1", "28001", "Madrid" and "Madrid" give "Calle Mayor 1, 28001 Madrid, Madrid".
    // Empty parts are left out first, so no stray comma appears.
    QStringList direccion;
    QStringList lugar;
    for (const char* k : {"cp", "poblacion"})
        if (const QString v = c.s(k); !v.isEmpty()) lugar << v;
    for (const QString& v : {c.s("direccion"), lugar.join(QLatin1Char(' ')), c.s("provincia")})
        if (!v.isEmpty()) direccion << v;
    poner("Dirección", direccion.join(QStringLiteral(", ")), glifoFicha::direccion);
    if (const QDate d = c.f("fechaNacimiento"); d.isValid())
        poner("Nacimiento", QStringLiteral("Nacido el ") + fFecha(d), glifoFicha::nacimiento);
    if (const QDate d = c.f("fechaCarnet"); d.isValid())
        poner("Carné", QStringLiteral("Carné desde ") + fFecha(d), glifoFicha::carne);
    poner("IBAN", c.s("iban"), glifoFicha::iban);
    poner("Profesión", c.s("profesion"), glifoFicha::profesion);
    poner("Observaciones", c.s("notas"), glifoFicha::notas);
    return res;
}

QString textoCopiado(const LineaDato& l) {
    return l.etiqueta + QStringLiteral(" copiado");
}

QList<RegistroPtr> polizasOrdenadas(const QString& clienteId) {
    QList<RegistroPtr> res = Almacen::yo().polizasDe(clienteId);
    // The partition is stable: within each half the policies keep the order the store gave them.
    std::stable_partition(res.begin(), res.end(), [](const RegistroPtr& p) { return !anulada(*p); });
    return res;
}

std::optional<double> totalPrimas(const QList<RegistroPtr>& polizas) {
    // The size counts cancelled policies too: one in force and one cancelled still give a total,
    // equal to the single premium in force.
    if (polizas.size() < 2) return std::nullopt;
    double total = 0;
    for (const RegistroPtr& p : polizas)
        if (!anulada(*p)) total += importeSumable(p->s("prima"));
    return total;
}

QString textoTotalPrimas(double total) {
    return QStringLiteral("Total primas en vigor: ") + euros(total);
}

QList<RegistroPtr> citasCliente(const QString& clienteId, int maximo) {
    QList<RegistroPtr> res = indiceCitas().citasDe(clienteId);
    // The dates are compared as text, which is chronological only while they are stored year
    // first. Appointments without a date go last, and sorting before the cut below keeps the
    // newest ones.
    std::stable_sort(res.begin(), res.end(), [](const RegistroPtr& a, const RegistroPtr& b) {
        return a->s("fecha") > b->s("fecha");
    });
    if (res.size() > maximo) res.resize(std::max(0, maximo));
    return res;
}

QString lineaCita(const Registro& c) {
    const QDate d = c.f("fecha");
    return (d.isValid() ? fFecha(d) : QString()) + QLatin1Char(' ') + c.s("hora") + QStringLiteral("  ") +
           c.s("titulo");
}

TextosTarjeta textosTarjeta(const Registro& p, const QDate& hoy, int diasAviso) {
    TextosTarjeta t;
    t.anulada = anulada(p);
    t.grupo = grupoPoliza(p);
    const QString ramo = p.s("ramo"), compania = p.s("compania"), numero_ = p.s("numero");
    t.titulo = ramo + QStringLiteral(" · ") + compania;
    const QString estado = p.s("estado");
    // A policy without a state leaves this text empty, just as one in force does.
    if (estado != QLatin1String("Vigente")) t.estado = estado.toUpper();
    QStringList detalle;
    if (!numero_.isEmpty()) detalle << QStringLiteral("Póliza ") + numero_;
    detalle += detalleGrupo(p);
    t.detalle = detalle.join(QStringLiteral(" · "));
    t.proxima = proximoVencimientoDesde(p, hoy);
    // The last day counts: with a span of 30, a renewal 30 days away is soon and one 31 days away
    // is not. Validity is tested first because an invalid date has no meaningful distance.
    t.pronto = t.proxima.isValid() && hoy.daysTo(t.proxima) <= diasAviso;
    t.renovacion = t.proxima.isValid() ? QStringLiteral("Renueva el ") + fFecha(t.proxima)
                                       : QStringLiteral("Sin vencimiento");
    const QString prima = p.s("prima");
    if (!prima.isEmpty())
        t.renovacion += QStringLiteral("   ·   ") + textoImporte(prima) + QStringLiteral(" (") +
                        p.s("formaPago").toLower() + QLatin1Char(')');
    t.ayudaEnlace = p.s("enlace").isEmpty() ? QStringLiteral("Abrir la web de ") + compania
                                            : QStringLiteral("Abrir la página del seguro");
    // The number is added in brackets only when there is one, so the question has no empty pair.
    t.preguntaBorrar = QStringLiteral("¿Eliminar el seguro ") + ramo + QStringLiteral(" de ") + compania +
                       (numero_.isEmpty() ? QString() : QStringLiteral(" (") + numero_ + QLatin1Char(')')) +
                       QLatin1Char('?');
    return t;
}
