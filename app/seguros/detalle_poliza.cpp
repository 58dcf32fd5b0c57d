/*
 * Turns a policy record into display text in two forms: short fragments chosen by branch group,
 * and labelled lines that follow the field list camposPoliza gives for the policy's own data. Both
 * go through the small helpers at the top, where an absent or empty value becomes an empty text.
 * The fragments skip such values as they are added. The labelled view appends a line for every
 * field it takes and removes the blank ones in a single pass at the end.
 */
#include "seguros/detalle_poliza.h"

#include "base/formatos.h"
#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "seguros/campos_poliza.h"
#include "seguros/clientes.h"
#include "seguros/importes.h"
#include "seguros/renovaciones.h"

namespace {

void anadir(QStringList& l, const QString& t) {
    if (!t.trimmed().isEmpty()) l.append(t);
}

QString eurosDe(const Registro& p, const char* clave) {
    return textoImporte(p.s(clave));
}

// The prefix is added only once the amount has given some text, so a policy without that capital
// does not leave a lone "Continente " in the summary.
void importe(QStringList& l, const char* prefijo, const Registro& p, const char* clave) {
    const QString e = eurosDe(p, clave);
    if (!e.isEmpty()) anadir(l, QString::fromUtf8(prefijo) + e);
}

// A value that is missing or is not an array gives an empty list, not an error. Elements go
// through textoDe, so they need not be stored as strings.
QStringList lista(const Registro& p, const char* clave) {
    QStringList res;
    const json::value* v = p.valor(clave);
    if (v && v->is_array())
        for (const json::value& e : v->get_array())
            res.append(textoDe(e));
    return res;
}

void lista(QStringList& l, const Registro& p, const char* clave) {
    const QStringList e = lista(p, clave);
    if (!e.isEmpty()) anadir(l, e.join(QStringLiteral(", ")));
}

// Puts the text in a throwaway record under the key "f", so that dates nested inside a person are
// read by the same Registro::f as the dates at the top level of a record.
QString fechaLeida(const QString& texto) {
    Registro r;
    r.datos["f"] = aJ(texto);
    return fFecha(r.f("f"));
}

// One person per line: name, identity number, "nac. " with the birth date, and relationship,
// joined with " · ". The name always takes the first place; the other parts are left out when
// empty.
QString personas(const json::value* v) {
    QStringList res;
    for (const json::object& p : personasDe(v)) {
        QStringList partes{nombrePersona(p)};
        auto texto = [&](const char* clave) {
            const json::value* x = p.if_contains(clave);
            return x ? textoDe(*x) : QString();
        };
        if (const QString dni = texto("dni"); !dni.isEmpty()) partes << dni;
        if (const QString nac = fechaLeida(texto("fechaNacimiento")); !nac.isEmpty())
            partes << QStringLiteral("nac. ") + nac;
        if (const QString par = texto("parentesco"); !par.isEmpty()) partes << par;
        res << partes.join(QStringLiteral(" · "));
    }
    return res.join(QLatin1Char('\n'));
}

} // namespace

QStringList detalleGrupo(const Registro& p) {
    QStringList l;
    const QString g = grupoPoliza(p);
    // Vehicles return here with their "garantias", so the "coberturas" appended at the end for the
    // other groups are not added to them.
    if (g == QLatin1String("autos")) {
        anadir(l, p.s("matricula"));
        anadir(l, p.s("vehiculo"));
        lista(l, p, "garantias");
        return l;
    }
    if (g == QLatin1String("hogar") || g == QLatin1String("comunidades") || g == QLatin1String("comercio")) {
        anadir(l, p.s("riesgo"));
        anadir(l, p.s("regimenLocal"));
        importe(l, "Continente ", p, "capitalContinente");
        importe(l, "Contenido ", p, "capitalContenido");
        importe(l, "RC ", p, "capitalRC");
    } else if (g == QLatin1String("vida")) {
        importe(l, "Fallecimiento ", p, "capitalFallecimiento");
        importe(l, "Invalidez ", p, "capitalInvalidez");
        // The two flags are independent: a policy with both set shows both texts.
        if (p.b("dobleCapital")) l.append(QStringLiteral("Doble capital"));
        if (p.b("tripleCapital")) l.append(QStringLiteral("Triple capital"));
    } else if (g == QLatin1String("salud")) {
        const QList<json::object> ps = personasDe(p.valor("asegurados"));
        if (!ps.isEmpty()) {
            QStringList nombres;
            for (const json::object& x : ps)
                nombres << nombrePersona(x);
            // One person gives "1 asegurado: " and three give "3 asegurados: ". The names are
            // joined on after the arg() calls, so a "%1" typed inside a name is not taken for a
            // placeholder.
            anadir(l, QStringLiteral("%1 asegurado%2: ")
                              .arg(ps.size())
                              .arg(ps.size() == 1 ? QString() : QStringLiteral("s")) +
                          nombres.join(QStringLiteral(", ")));
        }
        // The detail only qualifies the copayment: "copago (detalle)" when both are filled in, and
        // nothing at all when just the detail is.
        if (const QString copago = p.s("copago"); !copago.isEmpty()) {
            const QString detalle = p.s("copagoDetalle");
            anadir(l,
                   detalle.isEmpty() ? copago : copago + QStringLiteral(" (") + detalle + QLatin1Char(')'));
        }
    } else {
        // Any group not named above lands here, so a new group shows its risk and general capitals
        // until it gets a branch of its own.
        anadir(l, p.s("riesgo"));
        importe(l, "Capital ", p, "capitalAsegurado");
        importe(l, "Fallecimiento ", p, "capitalFallecimiento");
        importe(l, "Invalidez ", p, "capitalInvalidez");
    }
    lista(l, p, "coberturas");
    return l;
}

QList<LineaDetalle> detallePoliza(const Registro& p) {
    QList<LineaDetalle> lineas;
    const RegistroPtr c = Almacen::yo().porId(p.s("clienteId"));
    // A client that is not in the store gives an empty value, and the final filter then drops the
    // line; the same happens to the telephones.
    lineas.append({QStringLiteral("Cliente"), c ? nombreCliente(*c) : QString()});
    QStringList tel;
    if (c)
        for (const char* k : {"movil", "telefono"})
            if (const QString t = c->s(k); !t.isEmpty()) tel << t;
    lineas.append({QStringLiteral("Teléfono"), tel.join(QStringLiteral(" · "))});
    lineas.append({QStringLiteral("Renueva"), fFecha(proximoVencimiento(p))});

    for (const Campo& campo : camposPoliza(p.datos)) {
        // Headings carry no value, and the payment form is shown in brackets after the premium
        // instead of on its own line.
        if (campo.tipo == TipoCampo::seccion || campo.clave == QLatin1String("formaPago")) continue;
        const std::string clave = aStd(campo.clave);
        const json::value* v = p.valor(clave);
        QString valor;
        switch (campo.tipo) {
        case TipoCampo::personas:
            valor = personas(v);
            break;
        case TipoCampo::multiple:
            valor = lista(p, clave.c_str()).join(QStringLiteral(", "));
            break;
        // Numeric fields are all shown as amounts in euros, so a plain count given this field type
        // would get a currency format too.
        case TipoCampo::numero:
            valor = eurosDe(p, clave.c_str());
            break;
        // An unticked box gives an empty text, so its line disappears instead of saying "No".
        case TipoCampo::check:
            valor = p.b(clave) ? QStringLiteral("Sí") : QString();
            break;
        case TipoCampo::fecha:
            valor = fFecha(p.f(clave));
            break;
        default:
            valor = v ? textoDe(*v) : QString();
        }
        // A yearly premium of 450 reads "450,00 € (anual)". With no premium the payment form does
        // not appear anywhere in the view.
        if (campo.clave == QLatin1String("prima") && !p.s("prima").isEmpty() && !valor.isEmpty()) {
            const QString forma = p.s("formaPago");
            if (!forma.isEmpty()) valor += QStringLiteral(" (") + forma.toLower() + QLatin1Char(')');
        }
        // The unit is taken off a copy of the label, since the amount already carries its own
        // currency sign.
        lineas.append({QString(campo.etiqueta).remove(QStringLiteral(" (€)")), valor});
    }
    lineas.removeIf([](const LineaDetalle& l) { return l.valor.trimmed().isEmpty(); });
    return lineas;
}
