/*
 * Creates, orders and saves the notes, which live in the Almacen store as records of type "nota".
 * Saving without an id makes a new record, while saving with one writes to that record.
 * guardarNota refuses a deleted note and recuperarNota writes it regardless, so the caller decides
 * which of the two a situation needs.
 */
#include "secciones/notas.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "datos/almacen.h"

#include <algorithm>

RegistroPtr nueva() {
    json::object d;
    d["titulo"] = "Nota nueva";
    d["texto"] = "";
    d["fecha"] = aJ(fIso(Reloj::actual().hoy()));
    return Almacen::yo().guardar(QStringLiteral("nota"), d);
}

QList<RegistroPtr> notasOrdenadas() {
    QList<RegistroPtr> res = Almacen::yo().lista(QStringLiteral("nota"));
    // Stable, so notes with the same `mod` keep the order in which the store gave them.
    std::stable_sort(res.begin(), res.end(),
                     [](const RegistroPtr& a, const RegistroPtr& b) { return a->mod > b->mod; });
    return res;
}

QString tituloNota(const Registro& n) {
    const QString t = n.s("titulo");
    return t.isEmpty() ? QStringLiteral("(sin título)") : t;
}

bool guardarNota(const QString& id, const QString& titulo, const QString& texto) {
    const RegistroPtr n = Almacen::yo().porId(id);
    if (!n || n->borrado || n->tipo != QLatin1String("nota")) return false;
    // Unchanged texts are not saved. The result is false here as well as for a missing note, so a
    // caller cannot tell the two apart by it.
    if (n->s("titulo") == titulo && n->s("texto") == texto) return false;
    // Starts from the stored values, so "fecha" and the rest survive the save.
    json::object d = n->datos;
    d["titulo"] = aJ(titulo);
    d["texto"] = aJ(texto);
    Almacen::yo().guardar(QStringLiteral("nota"), d, id);
    return true;
}

RegistroPtr recuperarNota(const QString& id, const QString& titulo, const QString& texto) {
    const RegistroPtr n = Almacen::yo().porId(id);
    json::object d;
    // A deleted note still lends its old values. With no record, `d` stays empty and gets today's
    // date below.
    if (n && n->tipo == QLatin1String("nota")) d = n->datos;
    if (!d.contains("fecha")) d["fecha"] = aJ(fIso(Reloj::actual().hoy()));
    d["titulo"] = aJ(titulo);
    d["texto"] = aJ(texto);
    return Almacen::yo().guardar(QStringLiteral("nota"), d, id);
}

RegistroPtr notaEnConflicto(const Registro& otra) {
    json::object d = otra.datos;
    const QString titulo = otra.s("titulo");
    d["titulo"] =
        aJ(titulo.isEmpty() ? QStringLiteral("(conflicto)") : QStringLiteral("(conflicto) ") + titulo);
    d["texto"] = aJ(otra.s("texto"));
    if (!d.contains("fecha")) d["fecha"] = aJ(fIso(Reloj::actual().hoy()));
    // No id is passed, so the record of `otra` is left as it is.
    return Almacen::yo().guardar(QStringLiteral("nota"), d);
}
