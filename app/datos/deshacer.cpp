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

int Deshacer::deshacer() {
    Almacen& a = Almacen::yo();
    int n = 0;
    const QList<Antes> antes = std::exchange(m_antes, {});
    for (auto it = antes.crbegin(); it != antes.crend(); ++it) {
        const RegistroPtr ahora = a.porId(it->id);
        // Another computer's change came in since: it is newer than what this action undoes.
        if (!ahora || ahora->mod != it->modTras) continue;
        a.guardar(it->tipo, it->datos, it->id);
        ++n;
    }
    return n;
}
