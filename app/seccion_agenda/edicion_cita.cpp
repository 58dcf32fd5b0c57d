#include "seccion_agenda/edicion_cita.h"

#include "comun/formatos.h"
#include "comun/reloj.h"
#include "datos/almacen.h"
#include "seccion_agenda/contenido_dia.h"

json::object datosNuevaCita(const QDate& dia, const QString& hora, const json::object& extra) {
    json::object d;
    d["fecha"] = aJ(fIso(dia.isValid() ? dia : Reloj::actual().hoy()));
    d["hora"] = aJ(hora);
    d["repetir"] = aJ(repeticionesCita().first());
    for (const auto& [clave, valor] : extra)
        d[clave] = valor;
    return d;
}

ResultadoCita aplicarRespuestaCita(const RegistroPtr& r, const std::optional<json::object>& respuesta) {
    if (!respuesta) return ResultadoCita::nada;
    const json::value* borrar = respuesta->if_contains("__borrar");
    if (borrar && borrar->is_bool() && borrar->get_bool() && respuesta->size() == 1) {
        // The form offers deletion only when editing; a new record has nothing to delete.
        if (!r) return ResultadoCita::nada;
        Almacen::yo().borrar(r->id);
        return ResultadoCita::borrada;
    }
    Almacen::yo().guardar(QStringLiteral("cita"), *respuesta, r ? r->id : QString());
    return ResultadoCita::guardada;
}
