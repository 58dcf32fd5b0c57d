/*
 * Compares two versions of one record and changes neither.
 */
#include "datos/fusion_sync.h"

Gana fusionar(const Registro* local, const Registro& entrante) {
    if (!local) return Gana::entrante;
    // Strictly lower: a dirty local stamped 7 loses to an incoming 7.
    if (local->sucio && entrante.mod < local->mod) return Gana::local;
    if (!local->sucio && entrante.mod == local->mod && local->tipo == entrante.tipo &&
        local->borrado == entrante.borrado && local->datos == entrante.datos)
        return Gana::local;
    return Gana::entrante;
}
