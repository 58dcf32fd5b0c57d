/*
 * Checks the field list that camposPoliza builds from a policy's JSON: a fixed head, a block
 * chosen by the branch in "ramo", earlier data that the block does not show, and a fixed tail. The
 * tests reduce a list to its keys with claves to check order, and pick single fields with buscar
 * to check label, type and options. Tests that call camposPoliza create an EntornoPrueba first,
 * because the branch options are compared with the store's. The last two tests call conActual,
 * camposGrupo and clavesDeGrupo directly and need no environment.
 */
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "seguros/campos_poliza.h"

#include <QTest>

namespace {

// Keeps the order and any repeated key, so comparing the result also catches a field that moved or
// appears twice.
QStringList claves(const QList<Campo>& campos) {
    QStringList res;
    for (const Campo& c : campos)
        res << c.clave;
    return res;
}

// Returns the first match as a pointer into the caller's list, or null when the key is absent. The
// pointer is valid only while that list lives and is not reassigned.
const Campo* buscar(const QList<Campo>& campos, const QString& clave) {
    for (const Campo& c : campos)
        if (c.clave == clave) return &c;
    return nullptr;
}

// Expected lists are built as kCabeza + block + kCola and compared as sequences, so the order of
// these keys matters as much as their presence.
const QStringList kCabeza = {"ramo",        "compania",   "numero", "estado",   "efecto",
                             "vencimiento", "renovacion", "prima",  "formaPago"};
const QStringList kCola = {"_s2", "enlace", "notas"};

} // namespace

class TestCamposPoliza : public QObject {
    Q_OBJECT

private slots:
    // An empty object has no branch, and the block is then the general one of risk and capitals.
    void polizaNueva() {
        EntornoPrueba e;
        const QList<Campo> c = camposPoliza(json::object{});
        QCOMPARE(claves(c), (kCabeza +
                             QStringList{"_s", "riesgo", "capitalAsegurado", "capitalFallecimiento",
                                         "capitalInvalidez"} +
                             kCola));
        const Campo* ramo = buscar(c, "ramo");
        QVERIFY(ramo->obligatorio);
        QCOMPARE(ramo->tipo, TipoCampo::opciones);
        // An exact match with the store's list: with no current branch, no extra option is added.
        QCOMPARE(ramo->opciones, Almacen::yo().ramos());
        QVERIFY(buscar(c, "vencimiento")->obligatorio);
        QCOMPARE(buscar(c, "vencimiento")->etiqueta, QStringLiteral("Fecha de vencimiento / renovación"));
        QVERIFY(!buscar(c, "numero")->obligatorio);
        QCOMPARE(buscar(c, "compania")->opciones.size(), 15);
        QCOMPARE(buscar(c, "compania")->opciones.first(), QStringLiteral("Allianz"));
        QCOMPARE(buscar(c, "estado")->opciones, (QStringList{"Vigente", "En trámite", "Anulada"}));
        QCOMPARE(buscar(c, "renovacion")->opciones.last(), QStringLiteral("Sin renovación"));
        QCOMPARE(buscar(c, "formaPago")->opciones.last(), QStringLiteral("Pago único"));
        QCOMPARE(buscar(c, "prima")->tipo, TipoCampo::numero);
        QCOMPARE(buscar(c, "_s")->etiqueta, QStringLiteral("RIESGO Y CAPITALES"));
        QCOMPARE(buscar(c, "_s2")->tipo, TipoCampo::seccion);
        QCOMPARE(buscar(c, "notas")->tipo, TipoCampo::multilinea);
    }

    // The block is worked out from the values on each call. Changing "ramo" in the same object
    // from "Automóvil" to "Seguro de salud" swaps the five motor fields for the three health ones,
    // while head and tail stay.
    void bloqueSigueAlRamo() {
        EntornoPrueba e;
        json::object v{{"ramo", "Automóvil"}, {"numero", "X1"}};
        QList<Campo> c = camposPoliza(v);
        QCOMPARE(claves(c),
                 (kCabeza +
                  QStringList{"_s", "matricula", "vehiculo", "conductor", "garantias", "franquicia"} +
                  kCola));
        QCOMPARE(buscar(c, "garantias")->opciones.size(), 14);
        v["ramo"] = "Seguro de salud";
        c = camposPoliza(v);
        QCOMPARE(claves(c), (kCabeza + QStringList{"_s", "asegurados", "copago", "copagoDetalle"} + kCola));
        QCOMPARE(buscar(c, "asegurados")->tipo, TipoCampo::personas);
    }

    // A value whose key is outside the chosen block is still shown, between the block and the
    // tail, with "(dato anterior)" added to its label. Without this, changing the branch would
    // hide data that the policy still holds.
    void datosAnteriores() {
        EntornoPrueba e;
        // A home policy moved to a motor branch keeps its address as earlier data.
        json::object v{{"ramo", "Moto"}, {"riesgo", "Calle Mayor 1"}, {"matricula", "1234ABC"}};
        QList<Campo> c = camposPoliza(v);
        // Points into c, so it must not be used once c is assigned again further down.
        const Campo* riesgo = buscar(c, "riesgo");
        QVERIFY(riesgo);
        QCOMPARE(riesgo->etiqueta, QStringLiteral("Riesgo asegurado (dato anterior)"));
        QCOMPARE(riesgo->tipo, TipoCampo::texto);
        QCOMPARE(buscar(c, "matricula")->etiqueta, QStringLiteral("Matrícula")); // in the group: no copy
        QCOMPARE(claves(c).count("matricula"), 1);
        // The last four keys are the one leftover plus the three of kCola, which places "riesgo"
        // right after the motor block.
        QCOMPARE(claves(c).mid(claves(c).size() - 4), QStringList({"riesgo"}) + kCola);

        // A motor policy moved to a home branch: plate, vehicle and driver, blank ones skipped.
        v = json::object{{"ramo", "Hogar"},
                         {"matricula", "1234ABC"},
                         {"vehiculo", "  "},
                         {"conductor", "Ana"},
                         {"riesgo", "C/ Sol"}};
        c = camposPoliza(v);
        const QStringList k = claves(c);
        // "coberturas" ends the home block, so what follows it is leftovers and then the tail.
        // "vehiculo" holds only blanks and is dropped, leaving "matricula" and "conductor".
        QCOMPARE(k.mid(k.indexOf("coberturas") + 1), (QStringList{"matricula", "conductor"} + kCola));
        QCOMPARE(buscar(c, "matricula")->etiqueta, QStringLiteral("Matrícula (dato anterior)"));
        QCOMPARE(buscar(c, "conductor")->etiqueta, QStringLiteral("Conductor (dato anterior)"));
        // Here "riesgo" belongs to the home block, so it carries that block's own label and no
        // suffix.
        QCOMPARE(buscar(c, "riesgo")->etiqueta, QStringLiteral("Dirección asegurada"));
    }

    // A stored value that the lists don't know is added as the last option, so the form can still
    // show it: 15 branches become 16 with "Ramo antiguo". Known values such as "Hogar" and "AXA"
    // leave both lists at 15.
    void valorActualSeOfrece() {
        EntornoPrueba e;
        const QList<Campo> c =
            camposPoliza(json::object{{"ramo", "Ramo antiguo"}, {"compania", "Aseguradora Vieja"}});
        QCOMPARE(buscar(c, "ramo")->opciones.last(), QStringLiteral("Ramo antiguo"));
        QCOMPARE(buscar(c, "ramo")->opciones.size(), 16);
        QCOMPARE(buscar(c, "compania")->opciones.last(), QStringLiteral("Aseguradora Vieja"));
        const QList<Campo> d = camposPoliza(json::object{{"ramo", "Hogar"}, {"compania", "AXA"}});
        QCOMPARE(buscar(d, "ramo")->opciones.size(), 15);
        QCOMPARE(buscar(d, "compania")->opciones.size(), 15);
    }

    void conActual_data() {
        QTest::addColumn<QStringList>("lista");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QStringList>("res");
        QTest::newRow("nuevo al final") << QStringList{"a", "b"} << "c" << QStringList{"a", "b", "c"};
        QTest::newRow("ya está") << QStringList{"a", "b"} << "a" << QStringList{"a", "b"};
        QTest::newRow("vacío") << QStringList{"a"} << "" << QStringList{"a"};
        // The match is case-sensitive: "A" is not taken for "a" and is added beside it.
        QTest::newRow("mayúsculas distintas") << QStringList{"a"} << "A" << QStringList{"a", "A"};
    }
    void conActual() {
        QFETCH(QStringList, lista);
        QFETCH(QString, actual);
        QFETCH(QStringList, res);
        // The :: is needed because the test slot has the same name and would hide the free
        // function.
        QCOMPARE(::conActual(lista, actual), res);
    }

    void gruposYClaves() {
        QCOMPARE(claves(camposGrupo("vida")),
                 (QStringList{"_s", "capitalFallecimiento", "capitalInvalidez", "dobleCapital",
                              "tripleCapital", "beneficiarios"}));
        // An unknown group name falls back to "otros" instead of giving an empty list.
        QCOMPARE(camposGrupo("desconocido"), camposGrupo("otros"));
        QCOMPARE(claves(camposGrupo("comercio")),
                 (QStringList{"_s", "riesgo", "actividad", "regimenLocal", "capitalContinente",
                              "capitalContenido", "capitalRC", "coberturas"}));
        // The list is a temporary that lives until the end of the full expression, which covers
        // the comparison. Keeping the pointer from buscar for a later statement would leave it
        // dangling.
        QCOMPARE(buscar(camposGrupo("hogar"), "coberturas")->opciones.last(),
                 QStringLiteral("Joyas y objetos de valor"));
        QCOMPARE(buscar(camposGrupo("comercio"), "coberturas")->opciones.size(), 11);
        QCOMPARE(buscar(camposGrupo("comunidades"), "capitalContinente")->etiqueta,
                 QStringLiteral("Capital continente / edificio (€)"));
        // Each block must open with its "_s" heading and hold no required field.
        for (const char* g : {"autos", "hogar", "comunidades", "comercio", "vida", "salud", "otros"}) {
            QCOMPARE(camposGrupo(g).first().clave, QStringLiteral("_s"));
            for (const Campo& c : camposGrupo(g))
                QVERIFY(!c.obligatorio);
        }
        // The keys of the blocks without the "_s" heading. Being a set, it holds "riesgo" once
        // although several blocks use it, and order does not count. A new block key has to be
        // added here too.
        const QSet<QString> esperadas = {"matricula",
                                         "vehiculo",
                                         "conductor",
                                         "garantias",
                                         "franquicia",
                                         "riesgo",
                                         "capitalContinente",
                                         "capitalContenido",
                                         "coberturas",
                                         "capitalRC",
                                         "actividad",
                                         "regimenLocal",
                                         "capitalFallecimiento",
                                         "capitalInvalidez",
                                         "dobleCapital",
                                         "tripleCapital",
                                         "beneficiarios",
                                         "asegurados",
                                         "copago",
                                         "copagoDetalle",
                                         "capitalAsegurado"};
        QCOMPARE(clavesDeGrupo(), esperadas);
    }
};

// Runs the slots with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCamposPoliza)
#include "test_campos_poliza.moc"
