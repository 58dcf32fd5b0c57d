/*
 * Answers which live appointments a client has from lists of places kept per client. citasDe first
 * calls actualizar, which asks the follower for the places changed since the last look and
 * rebuilds everything when it cannot tell them. Two structures mirror each other, the client by
 * place and the places by client, so a changed record's former entry can be found and dropped.
 */
#include "seguros/indice_citas.h"

#include "datos/almacen.h"

#include <algorithm>

void IndiceCitas::reconstruir(const Almacen& a) {
    const auto& regs = a.registros();
    m_porCliente.clear();
    m_clienteDe.assign(regs.size(), std::nullopt);
    for (size_t pos = 0; pos < regs.size(); ++pos) {
        const RegistroPtr& r = regs[pos];
        if (r->borrado || r->tipo != QLatin1String("cita")) continue;
        m_clienteDe[pos] = r->s("clienteId");
        m_porCliente[*m_clienteDe[pos]].push_back(pos); // places come in ascending order
    }
}

void IndiceCitas::quitar(size_t pos) {
    std::optional<QString>& antes = m_clienteDe[pos];
    if (!antes) return;
    const auto it = m_porCliente.find(*antes);
    if (it != m_porCliente.end()) {
        std::vector<size_t>& v = *it;
        const auto donde = std::lower_bound(v.begin(), v.end(), pos);
        if (donde != v.end() && *donde == pos) v.erase(donde);
        if (v.empty()) m_porCliente.erase(it);
    }
    antes.reset();
}

void IndiceCitas::leer(const Almacen& a, size_t pos) {
    const RegistroPtr& r = a.registros()[pos];
    if (r->borrado || r->tipo != QLatin1String("cita")) return;
    const QString cliente = r->s("clienteId");
    std::vector<size_t>& v = m_porCliente[cliente];
    v.insert(std::lower_bound(v.begin(), v.end(), pos), pos);
    m_clienteDe[pos] = cliente;
}

void IndiceCitas::actualizar() {
    const Almacen& a = Almacen::yo();
    std::vector<SeguidorAlmacen::Cambio> cambios;
    if (!m_seguidor.seguir(a, cambios)) return reconstruir(a);
    // Added records have places past the old end, and quitar and leer index by place, so the room
    // comes first.
    m_clienteDe.resize(a.registros().size());
    for (const SeguidorAlmacen::Cambio& c : cambios) {
        // quitar goes first: otherwise leer would insert the place twice, or leave it listed under
        // its former client.
        quitar(c.pos);
        leer(a, c.pos);
    }
}

QList<RegistroPtr> IndiceCitas::citasDe(const QString& clienteId) {
    actualizar();
    QList<RegistroPtr> res;
    const auto it = m_porCliente.constFind(clienteId);
    if (it == m_porCliente.cend()) return res;
    const auto& regs = Almacen::yo().registros();
    res.reserve(qsizetype(it->size()));
    for (size_t pos : *it)
        res.append(regs[pos]);
    return res;
}

IndiceCitas& indiceCitas() {
    static IndiceCitas i;
    return i;
}
