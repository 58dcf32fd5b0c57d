/*
 * Checks the functions that write dates, counts and person records as Spanish text, and the one
 * that reads a typed date back. The tables are data-driven: Qt Test runs each `_data` slot first,
 * then calls the slot of the same name once per row, which fetches the columns by name and
 * compares the function's result with the expected text or date. The remaining slots check single
 * cases directly. The tests share no state, so they can run alone or in any order, and they run
 * without a GUI application.
 */
#include "base/formatos.h"

#include <QTest>

class TestFormatos : public QObject {
    Q_OBJECT

private slots:
    // One row feeds all six date formats, so a new row must give its values in the order of the
    // columns above it. The column names and types here must match the QFETCH lines in `fechas`.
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
        // September is the month shortened to four letters, "sept", where the other rows take
        // three. The accent of "miércoles" must survive in the short form "mié".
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
        // The year 999 shows where padding applies: the two numeric forms fill it to four digits
        // (0999), while the forms with words write it as it is.
        QTest::newRow("año de tres cifras") << QDate(999, 1, 5) << "0999-01-05"
                                            << "05/01/0999"
                                            << "sábado, 5 ene 999"
                                            << "sáb 5 ene"
                                            << "sábado, 5 de enero de 999"
                                            << "enero de 999";
        // An invalid date must give empty text in all six formats, not a placeholder or a stray
        // separator.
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
        // Each function is paired with its own column. `fDiaPagina` and `fDiaCorto` are easy to
        // swap: the first writes the whole weekday and the year, the second shortens the weekday
        // and leaves the year out.
        QCOMPARE(fIso(fecha), iso);
        QCOMPARE(fFecha(fecha), corta);
        QCOMPARE(fDiaPagina(fecha), pagina);
        QCOMPARE(fDiaCorto(fecha), diaCorto);
        QCOMPARE(fDiaLargo(fecha), largo);
        QCOMPARE(fMesAnio(fecha), mes);
    }

    void fechaEscrita_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("fecha");
        // The expected result for text that must be refused. Invalid dates compare equal to a
        // default QDate, so comparing with this one is enough.
        const QDate nada;
        // Day first, whatever the separator; two-digit years are this century's.
        QTest::newRow("d/M/yy") << "1/3/27" << QDate(2027, 3, 1);
        // Read month first, this would be 3 February, so the row fails if the order is ever turned
        // round.
        QTest::newRow("d/M/yyyy") << "2/3/2027" << QDate(2027, 3, 2);
        QTest::newRow("dd/MM/yyyy") << "01/03/2027" << QDate(2027, 3, 1);
        QTest::newRow("dd-MM-yyyy") << "01-03-2027" << QDate(2027, 3, 1);
        QTest::newRow("d.M.yyyy") << "1.3.2027" << QDate(2027, 3, 1);
        // Without separators the length decides the split: eight figures are 2+2+4 and six are
        // 2+2+2, so "010327" gives 01, 03 and 27, that is 1 March 2027.
        QTest::newRow("ddMMyyyy") << "01032027" << QDate(2027, 3, 1);
        QTest::newRow("ddMMyy") << "010327" << QDate(2027, 3, 1);
        QTest::newRow("ISO") << "2027-03-01" << QDate(2027, 3, 1);
        // Blanks are accepted around the whole text and also between the figures and their
        // separators.
        QTest::newRow("blancos alrededor") << "  1 / 3 / 2027 " << QDate(2027, 3, 1);
        QTest::newRow("día 13 no es un mes") << "13/12/2026" << QDate(2026, 12, 13);
        QTest::newRow("29 de febrero bisiesto") << "29/2/2028" << QDate(2028, 2, 29);
        // Two-digit years: all of them 20yy, also those a person might mean as 19yy.
        QTest::newRow("yy 00") << "1/1/00" << QDate(2000, 1, 1);
        // Only two-figure years get a century: 99 becomes 2099, while 1999 written in full stays
        // 1999.
        QTest::newRow("yy 99") << "5/6/99" << QDate(2099, 6, 5);
        QTest::newRow("yyyy 1999") << "5/6/1999" << QDate(1999, 6, 5);
        // Days that do not exist.
        QTest::newRow("31 de febrero") << "31/2/2027" << nada;
        QTest::newRow("29 de febrero no bisiesto") << "29/2/2027" << nada;
        QTest::newRow("día 0") << "0/1/2027" << nada;
        QTest::newRow("mes 0") << "1/0/2027" << nada;
        // There is no falling back to month first: this must be refused, not turned into 13
        // January.
        QTest::newRow("mes 13") << "1/13/2027" << nada;
        QTest::newRow("31 de abril junto") << "31042027" << nada;
        // QDate has no year 0, so four zeros are a refused year, unlike the two zeros above that
        // mean 2000.
        QTest::newRow("año 0000") << "1/1/0000" << nada;
        // Figures that are not a date.
        QTest::newRow("año de tres cifras") << "1/3/202" << nada;
        QTest::newRow("año de una cifra") << "1/3/7" << nada;
        QTest::newRow("sin año") << "1/3" << nada;
        // The second separator must be the same as the first.
        QTest::newRow("separadores mezclados") << "1/3-2027" << nada;
        // Seven figures would be 1 March 2027 if a leading zero were added, but the reader must
        // not guess where to split them.
        QTest::newRow("siete cifras") << "1032027" << nada;
        QTest::newRow("texto") << "mañana" << nada;
        QTest::newRow("signo") << "-1/3/2027" << nada;
        QTest::newRow("vacío") << "" << nada;
        QTest::newRow("blancos") << "   " << nada;
        // These characters spell 1/3/2027 and Unicode counts them as digits, so a reader built on
        // QChar::isDigit would let them through. They must be refused.
        QTest::newRow("cifras árabes") << "١/٣/٢٠٢٧" << nada;
    }
    void fechaEscrita() {
        QFETCH(QString, texto);
        QFETCH(QDate, fecha);
        QCOMPARE(leerFechaEscrita(texto), fecha);
    }

    // Counts read the Spanish way: a dot between thousands from five digits on only.
    void cuentas_data() {
        // The rows cast their numbers because Qt Test checks each value against the type of its
        // column, and a plain literal would be an int.
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("texto");
        QTest::newRow("cero") << qint64(0) << "0";
        QTest::newRow("cuatro cifras") << qint64(9999) << "9999";
        QTest::newRow("mil doscientos") << qint64(1200) << "1200";
        QTest::newRow("cinco cifras") << qint64(10000) << "10.000";
        QTest::newRow("clientes") << qint64(25577) << "25.577";
        QTest::newRow("seis cifras") << qint64(100220) << "100.220";
        QTest::newRow("siete cifras") << qint64(1234567) << "1.234.567";
        QTest::newRow("negativa") << qint64(-10220) << "-10.220";
        // The sign does not count as a figure: "-9999" is five characters long but has four
        // figures, so it gets no dot.
        QTest::newRow("negativa corta") << qint64(-9999) << "-9999";
    }
    void cuentas() {
        QFETCH(qint64, n);
        QFETCH(QString, texto);
        QCOMPARE(fCuenta(n), texto);
    }

    // `persona` is JSON text that the test parses. The name and the surnames are joined with one
    // blank, and a part that is missing, null or only blanks is left out together with that
    // joining blank.
    void nombrePersona_data() {
        QTest::addColumn<QString>("persona");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("ambos") << R"({"nombre":"Ana","apellidos":"García"})"
                               << "Ana García";
        QTest::newRow("nombre en blanco") << R"({"nombre":"   ","apellidos":"García"})"
                                          << "García";
        // Blanks decide only whether a part counts as empty; they are not trimmed: " Ana", a blank
        // and "Gil " give " Ana Gil ".
        QTest::newRow("sin recortar") << R"({"nombre":" Ana","apellidos":"Gil "})"
                                      << " Ana Gil ";
        QTest::newRow("nada") << R"({"dni":"1"})"
                              << "";
        QTest::newRow("nulos") << R"({"nombre":null,"apellidos":null})"
                               << "";
        // A value that is not a string is written as text instead of being dropped.
        QTest::newRow("número") << R"({"nombre":7})"
                                << "7";
    }
    void nombrePersona() {
        QFETCH(QString, persona);
        QFETCH(QString, nombre);
        // The `::` is needed because this slot has the same name as the function under test and
        // hides it inside the class.
        QCOMPARE(::nombrePersona(json::parse(aStd(persona)).as_object()), nombre);
    }

    // `personasDe` takes the objects out of a JSON array and skips the other elements, so Luis,
    // fourth in the array, is at index 1 of the list.
    void personasDeCopia() {
        json::value v = json::parse(R"([{"nombre":"Ana"}, 5, "x", {"nombre":"Luis"}])");
        QList<json::object> ps = personasDe(v);
        QCOMPARE(ps.size(), 2);
        QCOMPARE(ps[1].at("nombre").as_string(), "Luis");
        // The list holds copies: changing a person in it must leave the JSON value it came from
        // untouched.
        ps[0]["nombre"] = "Otra";
        QCOMPARE(v.as_array()[0].as_object().at("nombre").as_string(), "Ana");
        // Input that is not an array gives an empty list, not an exception, and so do both kinds
        // of null.
        QVERIFY(personasDe(json::value("texto")).isEmpty());
        QVERIFY(personasDe(nullptr).isEmpty());
        QVERIFY(personasDe(json::value(nullptr)).isEmpty());
    }

    void dias() {
        const QDateTime tarde(QDate(2025, 3, 30), QTime(23, 59)); // the night of the change to summer time
        const QDateTime manana(QDate(2025, 3, 30), QTime(0, 1));
        QVERIFY(mismoDia(tarde, manana));
        // The calendar date decides, not the time between: these two are one minute apart and
        // still differ, while the pair above spans almost a whole day and matches.
        QVERIFY(!mismoDia(tarde, QDateTime(QDate(2025, 3, 31), QTime(0, 0))));
        const QDateTime s = soloDia(tarde);
        QCOMPARE(s.date(), QDate(2025, 3, 30));
        QCOMPARE(s.time(), QTime(0, 0));
        // In mainland Spain 2:30 happens twice on this date, when the clocks go back. The start of
        // the day must still be midnight.
        QCOMPARE(soloDia(QDateTime(QDate(2025, 10, 26), QTime(2, 30))).time(), QTime(0, 0));
    }

    // Only the first letter is raised and the rest stays as it is, capitals included. Empty text
    // has no first letter and comes back empty.
    void mayusculas() {
        QCOMPARE(mayus(QString()), QString());
        QCOMPARE(mayus("lunes, 3 de marzo de 2025"), QStringLiteral("Lunes, 3 de marzo de 2025"));
        QCOMPARE(mayus("ñu ÑU"), QStringLiteral("Ñu ÑU"));
        QCOMPARE(mayus("é"), QStringLiteral("É"));
    }
};

QTEST_GUILESS_MAIN(TestFormatos)
#include "test_formatos.moc"
