#pragma once

#include "datos/seguidor_almacen.h"

#include <QHash>
#include <QList>
#include <optional>
#include <vector>

// A client's file lists the client's appointments. Walking every appointment of the store for
// each file opened costs a look into every record; this keeps the places of the live
// appointments by their "clienteId" (as read from the record, empty included), following the
// store's changes record by record, and answers exactly as that walk: the live appointments of
// the client in store order.
class IndiceCitas {
public:
    QList<RegistroPtr> citasDe(const QString& clienteId);

private:
    void actualizar();
    void reconstruir(const Almacen& a);
    void leer(const Almacen& a, size_t pos);
    void quitar(size_t pos);

    SeguidorAlmacen m_seguidor;
    std::vector<std::optional<QString>> m_clienteDe;  // by place: "clienteId" of a live appointment
    QHash<QString, std::vector<size_t>> m_porCliente; // places, ascending
};

IndiceCitas& indiceCitas();
