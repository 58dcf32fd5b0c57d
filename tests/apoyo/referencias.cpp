/*
 * Answers the program's queries by walking the store's whole list of one record type on each call
 * and testing every record in turn. Nothing is kept between calls, so a result depends only on the
 * store and the arguments. Where an order is asked for, the sort is stable, so records with equal
 * keys stay in store order and a comparison with another implementation can be exact, ties
 * included.
 */
#include "referencias.h"

#include "datos/almacen.h"
#include "seccion_agenda/contenido_dia.h"
#include "secciones/direcciones.h"
#include "seguros/clientes.h"

#include <algorithm>

namespace referencia {

QList<RegistroPtr> buscarClientes(const QString& consulta) {
    const QList<RegistroPtr> clientes = Almacen::yo().lista(QStringLiteral("cliente"));
    // A blank query is no filter: the whole list comes back in store order.
    if (consulta.trimmed().isEmpty()) return clientes;
    const QString q = compacto(consulta);
    QList<RegistroPtr> res;
    for (const RegistroPtr& c : clientes) {
        const QString texto = textoBusquedaCliente(*c);
        // The second test finds the query inside the compacted text, but only from three compacted
        // characters on; an empty `q` would otherwise be contained in every text.
        if (coincide(texto, consulta) || (q.size() >= 3 && compacto(texto).contains(q))) res.append(c);
    }
    return res;
}

// Gives one entry per due date, not per policy: a policy with three dates in the range appears
// three times.
QList<Renovacion> renovacionesEntre(const QDate& desde, const QDate& hasta) {
    const Almacen& a = Almacen::yo();
    QList<Renovacion> res;
    for (const RegistroPtr& p : a.lista(QStringLiteral("poliza"))) {
        // porId also finds deleted records, hence the check of `borrado`: policies of a missing or
        // deleted client do not count.
        const RegistroPtr cliente = a.porId(p->s("clienteId")); // any record, deleted ones included
        if (!cliente || cliente->borrado) continue;
        for (const QDate& f : vencimientosEntre(*p, desde, hasta))
            res.append(Renovacion{p, f});
    }
    // Sorted by date alone, so renewals on the same day keep the order of their policies in the
    // store.
    std::stable_sort(res.begin(), res.end(),
                     [](const Renovacion& x, const Renovacion& y) { return x.fecha < y.fecha; });
    return res;
}

// A day taken out of a repeating appointment's series: its text "yyyy-MM-dd" among the texts of
// its "excepciones".
bool diaFueraDeSerie(const Registro& r, const QDate& dia) {
    // Exceptions count only for these three repetitions; an appointment with another value is
    // never taken out, whatever its "excepciones" say.
    const QString repetir = r.s("repetir");
    if (repetir != QStringLiteral("Cada semana") && repetir != QStringLiteral("Cada mes") &&
        repetir != QStringLiteral("Cada año"))
        return false;
    const json::value* v = r.valor("excepciones");
    if (!v || !v->is_array()) return false;
    const std::string texto = dia.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // The comparison is of exact text: "2024-03-05" takes that day out, "2024-3-5" does not.
    // Elements that are not strings are passed over.
    for (const json::value& e : v->get_array())
        if (e.is_string() && std::string_view(e.get_string()) == texto) return true;
    return false;
}

QList<RegistroPtr> citasDelDia(const QDate& dia) {
    QList<RegistroPtr> res;
    for (const RegistroPtr& r : Almacen::yo().lista(QStringLiteral("cita")))
        if (citaEnDia(*r, dia) && !diaFueraDeSerie(*r, dia)) res.append(r);
    // Hours compare as text, so "09:30" goes before "10:00" but "9:30" after it, and appointments
    // without an hour come first.
    std::stable_sort(res.begin(), res.end(),
                     [](const RegistroPtr& x, const RegistroPtr& y) { return x->s("hora") < y->s("hora"); });
    return res;
}

QList<RegistroPtr> tareasDelDia(const QDate& dia) {
    QList<RegistroPtr> res;
    // Two invalid dates compare equal, so without isValid() an invalid `dia` would match every
    // pending task that has no date.
    for (const RegistroPtr& r : Almacen::yo().lista(QStringLiteral("tarea")))
        if (!r->b("hecha") && r->f("fecha").isValid() && r->f("fecha") == dia) res.append(r);
    return res;
}

QList<RegistroPtr> aniversariosDelDia(const QDate& dia) {
    QList<RegistroPtr> res;
    // The year plays no part: an entry for 29 February shows only when `dia` is that very day, in
    // leap years.
    for (const RegistroPtr& r : Almacen::yo().lista(QStringLiteral("aniversario")))
        if (r->i("dia") == dia.day() && r->i("mes") == dia.month()) res.append(r);
    return res;
}

QList<RegistroPtr> polizasDe(const QString& clienteId) {
    QList<RegistroPtr> res;
    for (const RegistroPtr& p : Almacen::yo().lista(QStringLiteral("poliza")))
        if (p->s("clienteId") == clienteId) res.append(p);
    return res;
}

QList<RegistroPtr> citasCliente(const QString& clienteId, int maximo) {
    QList<RegistroPtr> res;
    for (const RegistroPtr& c : Almacen::yo().lista(QStringLiteral("cita")))
        if (c->s("clienteId") == clienteId) res.append(c);
    // Descending order of the date's text, which is newest first for dates written year first;
    // appointments without a date go last.
    std::stable_sort(res.begin(), res.end(), [](const RegistroPtr& a, const RegistroPtr& b) {
        return a->s("fecha") > b->s("fecha");
    });
    // A negative `maximo` counts as 0 and gives an empty list, since resize() cannot take a
    // negative size.
    if (res.size() > maximo) res.resize(std::max(0, maximo));
    return res;
}

QList<RegistroPtr> contactosListados(const QString& letra, const QString& busqueda) {
    QList<RegistroPtr> todos = Almacen::yo().lista(QStringLiteral("contacto"));
    std::stable_sort(todos.begin(), todos.end(), [](const RegistroPtr& a, const RegistroPtr& b) {
        return claveOrden(*a) < claveOrden(*b);
    });
    QList<RegistroPtr> res;
    const QString b = busqueda.toLower();
    for (const RegistroPtr& r : todos) {
        // A search takes precedence over the letter: when there is one, `letra` is not looked at.
        if (!busqueda.isEmpty()) {
            bool alguno = false;
            for (const auto& kv : r->datos)
                alguno = alguno || textoDe(kv.value()).toLower().contains(b);
            if (alguno) res << r;
            continue;
        }
        const QString k = claveOrden(*r);
        // "#" gathers what has no letter of its own: an empty key, or one that starts with neither
        // A to Z nor Ñ (0xD1). A key such as "24 HORAS" falls here, "ÑU" does not.
        const bool enLetra = letra == QLatin1String("#")
                                 ? (k.isEmpty() || !((k[0] >= QLatin1Char('A') && k[0] <= QLatin1Char('Z')) ||
                                                     k[0] == QChar(0xD1)))
                                 : k.startsWith(letra);
        // An empty `letra` lists every entry.
        if (letra.isEmpty() || enLetra) res << r;
    }
    return res;
}

} // namespace referencia
