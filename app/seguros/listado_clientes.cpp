/*
 * Puts the live clients in order, answers searches over them and makes the texts of the list. One
 * static object keeps the sorted clients, their keys and each one's position. Every listing passes
 * through `orden()`, which takes a sort prepared in the background if there is one, asks the
 * follower what changed in the store and sorts again only when that is needed. Row texts are not
 * kept: they are read from the records and the store on each call. The kept order has no lock, so
 * the functions that use it must be called from one thread.
 */
#include "seguros/listado_clientes.h"

#include "base/formatos.h"
#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "datos/seguidor_almacen.h"
#include "seguros/clientes.h"

#include <QHash>
#include <QPointer>
#include <algorithm>
#include <future>
#include <vector>

namespace {

// Every live client by sort key.
struct Clasificados {
    // Index i here and in `claves` is the same client; the two must be filled together.
    std::vector<RegistroPtr> clientes; // sorted
    std::vector<QString> claves;       // their keys, same order
    // Index into both vectors by the record's address: a record matches only if it is the very
    // object that was sorted, not another one with the same id.
    QHash<const Registro*, int> puesto;
};

// Reads only the list and its records, so it may run on any thread.
Clasificados clasificar(const ListaRegistros& regs) {
    std::vector<RegistroPtr> todos;
    for (const RegistroPtr& r : regs)
        if (!r->borrado && r->tipo == QLatin1String("cliente")) todos.push_back(r);
    std::vector<std::pair<QString, int>> claves;
    claves.reserve(todos.size());
    for (size_t i = 0; i < todos.size(); ++i)
        claves.emplace_back(claveOrdenCliente(*todos[i]), int(i));
    // QString's operator< compares UTF-16 code units: "Ñ" (U+00D1) after "Z".
    std::stable_sort(claves.begin(), claves.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    Clasificados c;
    c.clientes.reserve(claves.size());
    c.claves.reserve(claves.size());
    c.puesto.reserve(qsizetype(claves.size()));
    // With keys "Z", "A" in store order, the sorted pairs are ("A", 1), ("Z", 0). "A" gets
    // position 0 because `clientes` is still empty when its size is read: the insert has to come
    // before the push_back.
    for (auto& [clave, i] : claves) {
        c.puesto.insert(todos[size_t(i)].get(), int(c.clientes.size()));
        c.clientes.push_back(todos[size_t(i)]);
        c.claves.push_back(std::move(clave));
    }
    return c;
}

// The order, remade after a change of the clients; its first making may be started on another
// thread from a snapshot of the store's list.
struct Orden : Clasificados {
    SeguidorAlmacen seguidor;
    // False until a first sort is stored; until then, having no changes to report does not mean
    // the order can be used.
    bool hecho = false;
    // Valid from the launch until `orden()` takes the result, which makes it the mark of a
    // preparation under way.
    std::future<Clasificados> preparacion;
    // The store the snapshot came from; it becomes null by itself if that store is destroyed.
    QPointer<const Almacen> almacenPreparado;
    ListaRegistros vistosPreparados;
    quint64 generacionPreparada = 0;
    // A sort still running is waited for, so the worker does not outlive this object.
    ~Orden() {
        if (preparacion.valid()) preparacion.wait();
    }
};

Orden& ordenGuardado() {
    static Orden o;
    return o;
}

const Orden& orden() {
    Orden& o = ordenGuardado();
    const Almacen& a = Almacen::yo();
    // `get()` blocks until the worker ends and leaves the future invalid, so a result is taken
    // once.
    if (o.preparacion.valid()) {
        Clasificados c = o.preparacion.get();
        // Emptied here so that the old snapshot is not held after this call.
        const ListaRegistros vistos = std::exchange(o.vistosPreparados, ListaRegistros());
        // A sort made from another store is dropped, and the steps below decide as if it had not
        // been made.
        if (o.almacenPreparado.data() == &a) {
            // Assigns just the sorted part; the follower and the preparation's fields stay as they
            // are.
            static_cast<Clasificados&>(o) = std::move(c);
            o.hecho = true;
            // The changes since the snapshot are looked at below, as after any earlier call.
            o.seguidor.desde(a, vistos, o.generacionPreparada);
        }
    }
    std::vector<SeguidorAlmacen::Cambio> cambios;
    const bool seguido = o.seguidor.seguir(a, cambios);
    if (o.hecho && seguido) {
        // Changes of policies, appointments and the rest leave the order as it was.
        const ListaRegistros& registros = a.registros();
        const auto deCliente = [](const RegistroPtr& r) { return r && r->tipo == QLatin1String("cliente"); };
        // Both sides count: `antes` is the record before the change, which may be null, and
        // `registros[c.pos]` the one there now. A record that stops being a client is seen by the
        // first, a new client by the second.
        const bool tocaClientes = std::any_of(cambios.cbegin(), cambios.cend(), [&](const auto& c) {
            return deCliente(c.antes) || deCliente(registros[c.pos]);
        });
        if (!tocaClientes) return o;
    }
    // Reached on first use, when the follower could not follow the changes, or when a client was
    // touched. Nothing is patched in place: the whole order is made again.
    static_cast<Clasificados&>(o) = clasificar(a.registros());
    o.hecho = true;
    return o;
}

bool anulada(const Registro& p) {
    return p.s("estado") == QLatin1String("Anulada");
}

} // namespace

const QStringList& letrasIndice() {
    static const QStringList l = [] {
        QStringList r;
        for (char c = 'A'; c <= 'N'; ++c)
            r << QString(QLatin1Char(c));
        r << QStringLiteral("Ñ");
        for (char c = 'O'; c <= 'Z'; ++c)
            r << QString(QLatin1Char(c));
        return r;
    }();
    return l;
}

void prepararListadoEnSegundoPlano() {
    Orden& o = ordenGuardado();
    const Almacen& a = Almacen::yo();
    // Nothing to start while a result waits to be taken or the kept order is up to date.
    if (o.preparacion.valid() || (o.hecho && o.seguidor.alDia(a))) return;
    o.almacenPreparado = &a;
    o.vistosPreparados = a.registros();
    o.generacionPreparada = a.generacion();
    // The worker gets its own copy of the list and touches neither `o` nor the store. Without
    // `launch::async` the sort could be put off until `get()`, on the caller's thread.
    o.preparacion = std::async(std::launch::async, [regs = o.vistosPreparados] { return clasificar(regs); });
}

bool listadoEnPreparacion() {
    return ordenGuardado().preparacion.valid();
}

int clientesVivos() {
    return int(orden().clientes.size());
}

QList<RegistroPtr> clientesListados(const QString& busqueda, const QString& letra) {
    const Orden& o = orden();
    QList<RegistroPtr> res;
    if (busqueda.isEmpty()) {
        for (size_t i = 0; i < o.clientes.size(); ++i)
            if (letra.isEmpty() || o.claves[i].startsWith(letra)) res.append(o.clientes[i]);
        return res;
    }
    const QList<RegistroPtr> hallados = buscarClientes(busqueda);
    std::vector<int> puestos;
    puestos.reserve(size_t(hallados.size()));
    for (const RegistroPtr& c : hallados) {
        // A found record without a position in the kept order is left out.
        const auto it = o.puesto.constFind(c.get());
        if (it != o.puesto.cend()) puestos.push_back(it.value());
    }
    // Positions 7, 2, 5 become 2, 5, 7, which is key order without comparing any key.
    std::sort(puestos.begin(), puestos.end());
    res.reserve(qsizetype(puestos.size()));
    for (int p : puestos)
        res.append(o.clientes[size_t(p)]);
    return res;
}

QString tituloListado(int n) {
    return QStringLiteral("Clientes (%1)").arg(fCuenta(n));
}

QString textoListaVacia(const QString& busqueda) {
    if (!busqueda.isEmpty())
        return QStringLiteral("No hay ningún cliente con «") + busqueda + QStringLiteral("».");
    return QStringLiteral("Todavía no hay clientes. Pulsa el botón de arriba para dar de alta el primero.");
}

RegistroPtr polizaEncontrada(const Registro& cliente, const QString& busqueda) {
    if (busqueda.isEmpty()) return {};
    // All the client's own values, joined by blanks, are tried first: if they match, no policy
    // needs naming.
    QStringList propios;
    for (const auto& kv : cliente.datos)
        propios << textoDe(kv.value());
    if (coincide(propios.join(QLatin1Char(' ')), busqueda)) return {};
    const QString compactoBusqueda = compacto(busqueda);
    for (const RegistroPtr& p : Almacen::yo().polizasDe(cliente.id)) {
        const QString t = textoPoliza(*p);
        if (coincide(t, busqueda) || compacto(t).contains(compactoBusqueda)) return p;
    }
    return {};
}

FilaCliente filaCliente(const Registro& cliente, const QString& busqueda) {
    FilaCliente f;
    const QString clave = claveOrdenCliente(cliente);
    if (!clave.isEmpty()) f.margen = clave.left(1);
    f.nombre = nombreCliente(cliente);
    f.dni = cliente.s("dni");
    QStringList contacto;
    const QString movil = cliente.s("movil");
    const QString telefono = movil.isEmpty() ? cliente.s("telefono") : movil;
    if (!telefono.isEmpty()) contacto << telefono;
    const QString poblacion = cliente.s("poblacion");
    if (!poblacion.isEmpty()) contacto << poblacion;
    f.contacto = contacto.join(QStringLiteral("  ·  "));
    if (const RegistroPtr p = polizaEncontrada(cliente, busqueda)) {
        const QString matricula = p->s("matricula");
        f.via = QStringLiteral("   ⟶ ") + p->s("ramo") + QLatin1Char(' ') +
                (matricula.isEmpty() ? p->s("numero") : matricula);
    }
    for (const RegistroPtr& p : Almacen::yo().polizasDe(cliente.id)) {
        if (anulada(*p)) continue;
        ++f.activas;
        if (!esAuto(*p)) continue;
        f.auto_ = true;
        const QString m = p->s("matricula");
        // Blank plates are judged trimmed, but the plate is added as stored.
        if (!m.trimmed().isEmpty()) f.matriculas << m;
    }
    return f;
}

QString FilaCliente::leido() const {
    QStringList partes{nombre};
    if (!dni.isEmpty()) partes << dni;
    // The separator must stay the same as the one `filaCliente` joins with.
    if (!contacto.isEmpty()) partes << contacto.split(QStringLiteral("  ·  "));
    partes << QString::number(activas) +
                  (activas == 1 ? QStringLiteral(" seguro") : QStringLiteral(" seguros"));
    QString r = partes.join(QStringLiteral(", "));
    // The arrow is drawn, not read.
    if (!via.isEmpty()) r += QStringLiteral("; por ") + via.section(QStringLiteral("⟶ "), 1);
    return r;
}

QString preguntaBorrarCliente(const Registro& cliente, int polizas) {
    QString t = QStringLiteral("¿Eliminar a ") + nombreCliente(cliente) + QLatin1Char('?');
    if (polizas >= 1)
        t += QStringLiteral("\nTiene %1 seguros, que también se eliminarán.").arg(fCuenta(polizas));
    t += QStringLiteral("\nLa carpeta de documentos NO se borra.");
    return t;
}

json::object datosNuevoCliente(const QDate& hoy) {
    return json::object{{"tipoCliente", "Particular"}, {"alta", aJ(fIso(hoy))}};
}

json::object valoresClienteAGuardar(const json::object& respuesta) {
    json::object res = respuesta;
    // Points into `res`, so its text is copied out before "dni" is assigned below. "12 345k" ends
    // as "12345K".
    const json::value* dni = res.if_contains("dni");
    QString t = dni ? textoDe(*dni).toUpper() : QString();
    t.removeIf([](QChar c) { return c.isSpace(); });
    res["dni"] = aJ(t);
    return res;
}
