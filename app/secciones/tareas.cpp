/*
 * Holds the rules for tasks: what counts as pending or overdue, how they are sorted, and what data
 * a new, ticked or edited task carries. Pending tasks go by due date and then priority, done ones
 * by the day they were completed, latest first. That day is written only by the two functions that
 * handle ticking and the form's answer, and the sorting reads it back as text.
 */
#include "secciones/tareas.h"

#include "base/formatos.h"
#include "datos/almacen.h"

#include <algorithm>
#include <vector>

bool tareaPendiente(const Registro& t) {
    return !t.b("hecha");
}

// Lower comes first. An unknown or empty priority gives -1 and so sorts ahead of "Alta" on the
// same date.
int posicionPrioridad(const QString& prioridad) {
    if (prioridad == QLatin1String("Alta")) return 0;
    if (prioridad == QLatin1String("Normal")) return 1;
    if (prioridad == QLatin1String("Baja")) return 2;
    return -1;
}

namespace {

// Dates are compared as text, so "9999" puts undated tasks after one due "2025-03-01".
QString claveFecha(const Registro& t) {
    const QString f = t.s("fecha");
    return f.isEmpty() ? QStringLiteral("9999") : f;
}

} // namespace

// Must stay the same order as the pending sort in `listasTareas()`, which repeats it on keys read
// beforehand.
bool antesTarea(const Registro& a, const Registro& b) {
    const QString fa = claveFecha(a), fb = claveFecha(b);
    if (fa != fb) return fa < fb;
    return posicionPrioridad(a.s("prioridad")) < posicionPrioridad(b.s("prioridad"));
}

ListasTareas listasTareas() {
    // The keys are read once per task: comparing would otherwise convert them again and again.
    struct Pendiente {
        QString fecha;
        int prioridad;
        RegistroPtr r;
    };
    struct Hecha {
        QString el;
        RegistroPtr r;
    };
    std::vector<Pendiente> pendientes;
    std::vector<Hecha> hechas;
    for (RegistroPtr& t : Almacen::yo().lista(QStringLiteral("tarea"))) {
        // Braced values are evaluated left to right, so the keys are read before the pointer is
        // moved out; `std::move(t)` has to stay last.
        if (tareaPendiente(*t))
            pendientes.push_back({claveFecha(*t), posicionPrioridad(t->s("prioridad")), std::move(t)});
        else
            hechas.push_back({t->s("hechaEl"), std::move(t)});
    }
    std::stable_sort(pendientes.begin(), pendientes.end(), [](const Pendiente& a, const Pendiente& b) {
        return a.fecha != b.fecha ? a.fecha < b.fecha : a.prioridad < b.prioridad;
    });
    // The comparison is reversed to put the latest day first, which leaves tasks without a day at
    // the end. Ties keep the store's order.
    std::stable_sort(hechas.begin(), hechas.end(),
                     [](const Hecha& a, const Hecha& b) { return a.el > b.el; });
    ListasTareas res;
    res.pendientes.reserve(qsizetype(pendientes.size()));
    res.hechas.reserve(qsizetype(hechas.size()));
    for (Pendiente& p : pendientes)
        res.pendientes << std::move(p.r);
    for (Hecha& h : hechas)
        res.hechas << std::move(h.r);
    return res;
}

// A task due today is not overdue yet; it becomes so the day after.
bool tareaVencida(const Registro& t, const QDate& hoy) {
    const QDate f = t.f("fecha");
    return tareaPendiente(t) && f.isValid() && f < hoy;
}

json::object datosTareaMarcada(const Registro& t, bool hecha, const QDate& hoy) {
    json::object d = t.datos;
    d["hecha"] = hecha;
    // Unticking leaves the old day in place; it is not used while the task is pending, and ticking
    // again overwrites it.
    if (hecha) d["hechaEl"] = aJ(fIso(hoy));
    return d;
}

json::object datosNuevaTarea() {
    json::object d;
    d["prioridad"] = "Normal";
    return d;
}

json::object respuestaTarea(const Registro* antes, json::object respuesta, const QDate& hoy) {
    const json::value* h = respuesta.if_contains("hecha");
    // A missing or non-boolean "hecha" counts as not done. The day is stamped only on the change
    // to done, so editing a finished task does not move it up the list.
    const bool hecha = h && h->is_bool() && h->get_bool();
    const bool eraHecha = antes && antes->b("hecha");
    if (hecha && !eraHecha) respuesta["hechaEl"] = aJ(fIso(hoy));
    return respuesta;
}

// The keys and the three priority texts must match those that the sorting and the row colours
// compare against.
const QList<Campo>& camposTarea() {
    static const QList<Campo> campos{
        {QStringLiteral("titulo"), QStringLiteral("Tarea"), TipoCampo::texto, {}, true},
        {QStringLiteral("fecha"), QStringLiteral("Fecha límite"), TipoCampo::fecha, {}, false},
        {QStringLiteral("prioridad"),
         QStringLiteral("Prioridad"),
         TipoCampo::opciones,
         {QStringLiteral("Alta"), QStringLiteral("Normal"), QStringLiteral("Baja")},
         false},
        {QStringLiteral("categoria"), QStringLiteral("Categoría"), TipoCampo::texto, {}, false},
        {QStringLiteral("notas"), QStringLiteral("Notas"), TipoCampo::multilinea, {}, false},
        {QStringLiteral("hecha"), QStringLiteral("Hecha"), TipoCampo::check, {}, false},
    };
    return campos;
}
