/*
 * Splits the phone calls into pending and done, finds the latest ones of a contact, and prepares
 * the values for creating, editing and finishing a call. The lists sort on date and hour as text,
 * with keys made once per record. A new call starts from `datosNuevaLlamada` as pending, and
 * `respuestaLlamada` then settles from the chosen kind whether it is already done.
 */
#include "secciones/llamadas.h"

#include "base/formatos.h"
#include "datos/almacen.h"
#include "secciones/direcciones.h"

#include <algorithm>
#include <vector>

namespace {

// Serves as starting value, menu option and the text compared in `respuestaLlamada`, so the three
// must stay identical.
const QString kHayQueLlamar = QStringLiteral("Hay que llamar");

struct ConClave {
    QString k;
    RegistroPtr r;
};

// Empties the pointers out of `v`, which must not be used afterwards.
QList<RegistroPtr> soloRegistros(std::vector<ConClave>& v) {
    QList<RegistroPtr> res;
    res.reserve(qsizetype(v.size()));
    for (ConClave& c : v)
        res << std::move(c.r);
    return res;
}

} // namespace

QString claveLlamada(const Registro& l) {
    // Text order is time order while dates are written year first and hours with two digits:
    // "2025-03-03 09:30" comes before "2025-03-03 10:00". A call without an hour sorts ahead of
    // the others of its day.
    return l.s("fecha") + QLatin1Char(' ') + l.s("hora");
}

bool llamadaHecha(const Registro& l) {
    return l.b("hecha");
}

ListasLlamadas listasLlamadas() {
    std::vector<ConClave> porHacer, historial;
    for (RegistroPtr& l : Almacen::yo().lista(QStringLiteral("llamada")))
        (llamadaHecha(*l) ? historial : porHacer).push_back({claveLlamada(*l), std::move(l)});
    // Pending calls go oldest first, the history newest first; in both, equal keys keep the
    // store's order.
    std::stable_sort(porHacer.begin(), porHacer.end(),
                     [](const ConClave& a, const ConClave& b) { return a.k < b.k; });
    std::stable_sort(historial.begin(), historial.end(),
                     [](const ConClave& a, const ConClave& b) { return a.k > b.k; });
    return {soloRegistros(porHacer), soloRegistros(historial)};
}

QList<RegistroPtr> llamadasDeContacto(const QString& contactoId, int maximo) {
    std::vector<ConClave> suyas;
    // Calls made without a contact are stored with an empty "contactoId", so an empty search id
    // would match them all.
    if (contactoId.isEmpty()) return {};
    for (RegistroPtr& l : Almacen::yo().lista(QStringLiteral("llamada")))
        if (l->s("contactoId") == contactoId) suyas.push_back({l->s("fecha"), std::move(l)});
    // The key here is the date alone, so calls of the same day keep the store's order whatever
    // their hour.
    std::stable_sort(suyas.begin(), suyas.end(),
                     [](const ConClave& a, const ConClave& b) { return a.k > b.k; });
    // Cut after sorting, so the most recent ones stay: of 5 calls with `maximo` 3, the two oldest
    // go. A negative maximum gives an empty list.
    if (int(suyas.size()) > maximo) suyas.resize(size_t(std::max(0, maximo)));
    return soloRegistros(suyas);
}

json::object datosLlamadaHecha(const Registro& l) {
    json::object d = l.datos;
    d["hecha"] = true;
    // The kind changes along with the flag, so a finished call no longer reads as one still to
    // make.
    d["sentido"] = "Llamada hecha";
    return d;
}

json::object datosNuevaLlamada(const Registro* contacto, const QDateTime& ahora) {
    json::object d;
    QString nombre, telefono, id;
    if (contacto) {
        // `nombreContacto` only tells whether there is a personal name; the call stores it first
        // name first, "Ana Gil" and not "Gil, Ana". Trimming removes the blank left when one half
        // is missing.
        if (!nombreContacto(*contacto).isEmpty())
            nombre = (contacto->s("nombre") + QLatin1Char(' ') + contacto->s("apellidos")).trimmed();
        else
            nombre = contacto->s("empresa");
        telefono = contacto->s("telefono");
        if (telefono.isEmpty()) telefono = contacto->s("movil");
        id = contacto->id;
    }
    d["nombre"] = aJ(nombre);
    d["telefono"] = aJ(telefono);
    d["contactoId"] = aJ(id);
    d["fecha"] = aJ(fIso(ahora.date()));
    d["hora"] = aJ(ahora.time().toString(QStringLiteral("HH:mm")));
    d["sentido"] = aJ(kHayQueLlamar);
    return d;
}

json::object respuestaLlamada(bool nueva, json::object respuesta) {
    if (nueva) {
        const json::value* s = respuesta.if_contains("sentido");
        const QString sentido = s ? textoDe(*s) : QString();
        // A new call of another kind, or with none given, has already taken place. When editing,
        // "hecha" is left as the answer brings it.
        if (sentido != kHayQueLlamar) respuesta["hecha"] = true;
    }
    return respuesta;
}

const QList<Campo>& camposLlamada() {
    static const QList<Campo> campos{
        {QStringLiteral("nombre"), QStringLiteral("Con quién"), TipoCampo::texto, {}, true},
        {QStringLiteral("telefono"), QStringLiteral("Teléfono"), TipoCampo::texto, {}, false},
        {QStringLiteral("fecha"), QStringLiteral("Fecha"), TipoCampo::fecha, {}, true},
        {QStringLiteral("hora"), QStringLiteral("Hora"), TipoCampo::hora, {}, false},
        {QStringLiteral("sentido"),
         QStringLiteral("Tipo"),
         TipoCampo::opciones,
         {kHayQueLlamar, QStringLiteral("Llamada hecha"), QStringLiteral("Nos ha llamado")},
         false},
        {QStringLiteral("asunto"), QStringLiteral("Asunto"), TipoCampo::texto, {}, false},
        {QStringLiteral("notas"), QStringLiteral("Notas"), TipoCampo::multilinea, {}, false},
        {QStringLiteral("hecha"), QStringLiteral("Terminada"), TipoCampo::check, {}, false},
    };
    return campos;
}
