// The clients' search index and list order, and the store's policies by client, built on another thread from
// a snapshot of the store must answer exactly as the plain search and sort, whatever the store went through
// between the snapshot and the first search that takes the result.
#include "agenda_aleatoria.h"
#include "datos/almacen.h"
#include "datos/escritor_agenda.h"
#include "entorno_prueba.h"
#include "referencias.h"
#include "seguros/clientes.h"
#include "seguros/indice_busqueda.h"
#include "seguros/listado_clientes.h"

#include <QTest>
#include <functional>
#include <random>

namespace {

QStringList ids(const QList<RegistroPtr>& l) {
    QStringList res;
    for (const RegistroPtr& r : l)
        res << r->id;
    return res;
}

// Queries that find many, few or none, typed on and rubbed back, and the names the changes give.
const QStringList& consultas() {
    static const QStringList c = {
        "",        "a",     "an", "ana", "garcia ana", "1234",       "bcd",       "mayor 2",
        "ma",      "tarde", "zz", "6",   "zzprep",     "zzprep ana", "nuevoprep", "nuevoprep 9999",
        "despues", "ñ",     "  "};
    return c;
}

// The list as the plain algorithms make it: the search's clients (all when it is empty) by their
// sort keys, equal keys in store order; with an empty search, only the keys starting with the letter.
QList<RegistroPtr> listadoLlano(const QString& busqueda, const QString& letra) {
    QList<RegistroPtr> l = referencia::buscarClientes(busqueda);
    std::stable_sort(l.begin(), l.end(), [](const RegistroPtr& a, const RegistroPtr& b) {
        return claveOrdenCliente(*a) < claveOrdenCliente(*b);
    });
    if (busqueda.isEmpty() && !letra.isEmpty())
        l.removeIf([&](const RegistroPtr& c) { return !claveOrdenCliente(*c).startsWith(letra); });
    return l;
}

void compararConLaReferencia() {
    // The store's policies by client, for every client and for ids that name none.
    QStringList clientes{QString(), QStringLiteral("nadie")};
    for (const RegistroPtr& r : Almacen::yo().registros())
        clientes << r->id;
    for (const QString& id : clientes)
        QCOMPARE(ids(Almacen::yo().polizasDe(id)), ids(referencia::polizasDe(id)));
    for (const QString& q : consultas())
        QCOMPARE(ids(buscarClientes(q)), ids(referencia::buscarClientes(q)));
    for (const QString& q : {QString(), QStringLiteral("ana"), QStringLiteral("zzprep")})
        for (const QString& letra : {QString(), QStringLiteral("G"), QStringLiteral("Z")})
            QCOMPARE(ids(clientesListados(q, letra)), ids(listadoLlano(q, letra)));
}

RegistroPtr vivo(const char* tipo, int n) {
    const QList<RegistroPtr> l = Almacen::yo().lista(QString::fromLatin1(tipo));
    return l.isEmpty() ? nullptr : l[n % l.size()];
}

using Cambio = std::function<void(const QString& raiz)>;

} // namespace

Q_DECLARE_METATYPE(Cambio)

class TestBusquedaPreparada : public QObject {
    Q_OBJECT

private slots:
    void preparadaAntesDeBuscar() {
        EntornoPrueba e;
        llenarAgendaAleatoria(31, 150, 400, 50);
        indiceBusqueda().prepararEnSegundoPlano();
        QVERIFY(indiceBusqueda().enPreparacion());
        Almacen::yo().prepararPolizasPorCliente();
        compararConLaReferencia();
        QVERIFY(!indiceBusqueda().enPreparacion());
        // Up to date: asking again starts nothing.
        indiceBusqueda().prepararEnSegundoPlano();
        QVERIFY(!indiceBusqueda().enPreparacion());
    }

    void cambiosDuranteLaPreparacion_data() {
        QTest::addColumn<Cambio>("cambio");
        QTest::newRow("nombre de un cliente") << Cambio([](const QString&) {
            const RegistroPtr c = vivo("cliente", 7);
            json::object d = c->datos;
            d["nombre"] = "Zzprep Ana";
            Almacen::yo().guardar("cliente", d, c->id);
        });
        QTest::newRow("cliente borrado") << Cambio([](const QString&) {
            Almacen::yo().borrar(vivo("cliente", 3)->id);
            Almacen::yo().borrar(vivo("cliente", 40)->id);
        });
        QTest::newRow("seguro cuyo cliente llega luego") << Cambio([](const QString&) {
            const QString id = Almacen::yo().nuevoId();
            Almacen::yo().guardar("poliza", json::object{{"clienteId", aJ(id)}, {"notas", "zzprep"}});
            Almacen::yo().guardar("cliente", json::object{{"nombre", "Zzprep Tardío"}}, id);
        });
        QTest::newRow("cliente nuevo con su seguro") << Cambio([](const QString&) {
            const RegistroPtr c = Almacen::yo().guardar("cliente", json::object{{"nombre", "Nuevoprep"}});
            Almacen::yo().guardar("poliza",
                                  json::object{{"clienteId", aJ(c->id)}, {"matricula", "9999-ZZP"}});
        });
        QTest::newRow("seguro pasado a otro cliente") << Cambio([](const QString&) {
            const RegistroPtr p = vivo("poliza", 11);
            json::object d = p->datos;
            d["clienteId"] = aJ(vivo("cliente", 20)->id);
            d["matricula"] = "1234-ZZP";
            d["notas"] = "zzprep";
            Almacen::yo().guardar("poliza", d, p->id);
        });
        QTest::newRow("seguro borrado") << Cambio([](const QString&) {
            for (int k = 0; k < 5; ++k)
                Almacen::yo().borrar(vivo("poliza", 13 * k)->id);
        });
        QTest::newRow("seguro convertido en cliente") << Cambio([](const QString&) {
            // A record of another kind becomes a client in its old place.
            const RegistroPtr p = vivo("poliza", 2);
            Almacen::yo().guardar("cliente", json::object{{"nombre", "Zzprep"}}, p->id);
        });
        QTest::newRow("muchos cambios") << Cambio([](const QString&) {
            for (int k = 0; k < 400; ++k)
                Almacen::yo().guardar("cliente",
                                      json::object{{"nombre", aJ(QStringLiteral("Nuevoprep %1").arg(k))}});
        });
        QTest::newRow("otra agenda cargada") << Cambio([](const QString& raiz) {
            InstantaneaAgenda otra;
            otra.fichero = raiz + "/otra.json";
            auto r = std::make_shared<Registro>();
            r->id = QStringLiteral("otro-cliente");
            r->tipo = QStringLiteral("cliente");
            r->mod = 1;
            r->datos = json::object{{"nombre", "Despues"}};
            otra.registros.push_back(r);
            QString error;
            QVERIFY(escribirAgendaAtomica(otra.fichero, serializarAgenda(otra), &error));
            Almacen::yo().cargarDe(otra.fichero);
            QCOMPARE(int(Almacen::yo().registros().size()), 1);
        });
    }

    void cambiosDuranteLaPreparacion() {
        QFETCH(Cambio, cambio);
        EntornoPrueba e;
        llenarAgendaAleatoria(47, 120, 360, 40);
        indiceBusqueda().prepararEnSegundoPlano();
        QVERIFY(indiceBusqueda().enPreparacion());
        prepararListadoEnSegundoPlano();
        QVERIFY(listadoEnPreparacion());
        Almacen::yo().prepararPolizasPorCliente();
        // Whether the other thread has finished by now or not, the change comes after its snapshot.
        cambio(e.raiz());
        compararConLaReferencia();
        QVERIFY(!indiceBusqueda().enPreparacion());
        QVERIFY(!listadoEnPreparacion());
        // And it follows the changes after that as before.
        const RegistroPtr c = vivo("cliente", 1);
        json::object d = c->datos;
        d["apellidos"] = "Zzprep";
        Almacen::yo().guardar("cliente", d, c->id);
        compararConLaReferencia();
    }

    void otraAgendaAntesDeTomarla() {
        // The build read a store that is gone before the first search: the search builds afresh.
        {
            EntornoPrueba e;
            llenarAgendaAleatoria(5, 60, 100, 10);
            indiceBusqueda().prepararEnSegundoPlano();
            Almacen::yo().prepararPolizasPorCliente();
            QVERIFY(indiceBusqueda().enPreparacion());
        }
        EntornoPrueba e;
        llenarAgendaAleatoria(6, 30, 50, 10);
        compararConLaReferencia();
        QVERIFY(!indiceBusqueda().enPreparacion());
    }
};

QTEST_GUILESS_MAIN(TestBusquedaPreparada)
#include "test_busqueda_preparada.moc"
