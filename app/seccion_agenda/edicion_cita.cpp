#include "seccion_agenda/edicion_cita.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "datos/almacen.h"
#include "datos/deshacer.h"
#include "seccion_agenda/avisos_citas.h"
#include "seccion_agenda/contenido_dia.h"

json::object datosNuevaCita(const QDate& dia, const QString& hora, const json::object& extra) {
    json::object d;
    d["fecha"] = aJ(fIso(dia.isValid() ? dia : Reloj::actual().hoy()));
    d["hora"] = aJ(hora);
    d["repetir"] = aJ(repeticionesCita().first());
    // An appointment with a time reminds by default.
    if (!hora.isEmpty()) d["aviso"] = kMinutosAvisoNuevaCita;
    for (const auto& [clave, valor] : extra)
        d[clave] = valor;
    return d;
}

bool pideBorrar(const std::optional<json::object>& respuesta) {
    if (!respuesta) return false;
    const json::value* borrar = respuesta->if_contains("__borrar");
    return borrar && borrar->is_bool() && borrar->get_bool() && respuesta->size() == 1;
}

ResultadoCita aplicarRespuestaCita(const RegistroPtr& r, const std::optional<json::object>& respuesta,
                                   Deshacer* deshacer, const std::optional<QDate>& soloDia) {
    if (!respuesta) return ResultadoCita::nada;
    if (pideBorrar(respuesta)) {
        // The form offers deletion only when editing; a new record has nothing to delete.
        if (!r) return ResultadoCita::nada;
        Deshacer propio;
        Deshacer& d = deshacer ? *deshacer : propio;
        // The record as it is now: another computer's pass may have changed it meanwhile.
        const RegistroPtr actual = Almacen::yo().porId(r->id);
        if (soloDia && soloDia->isValid() && actual && !actual->borrado && citaRepetida(*actual)) {
            d.guardar(actual->id, datosSinDia(*actual, *soloDia));
            return ResultadoCita::diaQuitado;
        }
        d.borrar(r->id);
        return ResultadoCita::borrada;
    }
    Almacen::yo().guardar(QStringLiteral("cita"), *respuesta, r ? r->id : QString());
    return ResultadoCita::guardada;
}
