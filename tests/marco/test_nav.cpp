/*
 * Drives the single navigation object through its calls and checks the tab, open client and search
 * text they leave behind. That object outlives each test, so init(), which Qt Test runs before
 * every test slot, puts it back to its starting state.
 */
#include "marco/nav.h"

#include <QSignalSpy>
#include <QTest>

class TestNav : public QObject {
    Q_OBJECT

private slots:
    void init() { Nav::reiniciar(); }

    void inicio() {
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("agenda"));
        QVERIFY(!Nav::yo().clienteAbierto());
        QCOMPARE(Nav::yo().busqueda(), QString());
    }

    void buscarMuestraLaLista() {
        Nav& n = Nav::yo();
        QSignalSpy cambios(&n, &Nav::cambio);
        n.abrirCliente("c1");
        n.ir("renovaciones");
        n.buscar("garcia");
        QCOMPARE(n.pestana(), QStringLiteral("clientes"));
        QVERIFY(!n.clienteAbierto());
        QCOMPARE(n.busqueda(), QStringLiteral("garcia"));
        // Three calls give three signals, though buscar settles the tab, the client and the text
        // together.
        QCOMPARE(cambios.count(), 3);
    }

    void abrirYCerrar() {
        Nav& n = Nav::yo();
        n.abrirCliente("c1");
        QCOMPARE(n.pestana(), QStringLiteral("clientes"));
        QCOMPARE(n.clienteAbierto(), std::optional<QString>("c1"));
        n.ir("agenda");
        // Closing the client must leave the tab chosen just before as it is.
        n.cerrarCliente();
        QCOMPARE(n.pestana(), QStringLiteral("agenda"));
        QVERIFY(!n.clienteAbierto());
    }
};

QTEST_GUILESS_MAIN(TestNav)
#include "test_nav.moc"
