/*
 * Builds the texts of the policy tabs: the entries of the drop-downs, the title, the totals, the
 * placeholder of an empty list and the strings of each policy line. Most functions are steered by
 * the group's id, where an empty one stands for all policies. The policies and the choices of
 * companies and branches come from the policies index, while muestraRamo counts the branches of
 * the settings. textoFilaPoliza joins its parts with " · " and leido splits them at the same
 * separator, so the two must change together.
 */
#include "seguros/textos_polizas.h"

#include "base/formatos.h"
#include "comun/estilo.h"
#include "datos/almacen.h"
#include "seguros/clientes.h"
#include "seguros/detalle_poliza.h"
#include "seguros/importes.h"
#include "seguros/renovaciones.h"

QList<RegistroPtr> filtradas(const FiltroPolizas& f) {
    return indicePolizas().filtrar(f).polizas;
}

// Built on the first call and shared afterwards. "activas" and "todas" each cover several states;
// the other keys are the state's own text.
const Entradas& entradasEstado() {
    static const Entradas e{
        {QStringLiteral("activas"), QStringLiteral("En vigor y en trámite")},
        {QStringLiteral("Vigente"), QStringLiteral("Solo vigentes")},
        {QStringLiteral("En trámite"), QStringLiteral("En trámite")},
        {QStringLiteral("Anulada"), QStringLiteral("Anuladas")},
        {QStringLiteral("todas"), QStringLiteral("Todas")},
    };
    return e;
}

Entradas entradasCompania(const QString& grupo) {
    Entradas e{{QString(), QStringLiteral("Todas las compañías")}};
    for (const QString& c : indicePolizas().companias(grupo))
        e.append({c, c});
    return e;
}

Entradas entradasRamo(const QString& grupo) {
    const QStringList ramos = indicePolizas().ramos(grupo);
    Entradas e;
    if (grupo.isEmpty()) {
        e.append({QString(), QStringLiteral("Todos los ramos")});
        // The prefix "g:" keeps a group's key apart from a branch of the same name: the group
        // "autos" has the key "g:autos". The blanks of the branches below are only in the shown
        // text, not in the key.
        for (const GrupoRamo& g : gruposRamo())
            e.append({QStringLiteral("g:") + g.id, g.etiqueta + QStringLiteral(" (todos)")});
        for (const QString& r : ramos)
            e.append({r, QStringLiteral("   ") + r});
        return e;
    }
    if (ramos.size() < 2) return e;
    e.append(
        {QString(), QStringLiteral("Todos (") + grupoPorId(grupo).etiqueta.toLower() + QLatin1Char(')')});
    for (const QString& r : ramos)
        e.append({r, r});
    return e;
}

QString tituloPolizas(const QString& grupo, int n) {
    const QString nombre = grupo.isEmpty() ? QStringLiteral("Pólizas") : grupoPorId(grupo).etiqueta;
    return nombre + QStringLiteral(" (") + fCuenta(n) + QLatin1Char(')');
}

QString pistaBusqueda(const QString& grupo) {
    return grupo == QLatin1String("autos") ? QStringLiteral("Buscar matrícula, vehículo, cliente, póliza…")
                                           : QStringLiteral("Buscar cliente, póliza, dirección, asegurado…");
}

QString textoTotales(int n, double primas) {
    QString t = fCuenta(n) + QStringLiteral(" póliza");
    // One policy gives "1 póliza"; none gives "0 pólizas".
    if (n != 1) t += QLatin1Char('s');
    if (primas > 0) t += QStringLiteral(" · primas ") + euros(primas);
    return t;
}

QString textoSinPolizas(const QString& grupo, bool filtrosActivos) {
    // Tested first: with filters on, an empty list does not mean that there are no policies.
    if (filtrosActivos) return QStringLiteral("Ninguna póliza cumple esos filtros.");
    QString t = QStringLiteral("No hay seguros");
    if (!grupo.isEmpty()) t += QStringLiteral(" de ") + grupoPorId(grupo).etiqueta.toLower();
    return t + QStringLiteral(". Se añaden desde la ficha de cada cliente.");
}

bool muestraRamo(const QString& grupo) {
    if (grupo.isEmpty()) return true;
    int n = 0;
    // Stops at the group's second branch; `n` only goes up for branches of this group, as the
    // comparison before it decides.
    for (const QString& r : Almacen::yo().ramos())
        if (grupoDe(r) == grupo && ++n > 1) return true;
    return false;
}

QString TextoFilaPoliza::leido() const {
    // Separators become commas: a plate with its vehicle, then "compania · nº 123", is read as
    // "1234BCD furgoneta, compania, nº 123". The client is added for motor policies alone, because
    // elsewhere the title is already the client's name.
    QStringList partes{junto.isEmpty() ? titulo : titulo + QLatin1Char(' ') + junto};
    if (esAuto && !cliente.isEmpty()) partes << cliente;
    partes << datos.split(QStringLiteral(" · "), Qt::SkipEmptyParts);
    if (!detalle.isEmpty()) partes << detalle.split(QStringLiteral(" · "), Qt::SkipEmptyParts);
    if (!fecha.isEmpty()) partes << QStringLiteral("renueva el ") + fecha;
    return partes.join(QStringLiteral(", "));
}

TextoFilaPoliza textoFilaPoliza(const Registro& p, const Registro& c, bool conRamo, const QDate& hoy,
                                int diasAviso) {
    TextoFilaPoliza t;
    const GrupoRamo& g = grupoPorId(grupoPoliza(p));
    const QString estado = p.s("estado");
    t.icono = g.icono;
    // Cancelling changes the icon's colour but not `colorGrupo`, which still paints the branch
    // name in the group's colour.
    t.colorIcono = estado == QLatin1String("Anulada") ? QStringLiteral("#5E6B78") : g.color;
    t.colorGrupo = g.color;
    t.esAuto = g.id == QLatin1String("autos");
    const QString matricula = p.s("matricula"), vehiculo = p.s("vehiculo");
    if (t.esAuto) {
        t.titulo = matricula.isEmpty() ? QStringLiteral("(sin matrícula)") : matricula;
        t.junto = vehiculo;
        t.cliente = nombreCliente(c);
    } else {
        t.titulo = nombreCliente(c);
        if (conRamo) t.junto = p.s("ramo");
    }
    // The company goes in even when empty, so the list has at least one element and last() below
    // is valid. A policy in force does not show its state; others show it in capitals.
    QStringList datos{p.s("compania")};
    if (const QString n = p.s("numero"); !n.isEmpty()) datos << QStringLiteral("nº ") + n;
    if (estado != QLatin1String("Vigente")) datos << estado.toUpper();
    // An empty state would leave a trailing separator: nothing to show there.
    if (datos.last().isEmpty() && datos.size() > 1) datos.removeLast();
    t.datos = datos.join(QStringLiteral(" · "));
    // The plate and the vehicle of a motor policy are already in its title line, so details equal
    // to either are left out.
    QStringList detalle;
    for (const QString& d : detalleGrupo(p))
        if (!t.esAuto || (d != matricula && d != vehiculo)) detalle << d;
    t.detalle = detalle.join(QStringLiteral(" · "));
    // Invalid for a cancelled policy, among others: the date then stays empty and its colour 0.
    const QDate proximo = proximoVencimientoDesde(p, hoy);
    if (proximo.isValid()) {
        const qint64 dias = hoy.daysTo(proximo);
        t.fecha = fFecha(proximo);
        // `dias` is not negative here, because the search starts at `hoy`. Colour follows the
        // setting and bold a fixed week: with a setting of 30, 5 days is orange and bold, 20
        // orange only and 31 grey; with a setting of 3, 5 days is grey but bold.
        t.colorFecha = dias <= diasAviso ? estilo::naranja : estilo::gris;
        t.fechaNegrita = dias <= 7;
    }
    return t;
}
