/*
 * Maps the synchronisation state to an icon, a text and a warning flag, testing the conditions in
 * order of priority. The version without arguments reads the store and passes its values to the
 * other.
 */
#include "main/indicador_sync.h"

#include "datos/almacen.h"

EstadoIndicador estadoIndicador(bool sincronizando, bool sinConexion, int pendientes) {
    using I = EstadoIndicador::Icono;
    if (sincronizando) return {I::Sincronizando, QStringLiteral("Sincronizando…"), sinConexion};
    if (sinConexion) return {I::SinConexion, QStringLiteral("Sin conexión"), true};
    if (pendientes == 0) return {I::Sincronizada, QStringLiteral("Sincronizada"), false};
    return {I::Pendiente, QStringLiteral("Pendiente de enviar"), false};
}

EstadoIndicador estadoIndicador() {
    const Almacen& a = Almacen::yo();
    // Counting the dirty records walks the whole store: only when it decides the state.
    if (a.sincronizando() || a.sinConexion()) return estadoIndicador(a.sincronizando(), a.sinConexion(), 0);
    return estadoIndicador(false, false, a.pendientes());
}
