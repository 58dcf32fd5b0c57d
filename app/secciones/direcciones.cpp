/*
 * Lists, filters and searches the contacts through one shared cache, and lays out a contact's card
 * and editor fields. The cache holds a sort key and a lower-cased search text for each live
 * contact; `contactosListados` asks it for the sorted entries and then only filters them. A first
 * reading may be started ahead on another thread, and the next listing takes its result, then
 * looks at what changed in the store meanwhile. `claveOrden` decides both the order and, through
 * `claveEnLetra`, the index letter.
 */
#include "secciones/direcciones.h"

#include "datos/almacen.h"
#include "datos/seguidor_almacen.h"

#include <QHash>
#include <QPointer>
#include <algorithm>
#include <future>
#include <vector>

namespace {

// Dropping the empty parts first keeps a separator from standing at either end or twice in a row.
QString unir(const QStringList& partes, const QString& sep) {
    QStringList llenas;
    for (const QString& p : partes)
        if (!p.isEmpty()) llenas << p;
    return llenas.join(sep);
}

// What the list needs of an entry, computed once per version of the record: the records are
// immutable, so the pointer (kept alive here) names one version. The order is made again only
// when an entry changed.
struct Lectura {
    QString clave;
    QString texto; // every value lower-cased, each followed by kSeparador
};
const QChar kSeparador(0x1F); // a control character no search field can hold

// Ending every value with the separator keeps neighbours apart: values "ana" and "gil" do not
// match a search for "anag".
Lectura leer(const Registro& r) {
    Lectura l{claveOrden(r), {}};
    for (const auto& kv : r.datos) {
        l.texto += textoDe(kv.value()).toLower();
        l.texto += kSeparador;
    }
    return l;
}

// Keeps the readings and their order between calls. The background task works on its own copies
// and hands its result over through the future, so the members are touched only by the callers'
// thread and need no lock.
class CacheContactos {
public:
    using Lecturas = QHash<const Registro*, std::pair<RegistroPtr, Lectura>>;
    using Ordenados = std::vector<std::pair<RegistroPtr, const Lectura*>>;
    // `ordenados` points into `lecturas`, so the two must travel together and be moved, not
    // copied: moving a QHash leaves its entries where they are, while a copy that detaches would
    // have them elsewhere.
    struct Hechos {
        Lecturas lecturas;
        Ordenados ordenados;
    };

    ~CacheContactos() {
        if (m_preparacion.valid()) m_preparacion.wait();
    }

    // The live entries by key, each with its reading.
    const Ordenados& ordenados() {
        const Almacen& a = Almacen::yo();
        if (m_preparacion.valid()) {
            // `get` waits for the task if it is still running and leaves the future invalid, so a
            // result is taken once.
            Hechos h = m_preparacion.get();
            const ListaRegistros vistos = std::exchange(m_vistos, ListaRegistros());
            // The QPointer turns null when its store is destroyed, so a result read from a store
            // that is gone or was replaced is dropped, even if the new one has the same address.
            if (m_almacen.data() == &a) {
                m_lecturas = std::move(h.lecturas);
                m_ordenados = std::move(h.ordenados);
                m_hecho = true;
                // The changes since the snapshot are looked at below, as after any earlier call.
                m_seguidor.desde(a, vistos, m_generacion);
            }
        }
        std::vector<SeguidorAlmacen::Cambio> cambios;
        // `seguir` stands first so that it runs even when nothing has been read yet. If it returns
        // false, or there is no earlier reading, everything below is made again.
        if (m_seguidor.seguir(a, cambios) && m_hecho) {
            const QString contacto = QStringLiteral("contacto");
            bool alguno = false;
            // Both the record now at the position and the one before it are checked, so an entry
            // that stopped being a contact also counts. Changes to other types leave the list as
            // it is.
            for (const SeguidorAlmacen::Cambio& c : cambios)
                alguno = alguno || a.registros()[c.pos]->tipo == contacto ||
                         (c.antes && c.antes->tipo == contacto);
            if (!alguno) return m_ordenados;
        }
        m_hecho = true;
        // The old readings are given away here, and `m_ordenados` still points into them; it must
        // not be read until it is replaced below.
        Hechos h = hacer(a.registros(), std::move(m_lecturas));
        m_lecturas = std::move(h.lecturas);
        m_ordenados = std::move(h.ordenados);
        return m_ordenados;
    }

    // The first reading of every entry, on another thread from a snapshot of the store.
    void prepararEnSegundoPlano() {
        const Almacen& a = Almacen::yo();
        // Nothing to start when a reading is already waiting to be taken or the cached one is up
        // to date.
        if (m_preparacion.valid() || (m_hecho && m_seguidor.alDia(a))) return;
        m_almacen = &a;
        // The list and the generation are taken together, before the task starts, because `desde`
        // later needs both to tell what changed after this moment.
        m_vistos = a.registros();
        m_generacion = a.generacion();
        // The task captures its own copy of the list and not `this`. The explicit launch policy
        // makes it start at once on a thread; a deferred one would run only inside `get`.
        m_preparacion = std::async(std::launch::async, [regs = m_vistos] { return hacer(regs, {}); });
    }
    bool enPreparacion() const { return m_preparacion.valid(); }

private:
    // Reads only the list and its records (and `antes`, the readings of an earlier look, reused
    // for the records that did not change), so it may run on any thread.
    static Hechos hacer(const ListaRegistros& regs, Lecturas antes) {
        Hechos h;
        std::vector<RegistroPtr> lista;
        for (const RegistroPtr& r : regs)
            if (!r->borrado && r->tipo == QLatin1String("contacto")) lista.push_back(r);
        h.lecturas.reserve(qsizetype(lista.size()));
        for (const RegistroPtr& r : lista) {
            // A changed record is a new object with another address, so it is not found and gets
            // read again. Readings of removed contacts are left behind in `antes` and go with it.
            auto it = antes.find(r.get());
            if (it != antes.end())
                h.lecturas.insert(r.get(), std::move(*it));
            else
                h.lecturas.insert(r.get(), {r, leer(*r)});
        }
        h.ordenados.reserve(lista.size());
        // Addresses are taken only after the last insertion, since a QHash may move its entries
        // when it grows.
        for (const RegistroPtr& r : lista)
            h.ordenados.emplace_back(r, &h.lecturas.find(r.get())->second);
        std::stable_sort(h.ordenados.begin(), h.ordenados.end(),
                         [](const auto& x, const auto& y) { return x.second->clave < y.second->clave; });
        return h;
    }

    SeguidorAlmacen m_seguidor;
    // Set once `m_lecturas` and `m_ordenados` hold a reading, even an empty one.
    bool m_hecho = false;
    Lecturas m_lecturas;
    Ordenados m_ordenados;
    // Valid from the start of a background reading until `ordenados` takes it; `enPreparacion`
    // reports just that.
    std::future<Hechos> m_preparacion;
    QPointer<const Almacen> m_almacen;
    ListaRegistros m_vistos;
    quint64 m_generacion = 0;
};

CacheContactos& cache() {
    static CacheContactos c;
    return c;
}

} // namespace

QString nombreContacto(const Registro& r) {
    return unir({r.s("apellidos"), r.s("nombre")}, QStringLiteral(", "));
}

QString tituloContacto(const Registro& r) {
    const QString n = nombreContacto(r);
    return n.isEmpty() ? r.s("empresa") : n;
}

QString claveOrden(const Registro& r) {
    QString base = r.s("apellidos");
    if (base.isEmpty()) base = r.s("nombre");
    if (base.isEmpty()) base = r.s("empresa");
    // Upper-casing first means only capital accented vowels need replacing below: "Álvarez"
    // becomes "ALVAREZ" and is found under "A".
    QString k = base.toUpper();
    for (QChar& c : k) {
        switch (c.unicode()) {
        case 0x00C1: // Á
            c = QLatin1Char('A');
            break;
        case 0x00C9: // É
            c = QLatin1Char('E');
            break;
        case 0x00CD: // Í
            c = QLatin1Char('I');
            break;
        case 0x00D3: // Ó
            c = QLatin1Char('O');
            break;
        case 0x00DA: // Ú
        case 0x00DC: // Ü
            c = QLatin1Char('U');
            break;
        default:
            break;
        }
    }
    return k;
}

const QStringList& letrasAbecedario() {
    static const QStringList letras = [] {
        QStringList l;
        for (char c = 'A'; c <= 'Z'; ++c) {
            l << QString(QLatin1Char(c));
            if (c == 'N') l << QStringLiteral("Ñ");
        }
        l << QStringLiteral("#");
        return l;
    }();
    return letras;
}

bool claveEnLetra(const QString& clave, const QString& letra) {
    if (letra != QLatin1String("#")) return clave.startsWith(letra);
    // An entry without surnames, name or company has an empty key and is listed under "#", as is
    // one starting with a digit.
    if (clave.isEmpty()) return true;
    const QChar c = clave.front();
    return !((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QChar(0x00D1));
}

bool coincideBusqueda(const Registro& r, const QString& busqueda) {
    const QString b = busqueda.toLower();
    for (const auto& kv : r.datos)
        if (textoDe(kv.value()).toLower().contains(b)) return true;
    return false;
}

void prepararContactosEnSegundoPlano() {
    cache().prepararEnSegundoPlano();
}

bool contactosEnPreparacion() {
    return cache().enPreparacion();
}

QList<RegistroPtr> contactosListados(const QString& letra, const QString& busqueda) {
    QList<RegistroPtr> res;
    // The reference is into the cache and holds until the next call to `ordenados`; the result
    // takes its own pointers to the records.
    const auto& todos = cache().ordenados();
    if (!busqueda.isEmpty()) {
        const QString b = busqueda.toLower();
        // The joined text would let a search match across two values: only a search holding
        // the separator could, and that one is checked value by value.
        const bool directo = !b.contains(kSeparador);
        for (const auto& [r, l] : todos)
            if (directo ? l->texto.contains(b) : coincideBusqueda(*r, busqueda)) res << r;
        return res;
    }
    res.reserve(qsizetype(todos.size()));
    for (const auto& [r, l] : todos)
        if (letra.isEmpty() || claveEnLetra(l->clave, letra)) res << r;
    return res;
}

QList<LineaFicha> lineasFicha(const Registro& r) {
    auto v = [&r](const char* clave) { return r.s(clave).trimmed(); };
    // The address joins postcode and town on one line inside the outer list, so without a postcode
    // the town stands alone with no leading blank, and without both the whole line disappears.
    const QList<LineaFicha> todas{
        {QStringLiteral("Empresa"), unir({v("empresa"), v("cargo")}, QStringLiteral(" · "))},
        {QStringLiteral("Teléfono"), v("telefono")},
        {QStringLiteral("Móvil"), v("movil")},
        {QStringLiteral("Otro"), v("telefono2")},
        {QStringLiteral("Correo"), v("email")},
        {QStringLiteral("Dirección"),
         unir({v("direccion"), unir({v("cp"), v("poblacion")}, QStringLiteral(" ")), v("provincia")},
              QStringLiteral("\n"))},
        {QStringLiteral("Categoría"), v("categoria")},
        {QStringLiteral("Notas"), v("notas")},
    };
    QList<LineaFicha> res;
    for (const LineaFicha& l : todas)
        if (!l.valor.trimmed().isEmpty()) res << l;
    return res;
}

const QList<Campo>& camposContacto() {
    // The first value of each field is the key under which `lineasFicha`, `nombreContacto` and
    // `claveOrden` read it; renaming one here alone would leave its value out of them.
    static const QList<Campo> campos{
        {QStringLiteral("nombre"), QStringLiteral("Nombre"), TipoCampo::texto, {}, true},
        {QStringLiteral("apellidos"), QStringLiteral("Apellidos"), TipoCampo::texto, {}, false},
        {QStringLiteral("empresa"), QStringLiteral("Empresa"), TipoCampo::texto, {}, false},
        {QStringLiteral("cargo"), QStringLiteral("Cargo"), TipoCampo::texto, {}, false},
        {QStringLiteral("telefono"), QStringLiteral("Teléfono"), TipoCampo::texto, {}, false},
        {QStringLiteral("movil"), QStringLiteral("Móvil"), TipoCampo::texto, {}, false},
        {QStringLiteral("telefono2"), QStringLiteral("Otro teléfono / fax"), TipoCampo::texto, {}, false},
        {QStringLiteral("email"), QStringLiteral("Correo electrónico"), TipoCampo::texto, {}, false},
        {QStringLiteral("direccion"), QStringLiteral("Dirección"), TipoCampo::texto, {}, false},
        {QStringLiteral("cp"), QStringLiteral("Código postal"), TipoCampo::texto, {}, false},
        {QStringLiteral("poblacion"), QStringLiteral("Población"), TipoCampo::texto, {}, false},
        {QStringLiteral("provincia"), QStringLiteral("Provincia"), TipoCampo::texto, {}, false},
        {QStringLiteral("categoria"),
         QStringLiteral("Categoría (familia, cliente, proveedor…)"),
         TipoCampo::texto,
         {},
         false},
        {QStringLiteral("notas"), QStringLiteral("Notas"), TipoCampo::multilinea, {}, false},
    };
    return campos;
}
