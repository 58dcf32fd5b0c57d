/*
 * Builds the field lists that the policy editor shows and the choices they offer. Each group of
 * branches has a constant block of fields, gathered in one table that camposGrupo looks up by id
 * and clavesDeGrupo flattens into a set of keys. camposPoliza assembles the form from the values
 * it is given: the branch leads to a group, the group to its block, and a common head and tail go
 * around it. The constant lists are function statics built on first use, so references to them
 * stay valid afterwards; only camposPoliza reads the store.
 */
#include "seguros/campos_poliza.h"

#include "comun/grupos_ramo.h"
#include "datos/almacen.h"

namespace {

using T = TipoCampo;

// Both texts are decoded as UTF-8, which the accents and the euro sign in the labels need. The
// braces fill Campo by position, so the arguments must keep the order of its members.
Campo campo(const char* clave, const char* etiqueta, TipoCampo tipo, QStringList opciones = {},
            bool obligatorio = false) {
    return Campo{QString::fromUtf8(clave), QString::fromUtf8(etiqueta), tipo, std::move(opciones),
                 obligatorio};
}

QStringList textos(std::initializer_list<const char*> l) {
    QStringList res;
    for (const char* t : l)
        res << QString::fromUtf8(t);
    return res;
}

// Shared by the home, community and shop blocks. Those that need more covers add them with +,
// which makes a new list and leaves this one as it is.
const QStringList& coberturasBase() {
    static const QStringList l =
        textos({"Incendio", "Daños por agua", "Robo", "Responsabilidad civil", "Rotura de cristales",
                "Fenómenos atmosféricos", "Daños eléctricos", "Asistencia", "Defensa jurídica"});
    return l;
}

// The heading has the key "_s" in every group block. It stands for no value, and clavesDeGrupo
// leaves it out by its type, not by its key.
QList<Campo> autos() {
    return {campo("_s", "VEHÍCULO", T::seccion),
            campo("matricula", "Matrícula", T::texto),
            campo("vehiculo", "Vehículo: marca y modelo", T::texto),
            campo("conductor", "Conductor habitual", T::texto),
            campo("garantias", "Garantías", T::multiple,
                  textos({"Terceros", "Terceros ampliado", "Lunas", "Robo", "Incendio", "Todo riesgo",
                          "Todo riesgo con franquicia", "Pérdida total", "Atropello de animales",
                          "Fenómenos atmosféricos", "Asistencia en viaje", "Defensa jurídica",
                          "Accidentes del conductor", "Vehículo de sustitución"})),
            campo("franquicia", "Franquicia (€)", T::numero)};
}

QList<Campo> hogar() {
    return {campo("_s", "VIVIENDA", T::seccion), campo("riesgo", "Dirección asegurada", T::texto),
            campo("capitalContinente", "Capital continente (€)", T::numero),
            campo("capitalContenido", "Capital contenido (€)", T::numero),
            campo("coberturas", "Coberturas", T::multiple,
                  coberturasBase() + textos({"Joyas y objetos de valor"}))};
}

// The keys "riesgo", "capitalContinente", "capitalContenido" and "coberturas" are the same as in
// the home and shop blocks, so a value entered under one of these groups is found again when the
// branch moves to another of them. Renaming a key in one block alone would break that.
QList<Campo> comunidades() {
    return {campo("_s", "COMUNIDAD", T::seccion),
            campo("riesgo", "Dirección asegurada", T::texto),
            campo("capitalContinente", "Capital continente / edificio (€)", T::numero),
            campo("capitalContenido", "Capital contenido (€)", T::numero),
            campo("capitalRC", "Responsabilidad civil (€)", T::numero),
            campo("coberturas", "Coberturas", T::multiple, coberturasBase())};
}

QList<Campo> comercio() {
    return {campo("_s", "LOCAL", T::seccion),
            campo("riesgo", "Dirección del local asegurado", T::texto),
            campo("actividad", "Actividad", T::texto),
            campo("regimenLocal", "El local es", T::opciones, textos({"Propiedad", "Alquilado"})),
            campo("capitalContinente", "Capital continente (€)", T::numero),
            campo("capitalContenido", "Capital contenido / mercancías (€)", T::numero),
            campo("capitalRC", "Responsabilidad civil (€)", T::numero),
            campo("coberturas", "Coberturas", T::multiple,
                  coberturasBase() + textos({"Pérdida de beneficios", "Avería de maquinaria"}))};
}

// The two capitals use the same keys as in the "otros" block, so they too stay in view when a
// policy moves between these groups.
QList<Campo> vida() {
    return {campo("_s", "CAPITALES", T::seccion),
            campo("capitalFallecimiento", "Capital por fallecimiento (€)", T::numero),
            campo("capitalInvalidez", "Capital por invalidez (€)", T::numero),
            campo("dobleCapital", "Doble capital por accidente", T::check),
            campo("tripleCapital", "Triple capital por accidente de circulación", T::check),
            campo("beneficiarios", "Beneficiarios", T::multilinea)};
}

QList<Campo> salud() {
    return {campo("_s", "ASEGURADOS", T::seccion), campo("asegurados", "Asegurados", T::personas),
            campo("copago", "Copago", T::opciones, textos({"Sin copago", "Con copago"})),
            campo("copagoDetalle", "Detalle del copago (importe por acto…)", T::texto)};
}

QList<Campo> otros() {
    return {campo("_s", "RIESGO Y CAPITALES", T::seccion), campo("riesgo", "Riesgo asegurado", T::texto),
            campo("capitalAsegurado", "Capital asegurado (€)", T::numero),
            campo("capitalFallecimiento", "Capital por fallecimiento (€)", T::numero),
            campo("capitalInvalidez", "Capital por invalidez (€)", T::numero)};
}

// The id must be plain ASCII, because camposGrupo compares it as Latin-1.
struct ListaGrupo {
    const char* id;
    QList<Campo> campos;
};

// "otros" has to stay last: camposGrupo returns the last entry when no id matches.
const std::vector<ListaGrupo>& listas() {
    static const std::vector<ListaGrupo> l = {
        {"autos", autos()},       {"hogar", hogar()}, {"comunidades", comunidades()},
        {"comercio", comercio()}, {"vida", vida()},   {"salud", salud()},
        {"otros", otros()}};
    return l;
}

// A missing key gives the empty text, so callers treat "not there" and "empty" alike.
QString textoValor(const json::object& o, std::string_view clave) {
    const json::value* v = o.if_contains(clave);
    return v ? textoDe(*v) : QString();
}

} // namespace

// These words are also what gets compared: datos_ficha.cpp checks for "Anulada" and "Vigente"
// literally. Changing one here without changing it there would stop cancelled policies from being
// recognised.
const QStringList& estadosPoliza() {
    static const QStringList l = textos({"Vigente", "En trámite", "Anulada"});
    return l;
}

const QStringList& periodosRenovacion() {
    static const QStringList l = textos({"Anual", "Semestral", "Trimestral", "Mensual", "Sin renovación"});
    return l;
}

// Parallel to periodosRenovacion but for its last entry, so the two lists can't be merged.
const QStringList& formasPago() {
    static const QStringList l = textos({"Anual", "Semestral", "Trimestral", "Mensual", "Pago único"});
    return l;
}

const QList<Campo>& camposGrupo(const QString& grupo) {
    for (const ListaGrupo& l : listas())
        if (grupo == QLatin1String(l.id)) return l.campos;
    // No id matched: an unknown or empty group ends here, while "vida", for example, returns at
    // the fifth entry.
    return listas().back().campos;
}

// The comparison is exact, case included: with "Hogar" in the list, "hogar" is appended as a
// further choice.
QStringList conActual(const QStringList& lista, const QString& actual) {
    QStringList res = lista;
    if (!actual.isEmpty() && !res.contains(actual)) res.append(actual);
    return res;
}

// The set is worked out once, on the first call. A key used by several groups is kept once:
// "riesgo" is in four of the blocks.
const QSet<QString>& clavesDeGrupo() {
    static const QSet<QString> claves = [] {
        QSet<QString> s;
        for (const ListaGrupo& l : listas())
            for (const Campo& c : l.campos)
                if (c.tipo != TipoCampo::seccion) s.insert(c.clave);
        return s;
    }();
    return claves;
}

QList<Campo> camposPoliza(const json::object& valores) {
    const Almacen& a = Almacen::yo();
    const QString ramo = textoValor(valores, "ramo");
    const QString grupo = grupoDe(ramo);
    QStringList companias;
    // Each company must be a JSON object, since get_object is called without asking first.
    for (const json::value& c : a.companias()) {
        const json::value* n = c.get_object().if_contains("nombre");
        companias << (n ? textoDe(*n) : QString());
    }

    // Only the branch and the due date are required. The branch also decides which block follows,
    // so a change of "ramo" calls for a new list.
    QList<Campo> res = {
        campo("ramo", "Ramo", T::opciones, conActual(a.ramos(), ramo), true),
        campo("compania", "Compañía", T::opciones, conActual(companias, textoValor(valores, "compania"))),
        campo("numero", "Número de póliza", T::texto),
        campo("estado", "Estado", T::opciones, estadosPoliza()),
        campo("efecto", "Fecha de efecto", T::fecha),
        campo("vencimiento", "Fecha de vencimiento / renovación", T::fecha, {}, true),
        campo("renovacion", "Se renueva", T::opciones, periodosRenovacion()),
        campo("prima", "Prima (€)", T::numero),
        campo("formaPago", "Forma de pago", T::opciones, formasPago()),
    };
    // A reference is enough here, as the table behind it is never rebuilt; the search below still
    // needs the block on its own, apart from the head.
    const QList<Campo>& bloque = camposGrupo(grupo);
    res += bloque;

    static const struct {
        const char* clave;
        const char* etiqueta;
    } anteriores[] = {{"riesgo", "Riesgo asegurado"},
                      {"matricula", "Matrícula"},
                      {"vehiculo", "Vehículo"},
                      {"conductor", "Conductor"}};
    // Adds a plain text field for an earlier value that the block doesn't show, so it can still be
    // seen and edited. A car policy with a "matricula" whose branch now belongs to "hogar" gets
    // "Matrícula (dato anterior)"; its "riesgo" gets no extra field because that block already has
    // one. Blank values are passed over.
    for (const auto& d : anteriores) {
        const QString clave = QString::fromLatin1(d.clave);
        if (textoValor(valores, d.clave).trimmed().isEmpty()) continue;
        const bool enBloque =
            std::any_of(bloque.cbegin(), bloque.cend(), [&](const Campo& c) { return c.clave == clave; });
        if (!enBloque)
            res.append(Campo{clave,
                             QString::fromUtf8(d.etiqueta) + QStringLiteral(" (dato anterior)"),
                             T::texto,
                             {},
                             false});
    }

    // A key of its own, because "_s" may already be in the list as the heading of the block.
    res.append(campo("_s2", "OTROS DATOS", T::seccion));
    res.append(campo("enlace", "Enlace a la página del seguro", T::texto));
    res.append(campo("notas", "Observaciones", T::multilinea));
    return res;
}
