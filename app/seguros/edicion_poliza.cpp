/*
 * Prepares the values a policy form starts from, filters what it gives back before storing, and
 * works out which web page a policy opens. The form's field list depends on the values themselves,
 * so the filter asks for it again with the final answer to learn which group fields still apply.
 */
#include "seguros/edicion_poliza.h"

#include "comun/campo.h"
#include "datos/almacen.h"
#include "escritorio/escritorio.h"
#include "seguros/campos_poliza.h"
#include "seguros/renovaciones.h"

#include <QSet>
#include <QUrl>

json::object datosNuevaPoliza(const QString& clienteId, const QDate& hoy) {
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    // addMonths() moves to the last valid day of the month: a policy started on 29 February 2024
    // expires on 28 February 2025.
    return json::object{{"clienteId", aJ(clienteId)},
                        {"ramo", ""},
                        {"estado", "Vigente"},
                        {"renovacion", "Anual"},
                        {"formaPago", "Anual"},
                        {"efecto", aJ(hoy.toString(fmt))},
                        {"vencimiento", aJ(hoy.addMonths(12).toString(fmt))}};
}

json::object valoresPolizaAGuardar(const json::object& respuesta, const QString& clienteId) {
    QSet<QString> mostradas;
    for (const Campo& c : camposPoliza(respuesta))
        mostradas.insert(c.clave);
    const QSet<QString>& deGrupo = clavesDeGrupo();
    // A new object keeps the order of the kept keys (erasing would move the last one).
    json::object res;
    for (const auto& kv : respuesta) {
        const QString clave = aQ(kv.key());
        if (clave.startsWith(QLatin1String("_s"))) continue;
        // Both tests are needed: a group key is dropped only when its field is no longer shown,
        // and a key that belongs to no group passes even without a field.
        if (deGrupo.contains(clave) && !mostradas.contains(clave)) continue;
        res[kv.key()] = kv.value();
    }
    // Set after the loop, so it wins over any client id in the answer.
    res["clienteId"] = aJ(clienteId);
    // Only an existing plate is rewritten, so policies without one do not gain an empty key.
    if (const json::value* m = res.if_contains("matricula")) res["matricula"] = aJ(textoDe(*m).toUpper());
    return res;
}

QString enlacePoliza(const Registro& poliza) {
    QString direccion = poliza.s("enlace");
    if (direccion.trimmed().isEmpty()) {
        direccion.clear();
        const QString compania = poliza.s("compania");
        for (const json::value& c : Almacen::yo().companias()) {
            if (!c.is_object()) continue;
            const json::object& o = c.get_object();
            const json::value* nombre = o.if_contains("nombre");
            if (!nombre || textoDe(*nombre) != compania) continue;
            const json::value* web = o.if_contains("web");
            // The first company with exactly this name ends the search, even when it has no web
            // address.
            direccion = web ? textoDe(*web) : QString();
            break;
        }
    }
    // Both sources pass through the same check; a rejected address becomes an empty text.
    return Escritorio::direccionWeb(direccion).value_or(QString());
}
