/*
 * Sorts branch names into groups and picks an icon for a name. An override from the settings wins
 * if it names a known group; otherwise the group comes from words found in the name. Overrides and
 * classified names are cached in function statics without a lock, so the functions that use them
 * must run on one thread.
 */
#include "comun/grupos_ramo.h"

#include "datos/almacen.h"

#include <QHash>
#include <QPointer>
#include <optional>

const QList<GrupoRamo>& gruposRamo() {
    // The last entry must stay "otros", because grupoPorId falls back on the end of the list.
    static const QList<GrupoRamo> grupos = {
        {QStringLiteral("autos"), QStringLiteral("Autos"), iconos::coche, QStringLiteral("#1F7A8C")},
        {QStringLiteral("hogar"), QStringLiteral("Hogar"), iconos::casa, QStringLiteral("#8D6E63")},
        {QStringLiteral("comunidades"), QStringLiteral("Comunidades"), iconos::edificio,
         QStringLiteral("#5C6BC0")},
        {QStringLiteral("comercio"), QStringLiteral("Comercio"), iconos::tienda, QStringLiteral("#00897B")},
        {QStringLiteral("vida"), QStringLiteral("Vida"), iconos::corazon, QStringLiteral("#AD1457")},
        {QStringLiteral("salud"), QStringLiteral("Salud"), iconos::hospital, QStringLiteral("#2E7D32")},
        {QStringLiteral("otros"), QStringLiteral("Otros ramos"), iconos::escudo, QStringLiteral("#6D4C41")},
    };
    return grupos;
}

// Lower case comes first, so the switch needs just the small accented letters: "Camión" gives
// "camion". Words searched for in the result must be written in lower case without these accents,
// or they would not match.
QString normalizar(const QString& texto) {
    QString t = texto.toLower();
    for (QChar& c : t) {
        switch (c.unicode()) {
        case u'á':
        case u'à':
            c = u'a';
            break;
        case u'é':
        case u'è':
            c = u'e';
            break;
        case u'í':
            c = u'i';
            break;
        case u'ó':
        case u'ò':
            c = u'o';
            break;
        case u'ú':
        case u'ü':
            c = u'u';
            break;
        case u'ç':
            c = u'c';
            break;
        default:
            break;
        }
    }
    return t;
}

namespace {

bool contieneAlguna(const QString& t, std::initializer_list<const char*> palabras) {
    for (const char* p : palabras)
        if (t.contains(QLatin1String(p))) return true;
    return false;
}

QString clasificar(const QString& nombre) {
    const QString t = normalizar(nombre);
    if (t.isEmpty()) return QStringLiteral("otros");
    // Words are matched anywhere in the name and the first test that hits wins, so the order of
    // the tests is part of the rule: "Vida y Salud" goes to vida.
    if (contieneAlguna(t, {"auto", "moto", "camion", "furgoneta", "coche", "vehicul", "turismo", "ciclomotor",
                           "tractor", "flota", "remolque", "caravana"}))
        return QStringLiteral("autos");
    if (contieneAlguna(t, {"hogar", "vivienda"})) return QStringLiteral("hogar");
    if (t.contains(QLatin1String("comunidad"))) return QStringLiteral("comunidades");
    if (contieneAlguna(t, {"comercio", "empresa", "pyme", "negocio", "local"}))
        return QStringLiteral("comercio");
    if (t.contains(QLatin1String("vida"))) return QStringLiteral("vida");
    if (contieneAlguna(t, {"salud", "medic", "dental"})) return QStringLiteral("salud");
    return QStringLiteral("otros");
}

// The policy tabs classify every policy at each redraw; branch names are few, so the answers are
// remembered by name (bounded, in case of many distinct free texts).
QHash<QString, QString>& memoriaNombres() {
    static QHash<QString, QString> m;
    return m;
}

// The overrides only change with the settings record: they are read again when the store or the
// record (an immutable value, compared by identity) is another one.
const QHash<QString, QString>& overrides() {
    // A QPointer turns null when its store is destroyed, so a new store at the same address is
    // still seen as another one.
    static QPointer<const Almacen> almacen;
    static RegistroPtr config;
    static bool leido = false;
    static QHash<QString, QString> res;
    const Almacen& a = Almacen::yo();
    const RegistroPtr actual = a.porId(QStringLiteral("config-general"));
    if (!leido || almacen.data() != &a || actual != config) {
        res = a.ramosGrupo();
        almacen = &a;
        config = actual;
        leido = true;
    }
    return res;
}

} // namespace

QString grupoPorNombre(const QString& nombre) {
    auto& m = memoriaNombres();
    const auto it = m.constFind(nombre);
    if (it != m.cend()) return *it;
    // Emptying the whole table costs nothing but time, since clasificar depends on the name alone.
    if (m.size() > 4096) m.clear();
    const QString g = clasificar(nombre);
    m.insert(nombre, g);
    return g;
}

namespace {

// The group an override names, when it names one of the table.
std::optional<QString> grupoElegido(const QHash<QString, QString>& elegidos, const QString& ramo) {
    // The override is looked up by the exact branch text, without normalizar. One that names an
    // unknown group is passed over, and the callers then classify by name.
    const auto it = elegidos.constFind(ramo);
    if (it != elegidos.cend())
        for (const GrupoRamo& g : gruposRamo())
            if (g.id == *it) return g.id;
    return std::nullopt;
}

} // namespace

QString grupoDe(const QString& ramo) {
    if (auto g = grupoElegido(overrides(), ramo)) return *g;
    return grupoPorNombre(ramo);
}

QHash<QString, QString> gruposElegidos() {
    // Returned by value, so the caller holds a snapshot that later settings changes do not alter
    // and can pass it to grupoSegun.
    return overrides();
}

QString grupoSegun(const QHash<QString, QString>& elegidos, const QString& ramo) {
    if (auto g = grupoElegido(elegidos, ramo)) return *g;
    // Calls clasificar directly, not grupoPorNombre, so the result rests on the arguments alone
    // and the shared name cache stays untouched.
    return clasificar(ramo);
}

const GrupoRamo& grupoPorId(const QString& id) {
    for (const GrupoRamo& g : gruposRamo())
        if (g.id == id) return g;
    return gruposRamo().last();
}

QString grupoPoliza(const Registro& poliza) {
    return grupoDe(poliza.s("ramo"));
}

bool esAuto(const Registro& poliza) {
    return grupoPoliza(poliza) == QLatin1String("autos");
}

IconoMaterial iconoRamo(const QString& ramo) {
    // Searched from top to bottom, first match wins: "Accidentes de moto" gets iconos::moto
    // because "moto" stands before "accidente". Overrides play no part here, so a branch moved to
    // another group keeps its icon.
    static const struct {
        const char* clave;
        IconoMaterial icono;
    } tabla[] = {
        {"moto", iconos::moto},          {"camion", iconos::camion},   {"furgo", iconos::camion},
        {"auto", iconos::coche},         {"coche", iconos::coche},     {"hogar", iconos::casa},
        {"comunidad", iconos::edificio}, {"comercio", iconos::tienda}, {"empresa", iconos::oficina},
        {"pyme", iconos::oficina},       {"vida", iconos::corazon},    {"salud", iconos::hospital},
        {"accidente", iconos::herido},   {"decesos", iconos::loto},    {"responsabilidad", iconos::mazo},
        {"mascota", iconos::huella},     {"viaje", iconos::avion},
    };
    const QString t = normalizar(ramo);
    for (const auto& e : tabla)
        if (t.contains(QLatin1String(e.clave))) return e.icono;
    return iconos::escudo;
}
