// The general options: what the drop-downs show, the optional tabs' order, the missing folders.
#include "configuracion/opciones_generales.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "seguros/carpetas.h"

#include <QDir>
#include <QTest>

// Lets json::value serve as a column type in the data tables below, since Qt Test stores each cell
// by its meta-type.
Q_DECLARE_METATYPE(json::value)

class TestOpcionesGenerales : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

    QString cliente(const QString& nombre) {
        return Almacen::yo().guardar("cliente", {{"nombre", aJ(nombre)}, {"dni", aJ(nombre + "1")}})->id;
    }

private slots:
    // Qt Test runs this before every test function and again before every data row, so a value
    // stored by one row cannot reach the next.
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        Almacen::yo().cargar();
    }
    // Destroys the old environment before the next init builds one; assigning over it there would
    // construct the new one while the old still existed.
    void cleanup() { m_entorno.reset(); }

    void desplegables_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<json::value>("guardado"); // null: key not stored
        QTest::addColumn<int>("mostrado");
        QTest::newRow("aviso por defecto") << "diasAviso" << json::value(nullptr) << 30;
        // A stored number outside the drop-down's list is shown as it is, not moved to the nearest
        // entry or to the default 30.
        QTest::newRow("aviso 20 fuera de lista") << "diasAviso" << json::value(20) << 20;
        QTest::newRow("aviso 45") << "diasAviso" << json::value(45) << 45;
        QTest::newRow("aviso 7") << "diasAviso" << json::value(7) << 7;
        QTest::newRow("aviso 90.0") << "diasAviso" << json::value(90.0) << 90;
        // Text is not converted to a number: "60" gives the default 30.
        QTest::newRow("aviso texto") << "diasAviso" << json::value("60") << 30;
        QTest::newRow("al abrir por defecto") << "diasAvisoAlAbrir" << json::value(nullptr) << 7;
        QTest::newRow("al abrir 1") << "diasAvisoAlAbrir" << json::value(1) << 1;
        QTest::newRow("al abrir 2") << "diasAvisoAlAbrir" << json::value(2) << 2;
        QTest::newRow("al abrir 30") << "diasAvisoAlAbrir" << json::value(30) << 30;
        QTest::newRow("al abrir texto") << "diasAvisoAlAbrir" << json::value("15") << 7;
        // Read within 0 to 3650 days wherever it is used: shown as the 0 days in force.
        QTest::newRow("al abrir negativo") << "diasAvisoAlAbrir" << json::value(-3) << 0;
        // Large in the negative direction, beyond a 32-bit int: the result is the lower bound 0,
        // not the default 30.
        QTest::newRow("aviso enorme") << "diasAviso" << json::value(-100000000000LL) << 0;
    }
    void desplegables() {
        QFETCH(QString, clave);
        QFETCH(json::value, guardado);
        QFETCH(int, mostrado);
        if (!guardado.is_null()) Almacen::yo().guardarConfig({{aStd(clave), guardado}});
        const int visto = clave == "diasAviso" ? diasAvisoMostrado() : diasAvisoAlAbrirMostrado();
        QCOMPARE(visto, mostrado);
        // Showing never rewrites the stored value.
        if (!guardado.is_null()) QCOMPARE(Almacen::yo().cfg().at(aStd(clave)), guardado);
    }

    void textosDeLosDias() {
        QCOMPARE(textoDiasAvisoAlAbrir(1), QStringLiteral("hoy y mañana"));
        QCOMPARE(textoDiasAvisoAlAbrir(15), QStringLiteral("15 días"));
        // 20 is missing here and 2 from the list below, which is what makes those rows of the
        // table out-of-list values.
        QCOMPARE(opcionesDiasAviso(), (QList<int>{7, 15, 30, 45, 60, 90}));
        QCOMPARE(opcionesDiasAvisoAlAbrir(), (QList<int>{1, 3, 7, 15, 30}));
    }

    void avisoAlAbrir_data() {
        QTest::addColumn<json::value>("guardado");
        QTest::addColumn<bool>("encendido");
        QTest::newRow("sin valor") << json::value(nullptr) << true;
        QTest::newRow("false") << json::value(false) << false;
        QTest::newRow("true") << json::value(true) << true;
        // Of these values only the boolean false switches the notice off; the text "false" and the
        // number 0 leave it on.
        QTest::newRow("texto false") << json::value("false") << true;
        QTest::newRow("cero") << json::value(0) << true;
    }
    void avisoAlAbrir() {
        QFETCH(json::value, guardado);
        QFETCH(bool, encendido);
        if (!guardado.is_null()) Almacen::yo().guardarConfig({{"avisoAlAbrir", guardado}});
        // The leading :: reaches the free function; the bare name would find this test slot, which
        // returns nothing.
        QCOMPARE(::avisoAlAbrir(), encendido);
    }

    void pestanasEnOrdenDeMarcado() {
        Almacen& a = Almacen::yo();
        fijarPestanaExtra("notas", true);
        fijarPestanaExtra("tareas", true);
        QCOMPARE(a.pestanasExtra(), (QStringList{"notas", "tareas"}));
        fijarPestanaExtra("notas", false);
        QCOMPARE(a.pestanasExtra(), (QStringList{"tareas"}));
        // Unticking dropped the old place, so notas comes back behind tareas; the order is now
        // tareas, notas.
        fijarPestanaExtra("notas", true);
        fijarPestanaExtra("tareas", true); // ticked again: goes to the end, never twice
        QCOMPARE(a.pestanasExtra(), (QStringList{"notas", "tareas"}));
        QCOMPARE(pestanasOpcionales().size(), 5);
        QCOMPARE(pestanasOpcionales()[3].second, QStringLiteral("Bloc de notas"));
    }

    void clientesSinCarpeta() {
        Almacen& a = Almacen::yo();
        const QString base = m_entorno->raiz() + "/clientes";
        a.guardarLocal("carpetaBase", base);
        QVERIFY(!existeCarpetaBase());
        // With no clients the count is 0 even though the base folder is missing.
        QCOMPARE(::clientesSinCarpeta(), 0);
        const QString ana = cliente("Ana"), luis = cliente("Luis");
        const QString borrado = cliente("Borrado");
        // The deleted client has no folder either, yet is left out: three saved, one deleted, two
        // counted.
        a.borrar(borrado);
        QCOMPARE(::clientesSinCarpeta(), 2); // the base folder does not exist yet
        QVERIFY(QDir().mkpath(rutaCarpeta(*a.porId(ana))));
        QVERIFY(existeCarpetaBase());
        QCOMPARE(::clientesSinCarpeta(), 1);
        // A file with the folder's name is no folder.
        QFile f(rutaCarpeta(*a.porId(luis)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(::clientesSinCarpeta(), 1);
        // The file has to go first, because mkpath cannot make a directory where a file holds the
        // name.
        QVERIFY(f.remove());
        QVERIFY(QDir().mkpath(rutaCarpeta(*a.porId(luis))));
        QCOMPARE(::clientesSinCarpeta(), 0);
        // A stored folder name counts as it is.
        json::object datos = a.porId(ana)->datos;
        // Ana's earlier folder is still on disk, but her record now points to OTRA, which has not
        // been created, so she counts again.
        datos["carpeta"] = "OTRA";
        a.guardar("cliente", datos, ana);
        QCOMPARE(::clientesSinCarpeta(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOpcionesGenerales)
#include "test_opciones_generales.moc"
