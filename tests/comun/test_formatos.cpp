/*
 * Checks the Spanish texts made from dates, the display name of a person, the list of people taken
 * out of a JSON value, and the helpers that compare days and raise a first letter. Dates and names
 * are table tests: a function ending in _data fills the rows and Qt Test runs its namesake once
 * for each. The other tests hold their values inline. They share no state, so each can run alone
 * and in any order.
 */
#include "comun/formatos.h"

#include <QTest>

class TestFormatos : public QObject {
    Q_OBJECT

private slots:
    void fechas_data() {
        QTest::addColumn<QDate>("fecha");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("corta");
        QTest::addColumn<QString>("pagina");
        QTest::addColumn<QString>("diaCorto");
        QTest::addColumn<QString>("largo");
        QTest::addColumn<QString>("mes");
        QTest::newRow("lunes de marzo") << QDate(2025, 3, 3) << "2025-03-03"
                                        << "03/03/2025"
                                        << "lunes, 3 mar 2025"
                                        << "lun 3 mar"
                                        << "lunes, 3 de marzo de 2025"
                                        << "marzo de 2025";
        // September shortens to four letters, "sept", while March and December give three, so the
        // short month cannot be got by cutting the name at a fixed length.
        QTest::newRow("miércoles de septiembre") << QDate(2025, 9, 17) << "2025-09-17"
                                                 << "17/09/2025"
                                                 << "miércoles, 17 sept 2025"
                                                 << "mié 17 sept"
                                                 << "miércoles, 17 de septiembre de 2025"
                                                 << "septiembre de 2025";
        QTest::newRow("sábado de diciembre") << QDate(2026, 12, 26) << "2026-12-26"
                                             << "26/12/2026"
                                             << "sábado, 26 dic 2026"
                                             << "sáb 26 dic"
                                             << "sábado, 26 de diciembre de 2026"
                                             << "diciembre de 2026";
        // The numeric forms pad the year to four digits, "0999", and the worded forms do not,
        // "999". A change to one family must not spread to the other.
        QTest::newRow("año de tres cifras") << QDate(999, 1, 5) << "0999-01-05"
                                            << "05/01/0999"
                                            << "sábado, 5 ene 999"
                                            << "sáb 5 ene"
                                            << "sábado, 5 de enero de 999"
                                            << "enero de 999";
        // A default QDate is invalid, and each format must answer it with empty text, not with
        // separators or a stray "de".
        QTest::newRow("sin fecha") << QDate() << ""
                                   << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "";
    }
    void fechas() {
        QFETCH(QDate, fecha);
        QFETCH(QString, iso);
        QFETCH(QString, corta);
        QFETCH(QString, pagina);
        QFETCH(QString, diaCorto);
        QFETCH(QString, largo);
        QFETCH(QString, mes);
        // QCOMPARE leaves the function at the first mismatch, so a failure here hides the results
        // of the formats below it for that row.
        QCOMPARE(fIso(fecha), iso);
        QCOMPARE(fFecha(fecha), corta);
        QCOMPARE(fDiaPagina(fecha), pagina);
        QCOMPARE(fDiaCorto(fecha), diaCorto);
        QCOMPARE(fDiaLargo(fecha), largo);
        QCOMPARE(fMesAnio(fecha), mes);
    }

    void nombrePersona_data() {
        QTest::addColumn<QString>("persona");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("ambos") << R"({"nombre":"Ana","apellidos":"García"})"
                               << "Ana García";
        // A name made only of blanks counts as absent, so no space is left in front of the
        // surname.
        QTest::newRow("nombre en blanco") << R"({"nombre":"   ","apellidos":"García"})"
                                          << "García";
        // Parts that do hold text are joined untouched: " Ana", a space and "Gil " give " Ana Gil
        // ".
        QTest::newRow("sin recortar") << R"({"nombre":" Ana","apellidos":"Gil "})"
                                      << " Ana Gil ";
        QTest::newRow("nada") << R"({"dni":"1"})"
                              << "";
        QTest::newRow("nulos") << R"({"nombre":null,"apellidos":null})"
                               << "";
        // A number is shown as its text instead of being dropped, while the JSON nulls above count
        // as absent.
        QTest::newRow("número") << R"({"nombre":7})"
                                << "7";
    }
    void nombrePersona() {
        QFETCH(QString, persona);
        QFETCH(QString, nombre);
        // The leading :: is needed because inside the class the bare name finds this test method,
        // which takes no arguments.
        QCOMPARE(::nombrePersona(json::parse(aStd(persona)).as_object()), nombre);
    }

    void personasDeCopia() {
        // Elements that are not objects are skipped: of four, two remain, and Luis moves from
        // index 3 to index 1.
        json::value v = json::parse(R"([{"nombre":"Ana"}, 5, "x", {"nombre":"Luis"}])");
        QList<json::object> ps = personasDe(v);
        QCOMPARE(ps.size(), 2);
        QCOMPARE(ps[1].at("nombre").as_string(), "Luis");
        // Changing the returned list must leave the source value alone, so the objects have to be
        // copies.
        ps[0]["nombre"] = "Otra";
        QCOMPARE(v.as_array()[0].as_object().at("nombre").as_string(), "Ana");
        // Text, a bare nullptr and a JSON null all give an empty list, so callers can loop over
        // the result without checking the type first.
        QVERIFY(personasDe(json::value("texto")).isEmpty());
        QVERIFY(personasDe(nullptr).isEmpty());
        QVERIFY(personasDe(json::value(nullptr)).isEmpty());
    }

    void dias() {
        const QDateTime tarde(QDate(2025, 3, 30), QTime(23, 59)); // the night of the change to summer time
        const QDateTime manana(QDate(2025, 3, 30), QTime(0, 1));
        // Only the calendar date counts: 00:01 and 23:59 are almost a day apart and match, while
        // 23:59 and the next 00:00 are one minute apart and do not.
        QVERIFY(mismoDia(tarde, manana));
        QVERIFY(!mismoDia(tarde, QDateTime(QDate(2025, 3, 31), QTime(0, 0))));
        const QDateTime s = soloDia(tarde);
        QCOMPARE(s.date(), QDate(2025, 3, 30));
        QCOMPARE(s.time(), QTime(0, 0));
        // In Spain the clocks go back on this date and 02:30 happens twice; the result must still
        // be midnight.
        QCOMPARE(soloDia(QDateTime(QDate(2025, 10, 26), QTime(2, 30))).time(), QTime(0, 0));
    }

    void mayusculas() {
        QCOMPARE(mayus(QString()), QString());
        // Only the first character changes, so "marzo" keeps its small letter.
        QCOMPARE(mayus("lunes, 3 de marzo de 2025"), QStringLiteral("Lunes, 3 de marzo de 2025"));
        // The first letter may lie outside ASCII, so raising it byte by byte would not do.
        QCOMPARE(mayus("ñu ÑU"), QStringLiteral("Ñu ÑU"));
        QCOMPARE(mayus("é"), QStringLiteral("É"));
    }
};

QTEST_GUILESS_MAIN(TestFormatos)
#include "test_formatos.moc"
