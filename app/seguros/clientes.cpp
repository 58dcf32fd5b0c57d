/*
 * Works out the display name and sort key of a client, flattens clients and policies into
 * searchable text, and matches queries against a text. Both the text and the query go through
 * normalizar and, for a second try, through compacto, so that they are compared in the same form.
 * Searching the clients themselves is left to the index.
 */
#include "seguros/clientes.h"

#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "seguros/indice_busqueda.h"

#include <QRegularExpression>

QString nombreCliente(const Registro& cliente) {
    const QString nombre = cliente.s("nombre");
    if (cliente.s("tipoCliente") == QLatin1String("Empresa")) return nombre;
    const QString apellidos = cliente.s("apellidos");
    if (apellidos.isEmpty()) return nombre;
    if (nombre.isEmpty()) return apellidos;
    return apellidos + QStringLiteral(", ") + nombre;
}

// Works in place: the kept characters move down over the dropped ones, and n never gets ahead of
// the reading position. A normal form "ab-12 c" ends as "ab12c".
QString compacto(const QString& texto) {
    QString t = normalizar(texto);
    qsizetype n = 0;
    for (const QChar c : std::as_const(t)) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'ñ') t[n++] = c;
    }
    t.truncate(n);
    return t;
}

QString claveOrdenCliente(const Registro& cliente) {
    return compacto(nombreCliente(cliente)).toUpper();
}

QStringList palabrasConsulta(const QString& consulta) {
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    return normalizar(consulta).split(blancos, Qt::SkipEmptyParts);
}

// A query without words matches every text. The compact try lets "12-34" find "12 34"; a word of
// punctuation alone becomes empty there and so matches too.
bool coincide(const QString& texto, const QString& consulta) {
    const QString n = normalizar(texto);
    const QString c = compacto(texto);
    for (const QString& palabra : palabrasConsulta(consulta))
        if (!n.contains(palabra) && !c.contains(compacto(palabra))) return false;
    return true;
}

namespace {

// Collects the values at any depth; keys and nulls add nothing.
void piezas(const json::value& v, QStringList& res) {
    switch (v.kind()) {
    case json::kind::null:
        return;
    case json::kind::object:
        for (const auto& kv : v.get_object())
            piezas(kv.value(), res);
        return;
    case json::kind::array:
        for (const json::value& e : v.get_array())
            piezas(e, res);
        return;
    default:
        res.append(textoDe(v));
    }
}

} // namespace

QString textoPoliza(const Registro& poliza) {
    QStringList res;
    for (const auto& kv : poliza.datos) {
        // Neither is something a user would search a policy by.
        if (kv.key() == "clienteId" || kv.key() == "gestionadas") continue;
        piezas(kv.value(), res);
    }
    return res.join(QLatin1Char(' '));
}

QString textoBusquedaCliente(const Registro& cliente) {
    QStringList res;
    for (const auto& kv : cliente.datos)
        res.append(textoDe(kv.value()));
    for (const RegistroPtr& p : Almacen::yo().polizasDe(cliente.id))
        res.append(textoPoliza(*p));
    return res.join(QLatin1Char(' '));
}

QList<RegistroPtr> buscarClientes(const QString& consulta) {
    return indiceBusqueda().buscar(consulta);
}
