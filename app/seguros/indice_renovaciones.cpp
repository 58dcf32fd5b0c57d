#include "seguros/indice_renovaciones.h"

#include "seguros/indice_polizas.h"

#include <algorithm>

namespace {

// Months since year 0: a policy's base date is a year of four digits at most.
qint64 indiceMes(const QDate& d) {
    return qint64(d.year()) * 12 + d.month() - 1;
}

} // namespace

IndiceRenovaciones::Poliza IndiceRenovaciones::leer(const RegistroPtr& r) {
    Poliza p;
    p.viva = r && !r->borrado && r->tipo == QLatin1String("poliza");
    if (!p.viva) return p;
    p.base = baseRenovaciones(*r);
    p.meses = mesesRenovacion(*r);
    const json::value* g = r->valor("gestionadas");
    p.conGestionadas = g && g->is_array() && !g->get_array().empty();
    p.mesBase = p.base.isValid() ? int(indiceMes(p.base)) : 0;
    return p;
}

bool IndiceRenovaciones::clienteVivo(const Almacen& a, const QString& id) {
    const RegistroPtr c = a.porId(id); // any record, deleted ones included
    return c && !c->borrado;
}

void IndiceRenovaciones::vaciar() {
    m_polizas.clear();
}

void IndiceRenovaciones::reconstruir(const Almacen& a) {
    vaciar();
    const auto& regs = a.registros();
    m_polizas.resize(regs.size());
    for (size_t pos = 0; pos < regs.size(); ++pos) {
        Poliza p = leer(regs[pos]);
        if (p.viva) p.activa = p.base.isValid() && clienteVivo(a, regs[pos]->s("clienteId"));
        m_polizas[pos] = p;
    }
}

bool IndiceRenovaciones::aplicar(const Almacen& a, const std::vector<SeguidorAlmacen::Cambio>& cambios) {
    const auto& regs = a.registros();
    m_polizas.resize(regs.size());
    bool tocado = false;
    for (const auto& c : cambios) {
        Poliza& vieja = m_polizas[c.pos];
        const RegistroPtr& r = regs[c.pos];
        Poliza nueva = leer(r);
        if (nueva.viva) nueva.activa = nueva.base.isValid() && clienteVivo(a, r->s("clienteId"));
        // A change that leaves the dates alone (a renewal ticked, a note, the premium, the client
        // named) keeps the months worked out: they hold places in the store, and the records are
        // read at query time.
        if (vieja.viva != nueva.viva || vieja.base != nueva.base || vieja.meses != nueva.meses ||
            vieja.activa != nueva.activa)
            tocado = true;
        m_polizas[c.pos] = nueva;
        // This record may be the client of some policies: created, deleted or brought back. The
        // store's look-up by client is the policies as they are now, this batch's included.
        if (c.antes && c.antes->borrado == r->borrado) continue;
        for (size_t q : a.posicionesPolizasDe(r->id)) {
            const bool activa = m_polizas[q].base.isValid() && !r->borrado;
            if (activa != m_polizas[q].activa) {
                m_polizas[q].activa = activa;
                tocado = true;
            }
        }
    }
    return tocado;
}

void IndiceRenovaciones::actualizar() {
    const Almacen& a = Almacen::yo();
    std::vector<SeguidorAlmacen::Cambio> cambios;
    if (!m_seguidor.seguir(a, cambios)) {
        reconstruir(a);
    } else if (cambios.empty() || !aplicar(a, cambios)) {
        return;
    }
    m_activasAlDia = false;
    m_meses.clear();
}

const std::vector<IndiceRenovaciones::Fecha>& IndiceRenovaciones::mes(qint64 indice) {
    auto it = m_meses.find(indice);
    if (it != m_meses.end()) return *it;
    std::vector<Fecha> v;
    for (size_t pos : m_activas) {
        const Poliza& p = m_polizas[pos];
        const qint64 t = indice - p.mesBase;
        if (t < 0) continue;
        if (p.meses == 0) {
            if (t == 0) v.push_back({p.base, pos});
        } else if (t % p.meses == 0) {
            v.push_back({p.base.addMonths(int(t)), pos});
        }
    }
    std::sort(v.begin(), v.end(), [](const Fecha& x, const Fecha& y) {
        return x.fecha != y.fecha ? x.fecha < y.fecha : x.pos < y.pos;
    });
    return *m_meses.insert(indice, std::move(v));
}

void IndiceRenovaciones::activasAlDia() {
    if (m_activasAlDia) return;
    m_activas.clear();
    for (size_t pos = 0; pos < m_polizas.size(); ++pos)
        if (m_polizas[pos].activa) m_activas.push_back(pos);
    m_activasAlDia = true;
}

void IndiceRenovaciones::alDia() {
    actualizar();
    activasAlDia();
}

std::vector<IndiceRenovaciones::Fecha> IndiceRenovaciones::fechasEntre(const QDate& desde,
                                                                       const QDate& hasta) {
    actualizar();
    std::vector<Fecha> res;
    if (!desde.isValid() || !hasta.isValid() || hasta < desde) return res;
    activasAlDia();
    const qint64 primero = indiceMes(desde), ultimo = indiceMes(hasta);
    if (ultimo - primero < 24) {
        // Up to 25 months hold at most 25 dates of a policy: the cap of 500 cannot bite. Twenty
        // years of months are kept at most.
        if (m_meses.size() + (ultimo - primero + 1) > 240) m_meses.clear();
        for (qint64 m = primero; m <= ultimo; ++m) {
            const std::vector<Fecha>& v = mes(m);
            const auto desdeAqui = std::lower_bound(
                v.begin(), v.end(), desde, [](const Fecha& x, const QDate& d) { return x.fecha < d; });
            const auto hastaAqui = std::upper_bound(
                desdeAqui, v.end(), hasta, [](const QDate& d, const Fecha& x) { return d < x.fecha; });
            res.insert(res.end(), desdeAqui, hastaAqui);
        }
        return res;
    }
    for (size_t pos : m_activas) {
        const Poliza& p = m_polizas[pos];
        for (const QDate& d : fechasRenovacion(p.base, p.meses, desde, hasta))
            res.push_back({d, pos});
    }
    std::stable_sort(res.begin(), res.end(),
                     [](const Fecha& x, const Fecha& y) { return x.fecha < y.fecha; });
    return res;
}

QList<Renovacion> IndiceRenovaciones::entre(const QDate& desde, const QDate& hasta) {
    const std::vector<Fecha> fechas = fechasEntre(desde, hasta);
    const auto& regs = Almacen::yo().registros();
    QList<Renovacion> res;
    res.reserve(qsizetype(fechas.size()));
    for (const Fecha& x : fechas)
        res.append(Renovacion{regs[x.pos], x.fecha});
    return res;
}

IndiceRenovaciones::Reparto IndiceRenovaciones::repartir(const QDate& desde, const QDate& hasta) {
    const std::vector<Fecha> fechas = fechasEntre(desde, hasta);
    const auto& regs = Almacen::yo().registros();
    Reparto res;
    IndicePolizas& polizas = indicePolizas();
    res.pendientes.reserve(qsizetype(fechas.size())); // nearly all of a period's renewals
    for (const Fecha& x : fechas) {
        Renovacion ren{regs[x.pos], x.fecha};
        // Without any handled date, no renewal of the policy is handled.
        if (m_polizas[x.pos].conGestionadas && ren.gestionada()) {
            res.gestionadas.append(std::move(ren));
        } else {
            // The policy index reads every premium on its worker after the first frame: the
            // renewals tab's first showing does not parse them again.
            res.primas += polizas.prima(ren.poliza);
            res.pendientes.append(std::move(ren));
        }
    }
    return res;
}

QList<Renovacion> IndiceRenovaciones::pendientes(const QDate& desde, const QDate& hasta) {
    const std::vector<Fecha> fechas = fechasEntre(desde, hasta);
    const auto& regs = Almacen::yo().registros();
    QList<Renovacion> res;
    res.reserve(qsizetype(fechas.size()));
    for (const Fecha& x : fechas) {
        Renovacion ren{regs[x.pos], x.fecha};
        if (!m_polizas[x.pos].conGestionadas || !ren.gestionada()) res.append(std::move(ren));
    }
    return res;
}

IndiceRenovaciones& indiceRenovaciones() {
    static IndiceRenovaciones i;
    return i;
}
