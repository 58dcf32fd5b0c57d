/*
 * Checks how a policy is turned into text: numero reads amounts as people type them, euros writes
 * them in Spanish form, detalleGrupo gives the short list of facts for each kind of insurance, and
 * detallePoliza the full list of label and value. The amount tests come first because the later
 * texts are built on the same forms. Most policies are records in memory; detallePoliza also looks
 * up the client in the store, so its tests open an EntornoPrueba first.
 */
#include "base/formatos.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "seguros/detalle_poliza.h"
#include "seguros/importes.h"

#include <QTest>
#include <cmath>

namespace {

// The policy gets a fixed id but is not saved, so these tests also show that the detail can be
// built from a record that isn't in the store.
Registro poliza(const char* json) {
    Registro r;
    r.id = "p1";
    r.tipo = "poliza";
    r.datos = json::parse(json).as_object();
    return r;
}

// Returns the value of the first line with that label. When there is none it returns a marker text
// and not an empty one, so a missing line can't pass for a line with an empty value.
QString valorDe(const QList<LineaDetalle>& l, const QString& etiqueta) {
    for (const LineaDetalle& x : l)
        if (x.etiqueta == etiqueta) return x.valor;
    return QStringLiteral("<sin línea>");
}

} // namespace

class TestDetallePoliza : public QObject {
    Q_OBJECT

private slots:
    // The rows fix when a point separates thousands and when it is the decimal sign. With a comma
    // present, the comma is the decimal sign. Without one, points count as thousands if they split
    // the number into proper groups of three, as in 12.345.678; otherwise a single point is
    // decimal.
    void numero_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        QTest::newRow("español con euro") << "1.234,56 €" << 1234.56;
        QTest::newRow("punto decimal") << "1234.56" << 1234.56;
        // Exactly three digits follow the point, so this is 1234 and not 1.234.
        QTest::newRow("miles") << "1.234" << 1234.0;
        QTest::newRow("millones") << "12.345.678" << 12345678.0;
        QTest::newRow("decimal con punto") << "12.5" << 12.5;
        QTest::newRow("coma decimal") << "1,5" << 1.5;
        QTest::newRow("blanco de miles") << "1 500" << 1500.0;
        QTest::newRow("letras") << "abc" << 0.0;
        QTest::newRow("vacío") << "" << 0.0;
        // The last group has one digit, so the points are not thousands, and with two of them it
        // isn't a decimal number either. Unreadable text gives 0, as empty text does.
        QTest::newRow("puntos mal puestos") << "1.234.5" << 0.0;
        QTest::newRow("negativo") << "-12,5" << -12.5;
        QTest::newRow("signo más") << "+7" << 7.0;
        QTest::newRow("exponente") << "1e3" << 1000.0;
        QTest::newRow("euro delante") << "€ 20" << 20.0;
        QTest::newRow("tabulador al final") << "20\t" << 20.0;
        QTest::newRow("sin espacio duro") << QString::fromUtf8("1\u00a0500") << 0.0;
        QTest::newRow("hexadecimal") << "0x10" << 0.0;
        // The first group has four digits, which thousands never have, so the point is decimal.
        // Compare "1.234" above.
        QTest::newRow("cuatro cifras con punto") << "1234.567" << 1234.567;
        QTest::newRow("punto final") << "5." << 5.0;
    }
    void numero() {
        QFETCH(QString, texto);
        QFETCH(double, valor);
        // The :: picks the free function, which the slot of the same name hides.
        QCOMPARE(::numero(texto), valor);
    }

    // Texts for NaN and infinity, and numbers too large for a double such as 1e400, are not turned
    // into 0: numero returns them as they are. It is euros that stops them, by giving an empty
    // text.
    void numeroNoFinito() {
        QVERIFY(std::isnan(::numero("NaN")));
        QVERIFY(std::isinf(::numero("Infinity")));
        QVERIFY(std::isinf(::numero("1e400")));
        QCOMPARE(::euros(::numero("NaN")), QString());
        QCOMPARE(::euros(-INFINITY), QString());
    }

    void euros_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("miles") << 1234.5 << "1.234,50 €";
        QTest::newRow("cero") << 0.0 << "0,00 €";
        // Rounding to two decimals has to come before grouping: 999.999 becomes 1000.00, which
        // then needs a point.
        QTest::newRow("redondeo arriba") << 999.999 << "1.000,00 €";
        QTest::newRow("negativo") << -1234567.891 << "-1.234.567,89 €";
        QTest::newRow("entero") << 12.0 << "12,00 €";
        QTest::newRow("tres cifras") << 999.0 << "999,00 €";
        // The sign must not count as a digit when grouping, or a point would come right after it.
        QTest::newRow("negativo de tres cifras") << -123.0 << "-123,00 €";
        // Large amounts are written out in full, never with an exponent.
        QTest::newRow("grande") << 1e15 << "1.000.000.000.000.000,00 €";
    }
    void euros() {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(::euros(valor), texto);
    }

    // The facts depend on ramo, and each row checks both which ones appear and in what order.
    // Fields that the kind of insurance doesn't use are ignored, like the coberturas of the car
    // policy.
    void detalleGrupo_data() {
        QTest::addColumn<QString>("poliza");
        QTest::addColumn<QStringList>("detalle");
        QTest::newRow("autos") << R"({"ramo":"Automóvil","matricula":"1234ABC","vehiculo":"Seat Ibiza",
            "garantias":["Terceros","Lunas"],"coberturas":["Robo"]})"
                               << QStringList{"1234ABC", "Seat Ibiza", "Terceros, Lunas"};
        // A plate of blanks counts as empty, and garantias given as plain text rather than a list
        // is left out.
        QTest::newRow("autos en blanco")
            << R"({"ramo":"Moto","matricula":"  ","garantias":"Lunas"})" << QStringList{};
        QTest::newRow("hogar") << R"({"ramo":"Hogar","riesgo":"C/ Sol 3","capitalContinente":"150000",
            "capitalContenido":"","coberturas":["Robo","Incendio"]})"
                               << QStringList{"C/ Sol 3", "Continente 150.000,00 €", "Robo, Incendio"};
        // The amounts pass through both conversions: "12.500,5" is read as 12500.5 and written as
        // 12.500,50 €.
        QTest::newRow("comercio") << R"({"ramo":"Comercio","regimenLocal":"Alquilado","capitalRC":"300.000",
            "capitalContenido":"12.500,5"})"
                                  << QStringList{"Alquilado", "Contenido 12.500,50 €", "RC 300.000,00 €"};
        // The flag has to be a JSON true. The text "true" in tripleCapital doesn't count, so no
        // fact appears for it.
        QTest::newRow("vida") << R"({"ramo":"Vida","capitalFallecimiento":"60000","dobleCapital":true,
            "tripleCapital":"true"})"
                              << QStringList{"Fallecimiento 60.000,00 €", "Doble capital"};
        QTest::newRow("salud, uno") << R"({"ramo":"Salud","asegurados":[{"nombre":"Ana","apellidos":"Gil"}],
            "copago":"Con copago","copagoDetalle":"5 € por acto"})"
                                    << QStringList{"1 asegurado: Ana Gil", "Con copago (5 € por acto)"};
        // The loose text in the list isn't an object, so it is neither counted nor named: four
        // entries, three insured. A person with just one part of the name shows that part.
        QTest::newRow("salud, tres") << R"({"ramo":"Salud","asegurados":[{"nombre":"Ana"},{"nombre":"Luis"},
            {"apellidos":"Gil"}, "suelto"],"copago":"Sin copago"})"
                                     << QStringList{"3 asegurados: Ana, Luis, Gil", "Sin copago"};
        QTest::newRow("salud, nadie") << R"({"ramo":"Dental","asegurados":[]})" << QStringList{};
        // "abc" is not empty, so its fact appears, with the 0 that numero gives for unreadable
        // text. An empty list gives no fact.
        QTest::newRow("otros") << R"({"ramo":"Decesos","riesgo":"Familia","capitalAsegurado":"3000",
            "capitalInvalidez":"abc","coberturas":[]})"
                               << QStringList{"Familia", "Capital 3.000,00 €", "Invalidez 0,00 €"};
        // Without a ramo, the capital still appears, and a JSON number works as well as a text.
        QTest::newRow("sin ramo") << R"({"capitalFallecimiento":1500})"
                                  << QStringList{"Fallecimiento 1.500,00 €"};
    }
    void detalleGrupo() {
        QFETCH(QString, poliza);
        QFETCH(QStringList, detalle);
        EntornoPrueba e;
        // The fetched column poliza hides the helper of the same name, hence ::poliza for the
        // function.
        QCOMPARE(::detalleGrupo(::poliza(poliza.toUtf8().constData())), detalle);
    }

    void detallePoliza() {
        EntornoPrueba e; // today is 2025-03-07
        Almacen& a = Almacen::yo();
        const RegistroPtr c = a.guardar("cliente", json::object{{"nombre", "Ana"},
                                                                {"apellidos", "García López"},
                                                                {"telefono", "910000000"},
                                                                {"movil", "600111222"}});
        // The empty number and the link of blanks must leave no line. The second insured person's
        // date, 3/2/1980, isn't in year-month-day form and is left out of that person's text.
        Registro p = poliza(R"({"ramo":"Salud","compania":"AXA","numero":"","estado":"Vigente",
            "efecto":"2024-06-01","vencimiento":"2024-06-01","renovacion":"Anual","prima":"420",
            "formaPago":"Semestral","asegurados":[{"nombre":"Ana","apellidos":"García","dni":"1X",
            "fechaNacimiento":"1980-02-03","parentesco":"Titular"},{"nombre":"Leo","fechaNacimiento":"3/2/1980"}],
            "copago":"Sin copago","notas":"Dos\nlíneas","enlace":"  "})");
        // The client's id is known once it has been saved, so it is added to the record
        // afterwards.
        p.datos["clienteId"] = aJ(c->id);
        const QList<LineaDetalle> l = ::detallePoliza(p);
        // The mobile goes before the landline, and the insured people take one row each within a
        // single value. The yearly policy due on 2024-06-01 next renews on 01/06/2025, while the
        // stored date keeps its own line.
        const QList<LineaDetalle> esperado = {
            {"Cliente", "García López, Ana"},
            {"Teléfono", "600111222 · 910000000"},
            {"Renueva", "01/06/2025"},
            {"Ramo", "Salud"},
            {"Compañía", "AXA"},
            {"Estado", "Vigente"},
            {"Fecha de efecto", "01/06/2024"},
            {"Fecha de vencimiento / renovación", "01/06/2024"},
            {"Se renueva", "Anual"},
            {"Prima", "420,00 € (semestral)"},
            {"Asegurados", "Ana García · 1X · nac. 03/02/1980 · Titular\nLeo"},
            {"Copago", "Sin copago"},
            {"Observaciones", "Dos\nlíneas"},
        };
        // Compares the whole list, so an extra line, a missing one or a change of order fails.
        QCOMPARE(l, esperado);
    }

    // The client id matches no stored client, so the client and phone lines are left out and the
    // list starts with Ramo. An empty form of payment leaves the premium without brackets, and an
    // empty capital gives no line.
    void detalleSinClienteNiFormaDePago() {
        EntornoPrueba e;
        Registro p = poliza(R"({"clienteId":"nadie","ramo":"Vida","prima":"420","formaPago":"",
            "estado":"Anulada","vencimiento":"2025-04-01","dobleCapital":true,"capitalInvalidez":"",
            "capitalFallecimiento":"1.000"})");
        const QList<LineaDetalle> l = ::detallePoliza(p);
        QCOMPARE(valorDe(l, "Cliente"), QStringLiteral("<sin línea>"));
        QCOMPARE(valorDe(l, "Teléfono"), QStringLiteral("<sin línea>"));
        QCOMPARE(valorDe(l, "Renueva"), QStringLiteral("<sin línea>")); // cancelled: no next renewal
        QCOMPARE(valorDe(l, "Prima"), QStringLiteral("420,00 €"));
        QCOMPARE(valorDe(l, "Forma de pago"), QStringLiteral("<sin línea>"));
        QCOMPARE(valorDe(l, "Doble capital por accidente"), QStringLiteral("Sí"));
        QCOMPARE(valorDe(l, "Capital por fallecimiento"), QStringLiteral("1.000,00 €"));
        QCOMPARE(valorDe(l, "Capital por invalidez"), QStringLiteral("<sin línea>"));
        QCOMPARE(l.first().etiqueta, QStringLiteral("Ramo"));
    }

    void detalleDeDatoAnteriorYMultiple() {
        EntornoPrueba e;
        Registro p = poliza(R"({"ramo":"Hogar","matricula":"1234ABC","coberturas":"Robo","capitalRC":"5"})");
        const QList<LineaDetalle> l = ::detallePoliza(p);
        // A plate isn't a home field, yet it is still shown, with the label marked as earlier
        // data, so a value left from another ramo isn't lost from view. capitalRC below doesn't
        // get this treatment.
        QCOMPARE(valorDe(l, "Matrícula (dato anterior)"), QStringLiteral("1234ABC"));
        QCOMPARE(valorDe(l, "Coberturas"), QStringLiteral("<sin línea>"));            // not a list
        QCOMPARE(valorDe(l, "Responsabilidad civil"), QStringLiteral("<sin línea>")); // not a home field
    }
};

// Supplies main() with no graphical application; the .moc include below is needed for the class
// defined here.
QTEST_GUILESS_MAIN(TestDetallePoliza)
#include "test_detalle_poliza.moc"
