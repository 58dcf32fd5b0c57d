/*
 * Checks which tabs the catalogue lists, which of them are visible for a given set of optional
 * ids, which one is shown for a requested id, and what the sync indicator says for each state.
 * Each slot ending in _data fills a table and Qt Test runs the slot of the same name once per row.
 * Tabs are compared by id and in order, so a moved tab fails just like a missing one. One test
 * takes the optional ids from the stored configuration instead of passing them in, and it sets up
 * a test environment first.
 */
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "main/indicador_sync.h"
#include "marco/catalogo_pestanas.h"

#include <QTest>

namespace {

QStringList ids(const QList<Pestana>& ps) {
    QStringList r;
    for (const Pestana& p : ps)
        r << p.id;
    return r;
}

// The tabs shown when no optional one is chosen, in catalogue order. "configuracion" closes the
// list at index 11, so optional tabs have to be inserted before it.
const QStringList kFijas{"agenda",   "clientes", "polizas", "autos", "hogar",        "comunidades",
                         "comercio", "vida",     "salud",   "otros", "renovaciones", "configuracion"};

} // namespace

class TestCatalogoPestanas : public QObject {
    Q_OBJECT

private slots:
    void catalogoCompleto() {
        QCOMPARE(ids(todasLasPestanas()),
                 (QStringList{"agenda", "clientes", "polizas", "autos", "hogar", "comunidades", "comercio",
                              "vida", "salud", "otros", "renovaciones", "tareas", "llamadas", "aniversarios",
                              "notas", "direcciones", "configuracion"}));
        QCOMPARE(fijas(), kFijas);
        const Pestana config = todasLasPestanas().last();
        QCOMPARE(config.etiqueta, QStringLiteral("Configuración"));
        QCOMPARE(config.color, 0x607D8Bu);
        // Positions follow the list above, counted from zero: 2 is "polizas" and 9 is "otros".
        QCOMPARE(todasLasPestanas()[2].etiqueta, QStringLiteral("Pólizas"));
        QCOMPARE(todasLasPestanas()[9].etiqueta, QStringLiteral("Otros ramos"));
    }

    void visibles_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("esperadas");
        QTest::newRow("sin extras") << QStringList() << kFijas;
        // Catalogue order, not the setting's; unknown or fixed names change nothing.
        QStringList notasTareas = kFijas;
        // Index 11 holds "configuracion", so "tareas" takes its place and pushes it to 12; "notas"
        // then goes in at 12 and pushes it to 13.
        notasTareas.insert(11, "tareas");
        notasTareas.insert(12, "notas");
        QTest::newRow("notas y tareas") << QStringList{"notas", "tareas"} << notasTareas;
        // An unknown id, an empty one, a known one in the wrong case and a fixed one given twice:
        // matching is case-sensitive and "agenda" must not appear again.
        QTest::newRow("desconocidas") << QStringList{"papelera", "", "Notas", "agenda", "agenda"} << kFijas;
        QStringList todas;
        for (const Pestana& p : todasLasPestanas())
            todas << p.id;
        // The five optional ids in the reverse of catalogue order, so echoing the setting's order
        // would fail.
        QTest::newRow("todas") << QStringList{"direcciones", "notas", "aniversarios", "llamadas", "tareas"}
                               << todas;
    }

    void visibles() {
        QFETCH(QStringList, extra);
        QFETCH(QStringList, esperadas);
        QCOMPARE(ids(pestanasVisibles(extra)), esperadas);
    }

    void visiblesDeLaConfiguracion() {
        EntornoPrueba e;
        json::array extra{"notas", "tareas"};
        // The call without arguments below must find the optional ids under this key.
        Almacen::yo().guardarConfig({{"pestanasExtra", extra}});
        const QStringList v = ids(pestanasVisibles());
        // Skips the ten ids from "agenda" to "otros"; the rest is compared to the end, so an extra
        // tab after "configuracion" would fail too.
        QCOMPARE(v.mid(10), (QStringList{"renovaciones", "tareas", "notas", "configuracion"}));
    }

    void mostrada_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("esperada");
        QTest::newRow("visible") << QStringList() << "renovaciones"
                                 << "renovaciones";
        QTest::newRow("grupo") << QStringList() << "vida"
                               << "vida";
        // A catalogue tab that is not visible falls back to "agenda", while the next row keeps the
        // same id because the extras include it.
        QTest::newRow("opcional oculta") << QStringList() << "tareas"
                                         << "agenda";
        QTest::newRow("opcional visible") << QStringList{"tareas"} << "tareas"
                                          << "tareas";
        QTest::newRow("desconocida") << QStringList() << "nada"
                                     << "agenda";
        QTest::newRow("vacia") << QStringList() << ""
                               << "agenda";
    }

    void mostrada() {
        QFETCH(QStringList, extra);
        QFETCH(QString, actual);
        QFETCH(QString, esperada);
        QCOMPARE(pestanaMostrada(pestanasVisibles(extra), actual).id, esperada);
    }

    void indicador_data() {
        QTest::addColumn<bool>("sincronizando");
        QTest::addColumn<bool>("sinConexion");
        QTest::addColumn<int>("pendientes");
        // The icon travels as an int, which Qt Test can store and print without registering the
        // enum as a metatype.
        QTest::addColumn<int>("icono");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("naranja");
        using I = EstadoIndicador::Icono;
        // A running pass wins over the 3 pending changes.
        QTest::newRow("pasando") << true << false << 3 << int(I::Sincronizando) << "Sincronizando…" << false;
        // The orange of a lost connection stays while a new pass tries again.
        QTest::newRow("pasando sin conexión")
            << true << true << 0 << int(I::Sincronizando) << "Sincronizando…" << true;
        QTest::newRow("sin conexión") << false << true << 0 << int(I::SinConexion) << "Sin conexión" << true;
        // A lost connection also wins over pending changes, so their number matters only when both
        // flags are false.
        QTest::newRow("sin conexión y pendientes")
            << false << true << 5 << int(I::SinConexion) << "Sin conexión" << true;
        QTest::newRow("al día") << false << false << 0 << int(I::Sincronizada) << "Sincronizada" << false;
        QTest::newRow("pendiente") << false << false << 1 << int(I::Pendiente) << "Pendiente de enviar"
                                   << false;
    }

    void indicador() {
        QFETCH(bool, sincronizando);
        QFETCH(bool, sinConexion);
        QFETCH(int, pendientes);
        QFETCH(int, icono);
        QFETCH(QString, texto);
        QFETCH(bool, naranja);
        const EstadoIndicador e = estadoIndicador(sincronizando, sinConexion, pendientes);
        QCOMPARE(int(e.icono), icono);
        QCOMPARE(e.texto, texto);
        QCOMPARE(e.aviso, naranja);
    }
};

QTEST_GUILESS_MAIN(TestCatalogoPestanas)
#include "test_catalogo_pestanas.moc"
