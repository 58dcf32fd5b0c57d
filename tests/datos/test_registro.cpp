/*
 * Pins down how a record reads its loosely typed JSON data and how it converts to and from JSON.
 * Records are built in memory from small JSON literals, so no store, file or service is involved.
 * The table-driven tests take one row at a time from the _data slot of the same name, and the
 * remaining tests compare whole serialized texts or a round trip. The tests share no state, so
 * they can run in any order.
 */
#include "datos/registro.h"

#include <QTest>

namespace {
// Leaves mod, borrado and sucio at their defaults, so a test sets the ones it depends on. The text
// must hold a JSON object.
Registro con(const char* datosJson) {
    Registro r;
    r.id = QStringLiteral("a");
    r.tipo = QStringLiteral("cita");
    r.datos = json::parse(datosJson).as_object();
    return r;
}
} // namespace

class TestRegistro : public QObject {
    Q_OBJECT

private slots:
    // Every row reads the same key, "k", through all four accessors. A value that an accessor
    // cannot convert gives "", false, 0 or an invalid date, the same as a missing key.
    void accesores_data() {
        QTest::addColumn<QString>("datos");
        QTest::addColumn<QString>("s");
        QTest::addColumn<bool>("b");
        QTest::addColumn<qint64>("i");
        QTest::addColumn<QDate>("f");
        QTest::newRow("falta") << R"({})"
                               << "" << false << qint64(0) << QDate();
        QTest::newRow("null") << R"({"k":null})"
                              << "" << false << qint64(0) << QDate();
        QTest::newRow("numero decimal") << R"({"k":12.7})"
                                        << "12.7" << false << qint64(12) << QDate();
        // Fractions are cut towards zero: -12.7 gives -12, where rounding down would give -13.
        QTest::newRow("negativo decimal") << R"({"k":-12.7})"
                                          << "-12.7" << false << qint64(-12) << QDate();
        QTest::newRow("texto entero") << R"({"k":"12"})"
                                      << "12" << false << qint64(12) << QDate();
        // A number inside a text counts only if the whole text is an integer: "12" gives 12, but
        // "12.5" gives 0 and not 12, unlike the JSON number 12.7.
        QTest::newRow("texto decimal") << R"({"k":"12.5"})"
                                       << "12.5" << false << qint64(0) << QDate();
        // Only a JSON true reads as true; the text "true" does not.
        QTest::newRow("texto true") << R"({"k":"true"})"
                                    << "true" << false << qint64(0) << QDate();
        QTest::newRow("true") << R"({"k":true})"
                              << "true" << true << qint64(0) << QDate();
        QTest::newRow("fecha") << R"({"k":"2024-03-05"})"
                               << "2024-03-05" << false << qint64(0) << QDate(2024, 3, 5);
        // The time after the date is dropped; the text accessor still returns it whole.
        QTest::newRow("fecha con hora") << R"({"k":"2024-03-05T10:00:00"})"
                                        << "2024-03-05T10:00:00" << false << qint64(0) << QDate(2024, 3, 5);
        QTest::newRow("fecha espanola") << R"({"k":"31/12/2024"})"
                                        << "31/12/2024" << false << qint64(0) << QDate();
        QTest::newRow("vacio") << R"({"k":""})"
                               << "" << false << qint64(0) << QDate();
        // A list has no plain text of its own, so its compact JSON is returned.
        QTest::newRow("lista") << R"({"k":[1,"a"]})"
                               << R"([1,"a"])" << false << qint64(0) << QDate();
    }
    void accesores() {
        QFETCH(QString, datos);
        const Registro r = con(datos.toUtf8().constData());
        QTEST(r.s("k"), "s");
        QTEST(r.b("k"), "b");
        QTEST(r.i("k"), "i");
        QTEST(r.f("k"), "f");
    }

    // Dates of ten characters are read without the text parse: every such text must give what
    // the parse gives.
    void fechaDeDiezComoElTexto_data() {
        QTest::addColumn<QString>("texto");
        // Each text has exactly ten characters, so length alone cannot tell good from bad: leap
        // days, months and days out of range, year zero, other separators, and spaces or letters
        // among the digits.
        for (const char* t :
             {"2024-03-05", "2024-02-29", "2023-02-29", "2024-02-30", "2024-13-01", "2024-00-10",
              "2024-04-31", "0000-01-01", "0001-01-01", "9999-12-31", "2024/03/05", "2024.03.05",
              "2024-03-5 ", "2024-3-05x", " 2024-03-0", "2024-03-0a", "abcd-ef-gh"})
            QTest::newRow(t) << QString::fromLatin1(t);
        // Ten characters whose digits are not ASCII, which a check by Unicode digit class would
        // let through.
        QTest::newRow("cifras arabes") << QStringLiteral("٢٠٢٤-٠٣-٠٥");
    }
    void fechaDeDiezComoElTexto() {
        QFETCH(QString, texto);
        json::object o;
        o["k"] = aJ(texto);
        Registro r;
        r.datos = o;
        // The expected value is computed by Qt, not written in the table, so the rule tested is
        // agreement with the parse, whichever texts it accepts.
        QCOMPARE(r.f("k"), QDate::fromString(texto, Qt::ISODate));
    }

    void formasJsonEnOrden() {
        Registro r = con(R"({"titulo":"Visita","n":1})");
        r.mod = 42;
        r.sucio = true;
        // Compared as text, so the order of the keys counts too.
        QCOMPARE(
            QString::fromStdString(json::serialize(r.aJson())),
            R"({"id":"a","tipo":"cita","datos":{"titulo":"Visita","n":1},"mod":42,"borrado":false,"sucio":true})");
        // The service's form carries datos as a string of JSON, hence the doubled escaping, and
        // leaves out sucio, which is local state.
        QCOMPARE(QString::fromStdString(json::serialize(r.aServidor())),
                 "{\"id\":\"a\",\"tipo\":\"cita\",\"datos\":\"{\\\"titulo\\\":\\\"Visita\\\",\\\"n\\\":1}\","
                 "\"mod\":42,\"borrado\":false}");
    }

    void deJson_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<bool>("borrado");
        QTest::addColumn<bool>("sucio");
        QTest::addColumn<qint64>("mod");
        QTest::newRow("completo") << R"({"id":"x","tipo":"t","datos":{},"mod":5,"borrado":true,"sucio":true})"
                                  << true << true << true << qint64(5);
        QTest::newRow("sin datos") << R"({"id":"x","tipo":"t","mod":5})" << true << false << false
                                   << qint64(5);
        // The fraction is dropped, so 5.9 is read as 5.
        QTest::newRow("mod con fraccion")
            << R"({"id":"x","tipo":"t","mod":5.9})" << true << false << false << qint64(5);
        // Flags of the wrong type read as false and do not reject the record, whereas a wrong type
        // in id, mod or datos does.
        QTest::newRow("borrado texto") << R"({"id":"x","tipo":"t","mod":1,"borrado":"true","sucio":1})"
                                       << true << false << false << qint64(1);
        QTest::newRow("sin mod") << R"({"id":"x","tipo":"t"})" << false << false << false << qint64(0);
        QTest::newRow("mod texto") << R"({"id":"x","tipo":"t","mod":"5"})" << false << false << false
                                   << qint64(0);
        QTest::newRow("id numero") << R"({"id":1,"tipo":"t","mod":5})" << false << false << false
                                   << qint64(0);
        QTest::newRow("sin tipo") << R"({"id":"x","mod":5})" << false << false << false << qint64(0);
        QTest::newRow("datos lista") << R"({"id":"x","tipo":"t","mod":5,"datos":[]})" << false << false
                                     << false << qint64(0);
        QTest::newRow("no objeto") << R"([1])" << false << false << false << qint64(0);
    }
    void deJson() {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QString error;
        const auto r = Registro::deJson(json::parse(texto.toStdString()), &error);
        QCOMPARE(r.has_value(), valido);
        // For a rejected row the remaining columns are only fillers; returning here also keeps the
        // empty optional from being dereferenced below.
        if (!valido) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QTEST(r->borrado, "borrado");
        QTEST(r->sucio, "sucio");
        QTEST(r->mod, "mod");
    }

    void deJsonIdaYVuelta() {
        Registro r = con(R"({"nombre":"Íñigo Ñúñez","lista":[1,2,{"a":null}]})");
        // Too large for 32 bits, so a narrowing anywhere on the way would show.
        r.mod = 1741335330001;
        r.borrado = true;
        const auto leido = Registro::deJson(json::value(r.aJson()));
        QVERIFY(leido);
        QCOMPARE(leido->datos, r.datos);
        QCOMPARE(leido->mod, r.mod);
        QCOMPARE(leido->s("nombre"), QStringLiteral("Íñigo Ñúñez"));
    }
};

QTEST_GUILESS_MAIN(TestRegistro)
#include "test_registro.moc"
