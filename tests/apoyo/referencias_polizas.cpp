/*
 * Filters the store's policies by group, branch, company, state and text, then sorts those left
 * and adds up premiums of a given list. Every condition of the filter must hold, and most need the
 * policy alone; the text search and the usual sort key also need its client.
 */
#include "referencias_polizas.h"

#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "seguros/clientes.h"
#include "seguros/importes.h"

#include <algorithm>

namespace referencia {

QList<RegistroPtr> filtradas(const FiltroPolizas& f) {
    Almacen& a = Almacen::yo();
    QList<RegistroPtr> res;
    for (const RegistroPtr& p : a.lista(QStringLiteral("poliza"))) {
        const RegistroPtr c = a.porId(p->s("clienteId"));
        // A policy whose client is not found is left out, which also makes it possible to
        // dereference the client again when the sort keys are built.
        if (!c) continue;
        if (!f.grupo.isEmpty() && grupoPoliza(*p) != f.grupo) continue;
        // A "g:" prefix asks for a whole group instead of one branch: "g:autos" keeps the policies
        // whose group is "autos".
        if (f.ramo.startsWith(QLatin1String("g:"))) {
            if (grupoPoliza(*p) != f.ramo.mid(2)) continue;
        } else if (!f.ramo.isEmpty() && p->s("ramo") != f.ramo) {
            continue;
        }
        if (!f.compania.isEmpty() && p->s("compania") != f.compania) continue;
        const QString estado = p->s("estado");
        // "activas" means anything but "Anulada" and "todas" lets everything through; any other
        // value must equal the policy's state exactly.
        if (f.estado == QLatin1String("activas")) {
            if (estado == QLatin1String("Anulada")) continue;
        } else if (f.estado != QLatin1String("todas") && estado != f.estado) {
            continue;
        }
        if (!f.texto.isEmpty()) {
            // The query is looked for in policy and client data joined into one text; the
            // compacted comparison needs at least three characters.
            const QString q = compacto(f.texto);
            const QString t =
                QStringList{textoPoliza(*p), nombreCliente(*c), c->s("dni"), c->s("telefono"), c->s("movil")}
                    .join(QLatin1Char(' '));
            if (!coincide(t, f.texto) && !(q.size() >= 3 && compacto(t).contains(q))) continue;
        }
        res << p;
    }
    // Each key worked out once, as anyone would sort by a computed key; equal keys keep the store's
    // order.
    QList<std::pair<QString, RegistroPtr>> claves;
    // The autos group sorts by number plate, any other choice by the client's key.
    for (const RegistroPtr& p : res)
        claves.append({f.grupo == QLatin1String("autos") ? p->s("matricula")
                                                         : claveOrdenCliente(*a.porId(p->s("clienteId"))),
                       p});
    // QString::compare goes by character codes, not by the machine's locale, so the order is the
    // same everywhere.
    std::stable_sort(claves.begin(), claves.end(),
                     [](const auto& x, const auto& y) { return QString::compare(x.first, y.first) < 0; });
    res.clear();
    for (const auto& c : claves)
        res << c.second;
    return res;
}

double primas(const QList<RegistroPtr>& polizas) {
    double s = 0;
    // Cancelled policies are skipped here and not by the caller, as a list filtered with "todas"
    // can contain them.
    for (const RegistroPtr& p : polizas)
        if (p->s("estado") != QLatin1String("Anulada")) s += importeSumable(p->s("prima"));
    return s;
}

} // namespace referencia
