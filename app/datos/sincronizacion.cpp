// Synchronisation with the brokerage's service. The pass itself comes with the synchronisation
// client; until then a pass asked for is only counted.
#include "datos/almacen.h"

void Almacen::sincronizar() {
    ++m_pasosPedidos;
}

void Almacen::cambiarServidor(const QString& servidor, const QString& clave) {
    Q_UNUSED(servidor);
    Q_UNUSED(clave);
}
