/*
 * Checks the policy list: its filters, drop-down choices, counts and texts. At the centre is the
 * index behind indicePolizas(), which keeps results between calls: tests change the store through
 * Almacen::yo(), ask the index again and compare with an answer worked out from scratch, by the
 * referencia functions or by helpers here that walk the store. Where reuse matters, isSharedWith
 * tells a kept list from an equal one made again. init() gives each test and data row a new
 * EntornoPrueba; the data functions run before it, so changes of the store are held as functions
 * and run later.
 */
#include "agenda_aleatoria.h"
#include "comun/estilo.h"
#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "referencias_polizas.h"
#include "seguros/importes.h"
#include "seguros/textos_polizas.h"

#include <QTest>
#include <functional>
#include <random>

// Today is Friday 7 March 2025 (the test environment's clock).
namespace {

const QDate kHoy(2025, 3, 7);

// Comparing the ids in order checks the sorting as well as which records were found.
QStringList ids(const QList<RegistroPtr>& l) {
    QStringList res;
    for (const RegistroPtr& r : l)
        res << r->id;
    return res;
}

QStringList claves(const Entradas& e) {
    QStringList res;
    for (const auto& [k, t] : e)
        res << k;
    return res;
}

QStringList textos(const Entradas& e) {
    QStringList res;
    for (const auto& [k, t] : e)
        res << t;
    return res;
}

RegistroPtr cliente(const QString& apellidos, const QString& nombre = QStringLiteral("Ana"),
                    json::object mas = {}) {
    mas["nombre"] = aJ(nombre);
    mas["apellidos"] = aJ(apellidos);
    return Almacen::yo().guardar(QStringLiteral("cliente"), mas);
}

// Client and branch come from the arguments, but a state in mas is kept. Without one the policy is
// Vigente, so it passes the state that filtro() sets by default.
RegistroPtr poliza(const RegistroPtr& c, const QString& ramo, json::object mas = {}) {
    mas["clienteId"] = aJ(c->id);
    mas["ramo"] = aJ(ramo);
    if (!mas.contains("estado")) mas["estado"] = "Vigente";
    return Almacen::yo().guardar(QStringLiteral("poliza"), mas);
}

// Settings with these branches and companies only.
void ajustes(const QStringList& ramos, const QStringList& companias) {
    // Branches are stored as plain strings and companies as objects with a nombre, the shapes that
    // ramosLlanos() and companiasLlanas() read back.
    json::array r, c;
    for (const QString& x : ramos)
        r.emplace_back(aJ(x));
    for (const QString& x : companias)
        c.emplace_back(json::object{{"nombre", aJ(x)}});
    Almacen::yo().guardarConfig({{"ramos", r}, {"companias", c}});
}

// ramo takes a branch name, matched exactly, or "g:" and a group key for the whole group, as in
// g:hogar. estado starts at "activas", the value that activos() regards as no filter.
FiltroPolizas filtro(const QString& grupo, const QString& texto = {}, const QString& compania = {},
                     const QString& ramo = {}, const QString& estado = QStringLiteral("activas")) {
    FiltroPolizas f;
    f.grupo = grupo;
    f.texto = texto;
    f.compania = compania;
    f.ramo = ramo;
    f.estado = estado;
    return f;
}

// The drop-down choices worked out plainly: the settings' names, then those of every live policy in
// store order, without repeats or empty names; companies sorted by their folded forms.
// The summary's counts, walking the store: live policies not cancelled whose client record is held.
IndicePolizas::EnVigor enVigorLlano() {
    IndicePolizas::EnVigor res;
    for (const RegistroPtr& p : Almacen::yo().lista(QStringLiteral("poliza"))) {
        // porId gives null when the client is not held, whether deleted or not yet arrived; its
        // policies stay stored but do not count.
        if (p->s("estado") == QLatin1String("Anulada") || !Almacen::yo().porId(p->s("clienteId"))) continue;
        ++res.total;
        ++res.porGrupo[grupoPoliza(*p)];
        res.primas += importeSumable(p->s("prima"));
    }
    return res;
}

void compararEnVigor() {
    const IndicePolizas::EnVigor x = indicePolizas().enVigor(), y = enVigorLlano();
    QCOMPARE(x.total, y.total);
    QCOMPARE(x.porGrupo, y.porGrupo);
    // Sums of doubles may differ in the last bits if added in another order. qFuzzyCompare works
    // relative to the values and is of no use against zero, so 1 is added to both sides.
    QVERIFY(qFuzzyCompare(1 + x.primas, 1 + y.primas));
}

QStringList sinRepetir(const QStringList& l) {
    QStringList res;
    // The first appearance stays and the comparison is exact: axa and AXA would count as two
    // names.
    for (const QString& t : l)
        if (!t.isEmpty() && !res.contains(t)) res << t;
    return res;
}

QStringList companiasLlanas(const QString& grupo) {
    QStringList l;
    // Companies from the settings enter whatever the group, which limits just the ones taken from
    // policies. That is why Zurich is offered for hogar in companiasElegibles() with no policy
    // there.
    for (const json::value& c : Almacen::yo().companias())
        if (c.is_object())
            if (const json::value* n = c.get_object().if_contains("nombre")) l << textoDe(*n);
    for (const RegistroPtr& p : Almacen::yo().lista(QStringLiteral("poliza")))
        if (grupo.isEmpty() || grupoDe(p->s("ramo")) == grupo) l << p->s("compania");
    l = sinRepetir(l);
    // A stable sort keeps names with equal folded forms in the order gathered, settings first, so
    // the expected list is fully determined and can be compared item by item.
    std::stable_sort(l.begin(), l.end(), [](const QString& x, const QString& y) {
        return QString::compare(normalizar(x), normalizar(y)) < 0;
    });
    return l;
}

QStringList ramosLlanos(const QString& grupo) {
    QStringList l;
    // Here the group limits the settings' branches too, and nothing is sorted: the settings' order
    // comes first, then the store's.
    for (const QString& r : Almacen::yo().ramos())
        if (grupo.isEmpty() || grupoDe(r) == grupo) l << r;
    for (const RegistroPtr& p : Almacen::yo().lista(QStringLiteral("poliza")))
        if (grupo.isEmpty() || grupoDe(p->s("ramo")) == grupo) l << p->s("ramo");
    return sinRepetir(l);
}

using Cambio = std::function<void()>;

} // namespace

// QTest::addColumn and QFETCH pass values through Qt's metatype system, so both types are declared
// to it. The macro specialises a Qt template and must stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(FiltroPolizas)
Q_DECLARE_METATYPE(Cambio)

class TestFiltroPolizas : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    // Runs before each test and each row of a table, so the records and settings of one do not
    // reach the next.
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    // Qt Test calls this after a failed test as well, so the environment is dropped before the
    // next init().
    void cleanup() { m_entorno.reset(); }

    // The kept index answers exactly as the plain filter, for every kind of filter and after every
    // kind of change of the store.
    void comoElFiltroLiteral() {
        llenarAgendaAleatoria(5, 150, 600, 0);
        Almacen& a = Almacen::yo();
        // Several kinds of criterion appear, alone or joined to another: group, text, branch group
        // and state. Company and single branch are added in comprobar() from the names the data
        // holds.
        const QList<FiltroPolizas> filtros = {
            filtro({}),
            filtro(QStringLiteral("autos")),
            filtro(QStringLiteral("hogar"), {}, {}, {}, QStringLiteral("todas")),
            filtro({}, {}, {}, QStringLiteral("g:hogar")),
            filtro({}, QStringLiteral("ana")),
            filtro(QStringLiteral("autos"), QStringLiteral("1234")),
            filtro({}, QStringLiteral("garcia ana"), {}, {}, QStringLiteral("todas")),
            filtro({}, QStringLiteral("12")),
            filtro({}, QStringLiteral("mayor 2")),
            filtro({}, {}, {}, {}, QStringLiteral("Anulada")),
            filtro({}, {}, {}, {}, QStringLiteral("En trámite")),
            filtro(QStringLiteral("otros"), {}, {}, {}, QStringLiteral("Vigente")),
        };
        // A QCOMPARE that fails in this lambda returns from the lambda alone; the test is marked
        // as failed and the steps go on. Both ways in, the index and the free function
        // filtradas(), are held to the same reference.
        auto comprobar = [&](const QString& cuando) {
            for (const FiltroPolizas& f : filtros) {
                const PolizasFiltradas x = indicePolizas().filtrar(f);
                const QList<RegistroPtr> y = referencia::filtradas(f);
                QCOMPARE(ids(x.polizas), ids(y));
                QCOMPARE(ids(filtradas(f)), ids(y));
                QVERIFY2(qFuzzyCompare(1 + x.primas, 1 + referencia::primas(y)), qPrintable(cuando));
            }
            // Companies and branches that the random agenda holds, as filters too.
            const QStringList companias = indicePolizas().companias({});
            const QStringList ramos = indicePolizas().ramos({});
            for (const QString& c : companias.mid(0, 3))
                QCOMPARE(ids(indicePolizas().filtrar(filtro({}, {}, c)).polizas),
                         ids(referencia::filtradas(filtro({}, {}, c))));
            for (const QString& r : ramos.mid(0, 3))
                QCOMPARE(ids(indicePolizas().filtrar(filtro({}, {}, {}, r)).polizas),
                         ids(referencia::filtradas(filtro({}, {}, {}, r))));
        };
        comprobar(QStringLiteral("al empezar"));
        // Without this, two empty lists could agree at each step and the test would prove nothing.
        QVERIFY(!referencia::filtradas(filtro({})).isEmpty());

        // The seed is fixed and mt19937 gives the same numbers on every platform, so the same
        // sequence of draws can be repeated.
        std::mt19937 g(3);
        // Picks by type alone, without looking at borrado, which is why the renewal case below
        // checks it before saving.
        auto uno = [&](const char* tipo) -> RegistroPtr {
            QList<RegistroPtr> todos;
            for (const RegistroPtr& r : a.registros())
                if (r->tipo == QLatin1String(tipo)) todos << r;
            return todos.isEmpty() ? nullptr : todos[int(g() % todos.size())];
        };
        for (int paso = 0; paso < 60; ++paso) {
            switch (g() % 6) {
            case 0: { // a client renamed (sort key and search text of its policies), or deleted
                const RegistroPtr c = uno("cliente");
                json::object d = c->datos;
                // A surname such as "Aaa7 García" moves the client's policies towards the front
                // and also makes them candidates for the "garcia ana" search. One time in three
                // the client is deleted instead.
                d["apellidos"] = aJ(QStringLiteral("Aaa%1 García").arg(paso));
                if (g() % 3 == 0)
                    a.borrar(c->id);
                else
                    a.guardar("cliente", d, c->id);
                break;
            }
            case 1: { // a policy moved, re-plated, re-branched or cancelled
                const RegistroPtr p = uno("poliza");
                json::object d = p->datos;
                d["clienteId"] = aJ(uno("cliente")->id);
                // Half the time the plate is emptied, which sorts before any other in the autos
                // tab; at step 12 the other half gives 012ZZZ, which the search for "12" can find.
                d["matricula"] = aJ(g() % 2 ? QStringLiteral("0%1ZZZ").arg(paso) : QString());
                d["ramo"] = g() % 2 ? "Hogar" : "Automóvil";
                d["estado"] = g() % 2 ? "Anulada" : "Vigente";
                a.guardar("poliza", d, p->id);
                break;
            }
            case 2:
                a.borrar(uno("poliza")->id);
                break;
            case 3: { // a policy whose client arrives later
                // The id is reserved first so that the policy can name a client that does not
                // exist yet; once the client is saved, the index has to join the two.
                const QString id = a.nuevoId();
                a.guardar("poliza", json::object{{"clienteId", aJ(id)}, {"ramo", "Vida"}, {"prima", "12,5"}});
                a.guardar("cliente", json::object{{"nombre", aJ(QStringLiteral("Tardío %1").arg(paso))}}, id);
                break;
            }
            case 4: // the settings move a branch to another group, or change something else
                // Hogar goes back and forth between groups, which alters the tabs with no policy
                // being saved. diasAviso, from 7 to 36, has no part in the filters.
                if (g() % 2)
                    a.guardarConfig(
                        {{"ramosGrupo", json::object{{"Hogar", g() % 2 ? "comercio" : "hogar"}}}});
                else
                    a.guardarConfig({{"diasAviso", int(7 + g() % 30)}});
                break;
            default: // a handled renewal: nothing that the tabs show
                if (const RegistroPtr p = uno("poliza"); p && !p->borrado) {
                    json::object d = p->datos;
                    d["gestionadas"] = json::array{"2025-03-10"};
                    a.guardar("poliza", d, p->id);
                }
            }
            comprobar(QStringLiteral("paso %1").arg(paso));
        }
    }

    // A policy tab redrawn after a change elsewhere gets the list it had, not one made anew; a
    // change of a policy or of a client makes it again.
    void mismaRespuestaTrasOtrosCambios() {
        llenarAgendaAleatoria(8, 40, 200, 10);
        const FiltroPolizas f = filtro({});
        const PolizasFiltradas antes = indicePolizas().filtrar(f);
        Almacen::yo().guardar(QStringLiteral("cita"), {{"titulo", "Visita"}, {"fecha", "2025-03-07"}});
        Almacen::yo().guardarConfig({{"diasAviso", 45}});
        const PolizasFiltradas igual = indicePolizas().filtrar(f);
        // Qt lists share their data when copied, so this holds for the same kept list and not for
        // an equal one built again. antes stays alive meanwhile, so its data cannot be reused for
        // a new list.
        QVERIFY(igual.polizas.isSharedWith(antes.polizas));
        const RegistroPtr c = Almacen::yo().lista(QStringLiteral("cliente")).first();
        json::object d = c->datos;
        // The surname is the sorting key and part of the searched text, so this change has to
        // discard the kept list.
        d["apellidos"] = "Aaaa Primero";
        Almacen::yo().guardar(QStringLiteral("cliente"), d, c->id);
        const PolizasFiltradas otra = indicePolizas().filtrar(f);
        QVERIFY(!otra.polizas.isSharedWith(antes.polizas));
        QCOMPARE(ids(otra.polizas), ids(referencia::filtradas(f)));
    }

    // Typing a query letter by letter (the index then looks only at what the shorter text kept),
    // with a change of the store half way, answers as the plain filter at every step.
    void escribirPocoAPoco() {
        llenarAgendaAleatoria(8, 120, 500, 0);
        for (const QString& consulta : {QStringLiteral("garcia ana"), QStringLiteral("1 2 3"),
                                        QStringLiteral("mayor 2b"), QStringLiteral("12ab")}) {
            for (qsizetype n = 1; n <= consulta.size(); ++n) {
                // Cutting after a blank and trimming repeats the previous query: "garcia " becomes
                // "garcia" again, so the same filter is also asked twice in a row.
                const FiltroPolizas f = filtro({}, consulta.left(n).trimmed());
                // The client takes the whole query as its name, so its policies match from now on
                // even if they were left out at three letters. Narrowing the old result would miss
                // them, so the index must not do it across this change.
                if (n == 4) { // a client renamed so that it now matches
                    const RegistroPtr c = Almacen::yo().lista("cliente").value(7);
                    json::object d = c->datos;
                    d["nombre"] = aJ(consulta);
                    Almacen::yo().guardar("cliente", d, c->id);
                }
                QCOMPARE(ids(indicePolizas().filtrar(f).polizas), ids(referencia::filtradas(f)));
            }
        }
    }

    void ordenDeAutos() {
        const RegistroPtr zoe = cliente(QStringLiteral("Zapata")), ana = cliente(QStringLiteral("Abad"));
        const RegistroPtr b = poliza(ana, QStringLiteral("Automóvil"), {{"matricula", "5678BCD"}});
        const RegistroPtr sin = poliza(zoe, QStringLiteral("Automóvil"));
        const RegistroPtr a = poliza(zoe, QStringLiteral("Moto"), {{"matricula", "1234ABC"}});
        const RegistroPtr h = poliza(zoe, QStringLiteral("Hogar"));
        // Autos go by plate and the empty one sorts first: "", 1234ABC, 5678BCD. Moto belongs to
        // this group and Hogar does not. The client does not lead the order here, or Abad's car
        // would come first.
        QCOMPARE(ids(filtradas(filtro(QStringLiteral("autos")))), (QStringList{sin->id, a->id, b->id}));
        // Elsewhere by client: Abad before Zapata, store order within a client.
        QCOMPARE(ids(filtradas(filtro({}))), (QStringList{b->id, sin->id, a->id, h->id}));
        QCOMPARE(textoFilaPoliza(*sin, *zoe, true, kHoy, 30).titulo, QStringLiteral("(sin matrícula)"));
    }

    void grupoEnteroEnPolizas() {
        const RegistroPtr c = cliente(QStringLiteral("Pérez"));
        const RegistroPtr h1 = poliza(c, QStringLiteral("Hogar"));
        const RegistroPtr h2 = poliza(c, QStringLiteral("Seguro de vivienda"));
        poliza(c, QStringLiteral("Automóvil"));
        const Entradas e = entradasRamo({});
        QVERIFY(e.contains({QStringLiteral("g:hogar"), QStringLiteral("Hogar (todos)")}));
        QCOMPARE(e.first(), (std::pair<QString, QString>{QString(), QStringLiteral("Todos los ramos")}));
        // The first entry, with an empty key, means all branches; the seven groups follow in this
        // fixed order, hence mid(1, 7).
        QCOMPARE(claves(e).mid(1, 7), (QStringList{"g:autos", "g:hogar", "g:comunidades", "g:comercio",
                                                   "g:vida", "g:salud", "g:otros"}));
        QVERIFY(textos(e).contains(QStringLiteral("   Seguro de vivienda")));
        // The group key takes both policies, while the name Hogar on its own takes the policy with
        // exactly that branch.
        QCOMPARE(ids(filtradas(filtro({}, {}, {}, QStringLiteral("g:hogar")))),
                 (QStringList{h1->id, h2->id}));
        QCOMPARE(ids(filtradas(filtro({}, {}, {}, QStringLiteral("Hogar")))), QStringList{h1->id});
    }

    void desplegableDeRamoEnUnGrupo() {
        ajustes({QStringLiteral("Hogar"), QStringLiteral("Automóvil"), QStringLiteral("Moto")},
                {QStringLiteral("Mapfre")});
        const RegistroPtr c = cliente(QStringLiteral("Pérez"));
        poliza(c, QStringLiteral("Hogar"));
        // Hogar is the one branch of its group in settings and policies, so there is nothing to
        // choose and the list is empty rather than a single entry. autos has two and keeps its
        // drop-down.
        QVERIFY(entradasRamo(QStringLiteral("hogar")).isEmpty());
        QVERIFY(!muestraRamo(QStringLiteral("hogar")));
        QVERIFY(muestraRamo(QStringLiteral("autos")));
        QVERIFY(muestraRamo({}));
        // A branch of the group outside the settings brings the drop-down back; lines still hide it.
        poliza(c, QStringLiteral("Vivienda habitual"));
        QCOMPARE(textos(entradasRamo(QStringLiteral("hogar"))),
                 (QStringList{"Todos (hogar)", "Hogar", "Vivienda habitual"}));
        QVERIFY(!muestraRamo(QStringLiteral("hogar")));
        QCOMPARE(textos(entradasRamo(QStringLiteral("autos"))),
                 (QStringList{"Todos (autos)", "Automóvil", "Moto"}));
    }

    // The company and branch choices follow every change that can alter them, and are kept
    // (the very same lists) across the others.
    void listasTrasUnCambio_data() {
        QTest::addColumn<Cambio>("cambio");
        QTest::addColumn<bool>("conservadas");
        // The policy is looked up when the change runs, because at the time the rows are declared
        // the store has not been filled. The two-step changes below count on position 4 giving the
        // same policy each time.
        const auto unaPoliza = [] { return Almacen::yo().lista(QStringLiteral("poliza")).at(4); };
        // Captures by value: the rows outlive this function, so a reference to its locals would
        // dangle when the change runs.
        const auto cambiarPoliza = [unaPoliza](const char* clave, const char* valor) {
            const RegistroPtr p = unaPoliza();
            json::object d = p->datos;
            d[clave] = valor;
            Almacen::yo().guardar(QStringLiteral("poliza"), d, p->id);
        };
        QTest::newRow("cita") << Cambio([] {
            Almacen::yo().guardar(QStringLiteral("cita"), {{"titulo", "Visita"}, {"fecha", "2025-03-07"}});
        }) << true;
        QTest::newRow("cliente") << Cambio([] { cliente(QStringLiteral("Nuevo")); }) << true;
        // A cancelled policy still offers its company and branch, so the lists stay.
        QTest::newRow("estado de un seguro") << Cambio([=] { cambiarPoliza("estado", "Anulada"); }) << true;
        QTest::newRow("compañía de un seguro")
            << Cambio([=] { cambiarPoliza("compania", "Aseguradora Nueva"); }) << false;
        QTest::newRow("ramo de un seguro")
            << Cambio([=] { cambiarPoliza("ramo", "Embarcaciones"); }) << false;
        QTest::newRow("seguro borrado") << Cambio([=] { Almacen::yo().borrar(unaPoliza()->id); }) << false;
        // A name held by one policy only, seen in the lists, then gone with that policy's change.
        QTest::newRow("compañía que se queda sin seguros") << Cambio([=] {
            // The lists are read between the two saves so that the index has taken in the name
            // with its single policy; afterwards it must drop it rather than keep a name no policy
            // has.
            cambiarPoliza("compania", "Zeta Única");
            QVERIFY(indicePolizas().companias({}).contains(QStringLiteral("Zeta Única")));
            cambiarPoliza("compania", "Aseguradora Nueva");
        }) << false;
        QTest::newRow("ramo que se queda sin seguros") << Cambio([=] {
            cambiarPoliza("ramo", "Zeta Única");
            QVERIFY(indicePolizas().ramos({}).contains(QStringLiteral("Zeta Única")));
            Almacen::yo().borrar(unaPoliza()->id);
        }) << false;
        QTest::newRow("seguro nuevo") << Cambio([] {
            poliza(cliente(QStringLiteral("Otro")), QStringLiteral("Decesos"), {{"compania", "Ocaso"}});
        }) << false;
        QTest::newRow("ajustes") << Cambio([] {
            ajustes({QStringLiteral("Hogar"), QStringLiteral("Caza")}, {QStringLiteral("Mutua")});
        }) << false;
        // No policy is saved here, but Hogar's policies now feed the lists of comercio instead of
        // those of hogar.
        QTest::newRow("ramo llevado a otro grupo") << Cambio([] {
            Almacen::yo().guardarConfig({{"ramosGrupo", json::object{{"Hogar", "comercio"}}}});
        }) << false;
    }
    void listasTrasUnCambio() {
        QFETCH(Cambio, cambio);
        QFETCH(bool, conservadas);
        llenarAgendaAleatoria(12, 40, 200, 10);
        const QStringList grupos = {QString(), QStringLiteral("hogar"), QStringLiteral("comercio"),
                                    QStringLiteral("otros")};
        QList<QStringList> antes;
        for (const QString& g : grupos) {
            // Two lists per group, companies at 2k and branches at 2k + 1. Keeping them here holds
            // their data alive, without which isSharedWith below would prove nothing.
            antes << indicePolizas().companias(g) << indicePolizas().ramos(g);
            QCOMPARE(antes[antes.size() - 2], companiasLlanas(g));
            QCOMPARE(antes.last(), ramosLlanos(g));
        }
        cambio();
        bool todasIguales = true;
        // The contents are checked for each group in every row. Sharing is gathered into one flag,
        // so a row marked false needs at least one list made again, not all of them.
        for (int k = 0; k < grupos.size(); ++k) {
            const QStringList companias = indicePolizas().companias(grupos[k]);
            const QStringList ramos = indicePolizas().ramos(grupos[k]);
            QCOMPARE(companias, companiasLlanas(grupos[k]));
            QCOMPARE(ramos, ramosLlanos(grupos[k]));
            // Kept: the lists handed out before, not lists made again.
            todasIguales =
                todasIguales && companias.isSharedWith(antes[2 * k]) && ramos.isSharedWith(antes[2 * k + 1]);
        }
        QCOMPARE(todasIguales, conservadas);
    }

    // Built on another thread from a snapshot, then taken by the first filter after the store
    // changed in between: the same answers as the plain filter.
    void preparadoEnOtroHilo_data() {
        QTest::addColumn<Cambio>("cambio");
        const auto una = [](const char* tipo, int n) {
            const QList<RegistroPtr> l = Almacen::yo().lista(QString::fromLatin1(tipo));
            return l[n % l.size()];
        };
        QTest::newRow("nada") << Cambio([] {});
        QTest::newRow("cliente renombrado") << Cambio([=] {
            const RegistroPtr c = una("cliente", 3);
            json::object d = c->datos;
            d["apellidos"] = "Aaaa García";
            Almacen::yo().guardar(QStringLiteral("cliente"), d, c->id);
        });
        QTest::newRow("cliente borrado") << Cambio([=] { Almacen::yo().borrar(una("cliente", 5)->id); });
        QTest::newRow("seguro a otro cliente, otra compañía") << Cambio([=] {
            const RegistroPtr p = una("poliza", 8);
            json::object d = p->datos;
            d["clienteId"] = aJ(una("cliente", 9)->id);
            d["compania"] = "Mutua Nueva";
            d["ramo"] = "Automóvil";
            Almacen::yo().guardar(QStringLiteral("poliza"), d, p->id);
        });
        QTest::newRow("seguro borrado") << Cambio([=] { Almacen::yo().borrar(una("poliza", 2)->id); });
        QTest::newRow("seguro cuyo cliente llega luego") << Cambio([] {
            const QString id = Almacen::yo().nuevoId();
            Almacen::yo().guardar(QStringLiteral("poliza"),
                                  json::object{{"clienteId", aJ(id)}, {"ramo", "Vida"}});
            Almacen::yo().guardar(QStringLiteral("cliente"), json::object{{"nombre", "Tardío"}}, id);
        });
        QTest::newRow("ramo llevado a otro grupo") << Cambio([] {
            Almacen::yo().guardarConfig({{"ramosGrupo", json::object{{"Hogar", "comercio"}}}});
        });
    }
    void preparadoEnOtroHilo() {
        QFETCH(Cambio, cambio);
        llenarAgendaAleatoria(17, 80, 300, 0);
        // The other thread groups the branches by the settings as they are when it starts.
        Almacen::yo().guardarConfig({{"ramosGrupo", json::object{{"Vida", "comercio"}}}});
        // From here the index is being built from a snapshot that knows nothing of the change to
        // come. The build may finish before or after cambio(), and the answers must be the same
        // either way.
        indicePolizas().prepararEnSegundoPlano();
        QVERIFY(indicePolizas().enPreparacion());
        cambio();
        compararEnVigor();
        const QList<FiltroPolizas> filtros = {
            filtro({}),
            filtro(QStringLiteral("autos")),
            filtro(QStringLiteral("comercio"), {}, {}, {}, QStringLiteral("todas")),
            filtro({}, QStringLiteral("garcia")),
            filtro({}, QStringLiteral("ana"), {}, QStringLiteral("g:hogar")),
            filtro({}, {}, QStringLiteral("Mutua Nueva")),
        };
        for (const FiltroPolizas& f : filtros) {
            const PolizasFiltradas x = indicePolizas().filtrar(f);
            const QList<RegistroPtr> y = referencia::filtradas(f);
            QCOMPARE(ids(x.polizas), ids(y));
            QVERIFY(qFuzzyCompare(1 + x.primas, 1 + referencia::primas(y)));
        }
        // A preparation still pending after the filters would mean that they had not used it.
        QVERIFY(!indicePolizas().enPreparacion());
        for (const QString& g : {QString(), QStringLiteral("autos"), QStringLiteral("comercio")}) {
            QCOMPARE(indicePolizas().companias(g), companiasLlanas(g));
            QCOMPARE(indicePolizas().ramos(g), ramosLlanos(g));
        }
        // The counts kept from one look to the next follow what changes them, and only that.
        const RegistroPtr p = Almacen::yo().lista(QStringLiteral("poliza")).first();
        json::object d = p->datos;
        d["prima"] = "1234,5";
        d["ramo"] = "Vida";
        Almacen::yo().guardar(QStringLiteral("poliza"), d, p->id);
        compararEnVigor();
        // d still carries the new premium and branch, so this save alters just the state: whatever
        // the policy added to the total, its group and the sum has to be taken off again.
        d["estado"] = "Anulada";
        Almacen::yo().guardar(QStringLiteral("poliza"), d, p->id);
        compararEnVigor();
        // Deletes a client, not a policy: all policies of that client leave the count without
        // being saved themselves.
        Almacen::yo().borrar(Almacen::yo().lista(QStringLiteral("poliza"))[1]->s("clienteId"));
        compararEnVigor();
        Almacen::yo().guardar(QStringLiteral("cita"), json::object{{"titulo", "Otra"}});
        compararEnVigor();
    }

    void companiasElegibles() {
        ajustes({QStringLiteral("Hogar")},
                {QStringLiteral("Zurich"), QStringLiteral("Allianz"), QStringLiteral("Ébora")});
        const RegistroPtr c = cliente(QStringLiteral("Pérez"));
        poliza(c, QStringLiteral("Hogar"), {{"compania", "Seguros Locales SA"}});
        poliza(c, QStringLiteral("Automóvil"), {{"compania", "axa"}});
        poliza(c, QStringLiteral("Hogar"), {{"compania", "Allianz"}});
        poliza(c, QStringLiteral("Hogar"), {{"compania", ""}});
        // Sorted by their normal forms: accents and case do not count; no duplicates, no empty name.
        QCOMPARE(textos(entradasCompania({})), (QStringList{"Todas las compañías", "Allianz", "axa", "Ébora",
                                                            "Seguros Locales SA", "Zurich"}));
        // axa is absent because its one policy is a car; Ébora and Zurich have no policies at all
        // and come from the settings.
        QCOMPARE(textos(entradasCompania(QStringLiteral("hogar"))),
                 (QStringList{"Todas las compañías", "Allianz", "Ébora", "Seguros Locales SA", "Zurich"}));
        QCOMPARE(claves(entradasCompania(QStringLiteral("autos"))).first(), QString());
        QVERIFY(!entradasCompania(QStringLiteral("autos"))
                     .contains({"Seguros Locales SA", "Seguros Locales SA"}));
    }

    void busqueda_data() {
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("encontradas");
        // The two words come from different places: garcia from the client's name and 1234 from
        // the plate.
        QTest::newRow("nombre y trozo de matrícula") << "autos"
                                                     << "garcia 1234" << QStringList{"garcia"};
        QTest::newRow("dos cifras: solo textos que las tienen") << "autos"
                                                                << "12" << QStringList{"garcia"};
        QTest::newRow("compacta desde tres") << "autos"
                                             << "4ab" << QStringList{"garcia"};
        // The policy holds no DNI; it is found through its client's.
        QTest::newRow("dni del cliente") << ""
                                         << "x7654" << QStringList{"lopez"};
        QTest::newRow("teléfono con espacios") << ""
                                               << "600 33 44" << QStringList{"lopez"};
        QTest::newRow("sin acento ni mayúsculas") << ""
                                                  << "LOPEZ" << QStringList{"lopez"};
        QTest::newRow("nada") << ""
                              << "zzz" << QStringList{};
    }
    void busqueda() {
        QFETCH(QString, grupo);
        QFETCH(QString, texto);
        QFETCH(QStringList, encontradas);
        const RegistroPtr garcia = cliente(QStringLiteral("García"));
        const RegistroPtr lopez = cliente(QStringLiteral("López"), QStringLiteral("Luis"),
                                          {{"dni", "X7654321"}, {"telefono", "600 33 44 55"}});
        // The policies are saved while this map is built. Turning the ids found into names lets
        // the table state its results without knowing the ids the store gives.
        const QHash<QString, QString> nombres{
            {poliza(garcia, QStringLiteral("Automóvil"), {{"matricula", "1234ABC"}})->id, "garcia"},
            {poliza(lopez, QStringLiteral("Automóvil"), {{"matricula", "9876 XYZ"}, {"numero", "1-5"}})->id,
             "lopez"},
        };
        QStringList res;
        for (const RegistroPtr& p : filtradas(filtro(grupo, texto)))
            res << nombres.value(p->id);
        QCOMPARE(res, encontradas);
    }

    void textosDeLaPagina_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // The texts are computed as the rows are declared, before init() has made an environment,
        // so they have to come from the arguments and not from records a test has saved.
        QTest::newRow("una") << textoTotales(1, 10) << "1 póliza · primas 10,00 €";
        QTest::newRow("ninguna") << textoTotales(0, 0) << "0 pólizas";
        // A sum of zero drops the premium part, which is how a list of cancelled policies ends up
        // with a count alone.
        QTest::newRow("anuladas: sin suma") << textoTotales(3, 0) << "3 pólizas";
        QTest::newRow("miles") << textoTotales(2, 1234.5) << "2 pólizas · primas 1.234,50 €";
        QTest::newRow("cinco cifras") << textoTotales(10220, 0) << "10.220 pólizas";
        QTest::newRow("título de cinco cifras") << tituloPolizas("", 25577) << "Pólizas (25.577)";
        QTest::newRow("vacío de vida") << textoSinPolizas("vida", false)
                                       << "No hay seguros de vida. Se añaden desde la ficha de cada cliente.";
        QTest::newRow("vacío de otros")
            << textoSinPolizas("otros", false)
            << "No hay seguros de otros ramos. Se añaden desde la ficha de cada cliente.";
        QTest::newRow("vacío de pólizas")
            << textoSinPolizas("", false) << "No hay seguros. Se añaden desde la ficha de cada cliente.";
        QTest::newRow("vacío con filtros")
            << textoSinPolizas("vida", true) << "Ninguna póliza cumple esos filtros.";
        QTest::newRow("título") << tituloPolizas("comunidades", 4) << "Comunidades (4)";
        QTest::newRow("título de pólizas") << tituloPolizas("", 0) << "Pólizas (0)";
        QTest::newRow("pista de autos")
            << pistaBusqueda("autos") << "Buscar matrícula, vehículo, cliente, póliza…";
        QTest::newRow("pista de hogar")
            << pistaBusqueda("hogar") << "Buscar cliente, póliza, dirección, asegurado…";
    }
    void textosDeLaPagina() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(texto, esperado);
    }

    void anuladasSinSumaDePrimas() {
        const RegistroPtr c = cliente(QStringLiteral("Pérez"));
        poliza(c, QStringLiteral("Hogar"), {{"prima", "100"}});
        const RegistroPtr an =
            poliza(c, QStringLiteral("Hogar"), {{"prima", "250,50"}, {"estado", "Anulada"}});
        const PolizasFiltradas anuladas =
            indicePolizas().filtrar(filtro({}, {}, {}, {}, QStringLiteral("Anulada")));
        QCOMPARE(ids(anuladas.polizas), QStringList{an->id});
        // The index does not add the premiums of cancelled policies, so the sum here is 0 and the
        // text shows the count alone. With all states, below, two policies are counted but the
        // 250,50 is left out and the sum is 100,00.
        QCOMPARE(textoTotales(int(anuladas.polizas.size()), anuladas.primas), QStringLiteral("1 póliza"));
        const PolizasFiltradas todas =
            indicePolizas().filtrar(filtro({}, {}, {}, {}, QStringLiteral("todas")));
        QCOMPARE(textoTotales(int(todas.polizas.size()), todas.primas),
                 QStringLiteral("2 pólizas · primas 100,00 €"));
    }

    void filtrosActivos_data() {
        QTest::addColumn<FiltroPolizas>("f");
        QTest::addColumn<bool>("activos");
        // The group alone does not count as an active filter, nor does the initial state
        // "activas"; choosing "todas" does, even though it narrows nothing.
        QTest::newRow("iniciales en un grupo") << filtro("hogar") << false;
        QTest::newRow("texto") << filtro("", "a") << true;
        QTest::newRow("compañía") << filtro("", "", "Axa") << true;
        QTest::newRow("ramo") << filtro("", "", "", "g:vida") << true;
        QTest::newRow("todas") << filtro("", "", "", "", "todas") << true;
    }
    void filtrosActivos() {
        QFETCH(FiltroPolizas, f);
        QFETCH(bool, activos);
        QCOMPARE(f.activos(), activos);
    }

    void colorDelVencimiento_data() {
        QTest::addColumn<int>("dias");
        QTest::addColumn<quint32>("color");
        QTest::addColumn<bool>("negrita");
        // Measured from kHoy with a warning span of 30 days: up to 30 the date is orange, the
        // limit included, and at 40 it is grey. Bold is for the nearest, still on at 7 and off at
        // 20.
        QTest::newRow("5 días") << 5 << estilo::naranja << true;
        QTest::newRow("7 días") << 7 << estilo::naranja << true;
        QTest::newRow("20 días") << 20 << estilo::naranja << false;
        QTest::newRow("30 días") << 30 << estilo::naranja << false;
        QTest::newRow("40 días") << 40 << estilo::gris << false;
    }
    void colorDelVencimiento() {
        QFETCH(int, dias);
        QFETCH(quint32, color);
        QFETCH(bool, negrita);
        const RegistroPtr c = cliente(QStringLiteral("Pérez"));
        const RegistroPtr p = poliza(c, QStringLiteral("Hogar"),
                                     {{"vencimiento", aJ(kHoy.addDays(dias).toString(Qt::ISODate))}});
        const TextoFilaPoliza t = textoFilaPoliza(*p, *c, false, kHoy, 30);
        QCOMPARE(t.fecha, kHoy.addDays(dias).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(t.colorFecha, color);
        QCOMPARE(t.fechaNegrita, negrita);
    }

    void lineaDePoliza() {
        const RegistroPtr c = cliente(QStringLiteral("García"), QStringLiteral("Ana"));
        const RegistroPtr coche = poliza(c, QStringLiteral("Automóvil"),
                                         {{"matricula", "1234ABC"},
                                          {"vehiculo", "Seat Ibiza"},
                                          {"compania", "Mapfre"},
                                          {"numero", "77"},
                                          {"estado", "En trámite"}});
        // A car is titled by its plate with the vehicle beside it, and the client goes in a field
        // apart; the home policy below is titled by the client. A state such as En trámite is
        // added in capitals after company and number.
        const TextoFilaPoliza a = textoFilaPoliza(*coche, *c, true, kHoy, 30);
        QVERIFY(a.esAuto);
        QCOMPARE(a.titulo, QStringLiteral("1234ABC"));
        QCOMPARE(a.junto, QStringLiteral("Seat Ibiza"));
        QCOMPARE(a.cliente, QStringLiteral("García, Ana"));
        QCOMPARE(a.datos, QStringLiteral("Mapfre · nº 77 · EN TRÁMITE"));
        // Plate and vehicle are not repeated among the details.
        QVERIFY(!a.detalle.contains(QStringLiteral("1234ABC")));
        QVERIFY(!a.detalle.contains(QStringLiteral("Seat Ibiza")));
        const RegistroPtr casa = poliza(c, QStringLiteral("Hogar"), {{"estado", "Anulada"}});
        const TextoFilaPoliza h = textoFilaPoliza(*casa, *c, true, kHoy, 30);
        QCOMPARE(h.titulo, QStringLiteral("García, Ana"));
        QCOMPARE(h.junto, QStringLiteral("Hogar"));
        QCOMPARE(h.datos, QStringLiteral(" · ANULADA"));
        QCOMPARE(h.colorIcono, QStringLiteral("#5E6B78"));
        // With the third argument false the branch is not put beside the client. The policy has no
        // expiry, hence the empty date in the last check.
        QCOMPARE(textoFilaPoliza(*casa, *c, false, kHoy, 30).junto, QString());
        QCOMPARE(h.fecha, QString());
    }
};

QTEST_GUILESS_MAIN(TestFiltroPolizas)
#include "test_filtro_polizas.moc"
