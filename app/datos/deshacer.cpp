/*
 * Changes the store while keeping each record's earlier values and the stamp the change gave it.
 * The old values are copied before the store is touched and the stamp is read afterwards, since
 * only the store can give it. Undoing compares that stamp with the record's present one and writes
 * the old values back where they agree.
 */
#include "datos/deshacer.h"

#include "datos/almacen.h"

void Deshacer::borrar(const QString& id) {
    Almacen& a = Almacen::yo();
    const RegistroPtr previo = a.porId(id);
    if (!previo || previo->borrado) return;
    Antes antes{previo->id, previo->tipo, previo->datos, 0};
    a.borrar(id);
    const RegistroPtr tras = a.porId(id);
    antes.modTras = tras ? tras->mod : 0;
    m_antes.append(std::move(antes));
}

void Deshacer::guardar(const QString& id, const json::object& datos) {
    Almacen& a = Almacen::yo();
    const RegistroPtr previo = a.porId(id);
    if (!previo || previo->borrado) return;
    Antes antes{previo->id, previo->tipo, previo->datos, 0};
    antes.modTras = a.guardar(previo->tipo, datos, previo->id)->mod;
    m_antes.append(std::move(antes));
}

void Deshacer::guardarLote(const std::vector<Almacen::Cambio>& cambios) {
    Almacen& a = Almacen::yo();
    QList<Antes> antes;
    antes.reserve(qsizetype(cambios.size()));
    for (const Almacen::Cambio& c : cambios) {
        const RegistroPtr previo = c.id.isEmpty() ? nullptr : a.porId(c.id);
        Antes x;
        x.enLote = true;
        if (previo && !previo->borrado) {
            x.id = previo->id;
            x.tipo = previo->tipo;
            x.datos = previo->datos;
        } else {
            // A record already deleted counts as new as well, so undoing deletes it again.
            x.nuevo = true;
        }
        antes.append(std::move(x));
    }
    const std::vector<RegistroPtr> hechos = a.guardarLote(cambios);
    // Results are matched to changes by position, which is why antes got one entry for every
    // change. A change that gave no record is not remembered.
    for (qsizetype k = 0; k < antes.size(); ++k) {
        const RegistroPtr& r = hechos[size_t(k)];
        if (!r) continue;
        antes[k].id = r->id;
        antes[k].tipo = r->tipo;
        antes[k].modTras = r->mod;
        m_antes.append(std::move(antes[k]));
    }
}

int Deshacer::deshacer() {
    Almacen& a = Almacen::yo();
    int n = 0;
    const QList<Antes> antes = std::exchange(m_antes, {});
    std::vector<Almacen::Cambio> lote;
    for (auto it = antes.crbegin(); it != antes.crend(); ++it) {
        const RegistroPtr ahora = a.porId(it->id);
        // Another computer's change came in since: it is newer than what this action undoes.
        if (!ahora || ahora->mod != it->modTras) continue;
        // Batch entries wait for the single save after the loop. For a record the batch created,
        // nuevo asks for its deletion.
        if (it->enLote)
            lote.push_back({it->tipo, it->datos, it->id, it->nuevo});
        else
            a.guardar(it->tipo, it->datos, it->id);
        ++n;
    }
    a.guardarLote(lote);
    return n;
}
