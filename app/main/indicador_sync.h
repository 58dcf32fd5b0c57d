#pragma once

#include <QString>

// What the top bar's synchronisation indicator shows: the first state that holds among a pass
// running, no connection, nothing pending and changes waiting to be sent.
struct EstadoIndicador {
    enum class Icono { Sincronizando, SinConexion, Sincronizada, Pendiente };
    Icono icono;
    QString texto;
    // Orange whenever the service did not answer, also while a new pass runs; green otherwise.
    bool aviso;
};

EstadoIndicador estadoIndicador(bool sincronizando, bool sinConexion, int pendientes);
// The same for the store as it is now.
EstadoIndicador estadoIndicador();
