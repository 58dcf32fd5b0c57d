/*
 * Reads and edits the companies, the branches and the branch-to-group map held by the Almacen
 * singleton. Each edit takes the current list or map, builds the changed one and hands it whole to
 * guardarConfig under its key; nothing is cached here. Policies refer to a company by its name, so
 * a rename has to reach them too: aceptarCompania rewrites them and then calls guardarCompania for
 * the list.
 */
#include "configuracion/companias_ramos.h"

#include "comun/grupos_ramo.h"
#include "datos/almacen.h"

#include <QUrl>
#include <algorithm>

namespace {

// A missing key and a value that is not a string both give an empty text.
QString texto(const json::object& o, const char* clave) {
    const json::value* v = o.if_contains(clave);
    return v && v->is_string() ? aQ(v->get_string()) : QString();
}

json::array textos(const QStringList& l) {
    json::array a;
    a.reserve(size_t(l.size()));
    for (const QString& s : l)
        a.emplace_back(aJ(s));
    return a;
}

// The stored "ramosGrupo" in its stored order (empty when it is not a map).
json::object ramosGrupoGuardado() {
    const json::object c = Almacen::yo().cfg();
    const json::value* v = c.if_contains("ramosGrupo");
    return v && v->is_object() ? v->get_object() : json::object();
}

// A copy of `o` without `clave`, the rest in order (erase would move the last entry).
json::object sin(const json::object& o, const QString& clave) {
    json::object res;
    const std::string k = aStd(clave);
    for (const auto& [kk, v] : o)
        if (kk != k) res[kk] = v;
    return res;
}

// Tells whether the id belongs to one of the groups in gruposRamo; ponerGrupo uses it to refuse
// unknown ids.
bool esGrupo(const QString& id) {
    const auto& g = gruposRamo();
    return std::any_of(g.begin(), g.end(), [&](const GrupoRamo& x) { return x.id == id; });
}

} // namespace

Compania Compania::de(const json::object& o) {
    return {texto(o, "nombre"), texto(o, "web"), texto(o, "telefono")};
}

json::object Compania::aJson() const {
    return {{"nombre", aJ(nombre)}, {"web", aJ(web)}, {"telefono", aJ(telefono)}};
}

// The separator appears only between two filled fields; with both empty the line is empty.
QString Compania::linea() const {
    QStringList partes;
    if (!web.isEmpty()) partes << web;
    if (!telefono.isEmpty()) partes << telefono;
    return partes.join(QStringLiteral("  ·  "));
}

QList<Compania> companiasOrdenadas() {
    QList<Compania> res;
    for (const json::value& v : Almacen::yo().companias())
        res << Compania::de(v.get_object());
    // Case is ignored, and the stable sort keeps names that differ only in case in their stored
    // order.
    std::stable_sort(res.begin(), res.end(), [](const Compania& a, const Compania& b) {
        return a.nombre.toLower() < b.nombre.toLower();
    });
    return res;
}

int polizasConCompania(const QString& nombre) {
    int n = 0;
    // The match is exact, case included, as in the rename loop of aceptarCompania.
    for (const RegistroPtr& p : Almacen::yo().lista(QStringLiteral("poliza")))
        if (p->s("compania") == nombre) ++n;
    return n;
}

// One function serves three edits: only nueva adds, only vieja deletes, and both together replace.
// The new entry goes to the end of the list, and every entry with vieja's name is dropped.
void guardarCompania(const std::optional<Compania>& vieja, const std::optional<Compania>& nueva) {
    json::array lista;
    for (const json::value& v : Almacen::yo().companias())
        if (!vieja || texto(v.get_object(), "nombre") != vieja->nombre) lista.push_back(v);
    if (nueva) lista.push_back(nueva->aJson());
    Almacen::yo().guardarConfig({{"companias", std::move(lista)}});
}

// Trims the three fields, renames the policies if the name changed, saves the list and returns how
// many policies were rewritten. Adding a company, or changing just its web or telephone, returns
// 0.
int aceptarCompania(const std::optional<Compania>& vieja, const json::object& valores) {
    const Compania nueva{texto(valores, "nombre").trimmed(), texto(valores, "web").trimmed(),
                         texto(valores, "telefono").trimmed()};
    int renombradas = 0;
    if (vieja && vieja->nombre != nueva.nombre) {
        Almacen& a = Almacen::yo();
        for (const RegistroPtr& p : a.lista(QStringLiteral("poliza"))) {
            if (p->s("compania") != vieja->nombre) continue;
            // Works on a copy of the record's data and saves it under the same type and id, so the
            // other fields are kept and the policy is updated rather than added.
            json::object datos = p->datos;
            datos["compania"] = aJ(nueva.nombre);
            a.guardar(p->tipo, datos, p->id);
            ++renombradas;
        }
    }
    guardarCompania(vieja, nueva);
    return renombradas;
}

void ponerGrupo(const QString& ramo, const std::optional<QString>& grupo) {
    json::object rg = ramosGrupoGuardado();
    // An entry is stored only for a known group that differs from the one grupoPorNombre gives. No
    // group, that same group or an unknown id removes the entry instead.
    if (!grupo || *grupo == grupoPorNombre(ramo) || !esGrupo(*grupo))
        rg = sin(rg, ramo);
    else
        rg[aStd(ramo)] = aJ(*grupo); // in place when present, else at the end
    Almacen::yo().guardarConfig({{"ramosGrupo", std::move(rg)}});
}

void quitarRamo(const QString& nombre) {
    Almacen& a = Almacen::yo();
    QStringList ramos = a.ramos();
    ramos.removeOne(nombre);
    // The branch leaves the list and the group map in a single save, so no group entry stays
    // behind for a removed name.
    a.guardarConfig({{"ramos", textos(ramos)}, {"ramosGrupo", sin(ramosGrupoGuardado(), nombre)}});
}

// Adds a branch under the group whose label matches the given tab, and returns false without
// saving when the name is refused.
bool anadirRamo(const QString& nombre, const QString& etiquetaPestana) {
    Almacen& a = Almacen::yo();
    const QString n = nombre.trimmed();
    QStringList ramos = a.ramos();
    // Compared after trimming but with case: if "Auto" exists, " Auto " is refused and "auto" is
    // accepted.
    if (n.isEmpty() || ramos.contains(n)) return false;
    ramos << n;
    json::object cambios{{"ramos", textos(ramos)}};
    for (const GrupoRamo& g : gruposRamo()) {
        if (g.etiqueta != etiquetaPestana) continue;
        json::object rg = ramosGrupoGuardado();
        // Stored even when it equals the group the name would give, unlike in ponerGrupo.
        rg[aStd(n)] = aJ(g.id);
        cambios["ramosGrupo"] = std::move(rg);
        break;
    }
    // If no group has that label, the change carries only the list of branches.
    a.guardarConfig(cambios);
    return true;
}
