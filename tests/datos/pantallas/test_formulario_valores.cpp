// The record form hands back only values that the local file can carry, whatever the record it
// edits held: a record from elsewhere with an infinity or values nested past the limit is saved
// from the form, written and read back whole.
#include "base/limites.h"
#include "comun/pantallas/formulario.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"

#include <QPushButton>
#include <QTest>

class TestFormularioValores : public QObject {
    Q_OBJECT

private slots:
    void soloValoresQueElFicheroGuarda() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.cargar();
        json::value hondo = json::object{{"hoja", "x"}};
        for (std::size_t k = 0; k < kProfundidadValores + 1; ++k)
            hondo = json::array{hondo};
        OpcionesFormulario o;
        o.campos = {Campo{"titulo", "Título", TipoCampo::texto, {}, false}};
        o.datos = json::object{{"titulo", "Visita"},
                               {"importe", std::numeric_limits<double>::infinity()},
                               {"bien", json::array{1.5, json::object{{"n", 2}}}},
                               {"hondo", hondo}};
        Formulario f(nullptr, Qt::darkBlue, QStringLiteral("Cita"), o);
        f.show();
        f.findChild<QPushButton*>("guardar")->click();
        QVERIFY(f.resultado());
        const json::object& r = *f.resultado();
        QCOMPARE(r.at("titulo").as_string(), "Visita");
        QVERIFY(r.at("importe").is_null());
        QCOMPARE(r.at("bien"), o.datos.at("bien"));
        QVERIFY(!motivoNoAdmisible(r));
        // Saved as the calling screens do, written and read back whole.
        a.guardar("cita", r, "c1");
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        Almacen::reiniciar();
        Almacen::yo().cargar();
        QCOMPARE(Almacen::yo().cargadoDe(), e.ficheroAgenda());
        QCOMPARE(Almacen::yo().porId("c1")->datos, r);
    }
};

QTEST_MAIN(TestFormularioValores)
#include "test_formulario_valores.moc"
