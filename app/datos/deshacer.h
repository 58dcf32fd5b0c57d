#pragma once

#include "base/json.h"
#include "datos/almacen.h"

#include <QList>
#include <QString>

// What one user action removed or changed in the store, and how to put it back. The action goes
// through `borrar` and `guardar` here instead of the store's own, which keep the record as it
// was; `deshacer` then saves each of them again, the last one first, with `guardar` (one save per
// record): a new stamp, so the next synchronisation pass brings it back on every computer too.
// A record that somebody else changed in the meantime (another computer's pass) is left as it is.
class Deshacer {
public:
    // Deletes the record, remembering its values; nothing for a record that is missing or
    // already deleted.
    void borrar(const QString& id);
    // Replaces an existing record's values, remembering the old ones.
    void guardar(const QString& id, const json::object& datos);
    // Makes many changes in one save of the store (`Almacen::guardarLote`), remembering the old
    // values of the records that existed; `deshacer` puts these back, and deletes the records the
    // changes created, again in one save.
    void guardarLote(const std::vector<Almacen::Cambio>& cambios);
    // True when there is nothing to put back.
    bool vacio() const { return m_antes.isEmpty(); }
    // How many records it would put back.
    int cuantos() const { return int(m_antes.size()); }
    // Puts back every record still as this action left it. Once only: afterwards it is empty.
    // Gives how many records came back.
    int deshacer();

private:
    struct Antes {
        QString id;
        QString tipo;
        json::object datos;
        qint64 modTras = 0; // the stamp this action gave the record
        bool nuevo = false; // made by this action: undoing deletes it
        bool enLote = false;
    };
    QList<Antes> m_antes;
};
