/*
 * Checks which appointments, tasks, anniversaries and renewals the agenda puts on a given day, and
 * in what order. The table tests build a record in memory and ask the occurrence test directly.
 * The others fill a store and compare the day lists with expected titles or, by id, with the plain
 * walks in `referencia`, which serve as the model for the indexed lists. Each slot that needs a
 * store makes its own environment, so no records pass from one slot to the next.
 */
#include "agenda_aleatoria.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "referencias.h"
#include "seccion_agenda/contenido_dia.h"
#include "seguros/renovaciones.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

namespace {

// A record in memory that is not saved, enough for the occurrence test. A null `repetir` leaves
// the field out while an empty one stores an empty text, and the tables try both.
Registro cita(const QString& fecha, const QString& repetir) {
    Registro r;
    r.tipo = "cita";
    r.datos["fecha"] = aJ(fecha);
    if (!repetir.isNull()) r.datos["repetir"] = aJ(repetir);
    return r;
}

// Keeps the order of the list, so comparing titles checks the sorting as well as the contents.
QStringList titulos(const QList<RegistroPtr>& l) {
    QStringList res;
    for (const RegistroPtr& r : l)
        res << r->s("titulo");
    return res;
}

// Ids tell apart records with equal titles and times, so a comparison also fails when two such
// records change places.
QStringList idsDe(const QList<RegistroPtr>& l) {
    QStringList res;
    for (const RegistroPtr& r : l)
        res << r->id;
    return res;
}

// A policy can renew more than once in a long range, so its id alone would not say which renewal
// is meant; the date is added after an @.
QStringList idsDe(const QList<Renovacion>& l) {
    QStringList res;
    for (const Renovacion& r : l)
        res << r.poliza->id + QLatin1Char('@') + r.fecha.toString(Qt::ISODate);
    return res;
}

// The day lists and the renewals of the indexes against the plain walks over the store.
void comoElRecorridoSimple() {
    // The 98 days cross a year end, the end of a 28-day February and the change to summer time on
    // 30 March. QCOMPARE returns from this helper alone, not from the slot that calls it, so the
    // call is best kept as the last step of a test.
    for (QDate d(2024, 12, 30); d <= QDate(2025, 4, 6); d = d.addDays(1)) {
        QCOMPARE(idsDe(citasDelDia(d)), idsDe(referencia::citasDelDia(d)));
        QCOMPARE(idsDe(tareasDelDia(d)), idsDe(referencia::tareasDelDia(d)));
        QCOMPARE(idsDe(aniversariosDelDia(d)), idsDe(referencia::aniversariosDelDia(d)));
    }
    // One range is a single month, the other twelve years, in which a policy may come up several
    // times.
    for (const auto& [desde, hasta] :
         {std::pair{QDate(2025, 3, 1), QDate(2025, 3, 31)}, std::pair{QDate(2019, 1, 1), QDate(2031, 1, 1)}})
        QCOMPARE(idsDe(renovacionesEntre(desde, hasta)), idsDe(referencia::renovacionesEntre(desde, hasta)));
}

} // namespace

// The slot `citaEnDia` hides the free function of that name inside the class, so the tests call
// `::citaEnDia`.
class TestContenidoDia : public QObject {
    Q_OBJECT

private slots:
    void citaEnDia_data() {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("repetir");
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<bool>("esta");
        QTest::newRow("mismo día") << "2025-03-07"
                                   << "No se repite" << QDate(2025, 3, 7) << true;
        QTest::newRow("otro día") << "2025-03-07"
                                  << "No se repite" << QDate(2025, 3, 8) << false;
        // The null string makes a record without the "repetir" field, which counts as a single
        // appointment.
        QTest::newRow("sin repetir") << "2025-03-07" << QString() << QDate(2025, 3, 7) << true;
        // The day asked is exactly a year later, so an empty text taken for a yearly rule would
        // show up here.
        QTest::newRow("repetir vacío") << "2025-03-07"
                                       << "" << QDate(2026, 3, 7) << false;
        // The option texts are compared exactly. In lower case this is no known rule, so the day a
        // week later is not a hit.
        QTest::newRow("repetir desconocido") << "2025-03-07"
                                             << "cada semana" << QDate(2025, 3, 14) << false;
        QTest::newRow("mensual del 31 en marzo") << "2024-01-31"
                                                 << "Cada mes" << QDate(2024, 3, 31) << true;
        QTest::newRow("mensual del 31 en mayo") << "2024-01-31"
                                                << "Cada mes" << QDate(2024, 5, 31) << true;
        // A month without the 31st is skipped; the appointment does not move to the month's last
        // day. 2024-02-29 is the last day of February and still gives false.
        QTest::newRow("mensual del 31 en febrero") << "2024-01-31"
                                                   << "Cada mes" << QDate(2024, 2, 29) << false;
        QTest::newRow("mensual del 31 en abril") << "2024-01-31"
                                                 << "Cada mes" << QDate(2024, 4, 30) << false;
        QTest::newRow("mensual del 31 en junio") << "2024-01-31"
                                                 << "Cada mes" << QDate(2024, 6, 30) << false;
        QTest::newRow("mensual del 30 en febrero") << "2024-01-30"
                                                   << "Cada mes" << QDate(2024, 2, 29) << false;
        // In a common year the 29 February appointment moves neither back to the 28th nor on to 1
        // March, as this row and the next check.
        QTest::newRow("anual del 29 de febrero, 2025") << "2024-02-29"
                                                       << "Cada año" << QDate(2025, 2, 28) << false;
        QTest::newRow("anual del 29 de febrero, 2025, marzo") << "2024-02-29"
                                                              << "Cada año" << QDate(2025, 3, 1) << false;
        QTest::newRow("anual del 29 de febrero, 2028") << "2024-02-29"
                                                       << "Cada año" << QDate(2028, 2, 29) << true;
        QTest::newRow("anual, otro mes") << "2024-05-10"
                                         << "Cada año" << QDate(2025, 6, 10) << false;
        QTest::newRow("semanal, primer día") << "2025-03-03"
                                             << "Cada semana" << QDate(2025, 3, 3) << true;
        // Clocks go forward on 2025-03-30, so these seven days last 167 hours. Dividing elapsed
        // hours by 24 would give six whole days and miss the date; the count has to be in calendar
        // days.
        QTest::newRow("semanal, cruzando el horario de verano")
            << "2025-03-24"
            << "Cada semana" << QDate(2025, 3, 31) << true;
        // The opposite case: with the change on 2025-10-26 the week lasts 169 hours.
        QTest::newRow("semanal, cruzando el horario de invierno")
            << "2025-10-20"
            << "Cada semana" << QDate(2025, 10, 27) << true;
        QTest::newRow("semanal, día siguiente al cambio") << "2025-03-24"
                                                          << "Cada semana" << QDate(2025, 4, 1) << false;
        // From 2025-03-03 to 2035-03-05 there are 3654 days, 522 whole weeks, with the leap days
        // of 2028 and 2032 among them.
        QTest::newRow("semanal, muy lejos") << "2025-03-03"
                                            << "Cada semana" << QDate(2035, 3, 5) << true;
        // Seven days before the start is also a whole number of weeks, so the rule needs a
        // separate check that the day is not before the first one.
        QTest::newRow("semanal antes del inicio") << "2025-03-10"
                                                  << "Cada semana" << QDate(2025, 3, 3) << false;
        QTest::newRow("mensual antes del inicio") << "2025-03-10"
                                                  << "Cada mes" << QDate(2025, 2, 10) << false;
        QTest::newRow("anual antes del inicio") << "2025-03-10"
                                                << "Cada año" << QDate(2024, 3, 10) << false;
        QTest::newRow("fecha vacía") << ""
                                     << "Cada semana" << QDate(2025, 3, 7) << false;
        QTest::newRow("fecha con barras") << "07/03/2025"
                                          << "No se repite" << QDate(2025, 3, 7) << false;
        // In "fecha" a time after the date is accepted and the day still counts. Exceptions are
        // stricter, as the row "con hora" of the next table shows.
        QTest::newRow("fecha con hora") << "2025-03-07T18:30:00"
                                        << "No se repite" << QDate(2025, 3, 7) << true;
    }
    void citaEnDia() {
        QFETCH(QString, fecha);
        QFETCH(QString, repetir);
        QFETCH(QDate, dia);
        QFETCH(bool, esta);
        QCOMPARE(::citaEnDia(cita(fecha, repetir), dia), esta);
    }

    // Days taken out of a series ("excepciones"): skipped by the occurrence test and by the day
    // lists alike; only exact "yyyy-MM-dd" texts count, and only while the appointment repeats.
    void excepciones_data() {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("repetir");
        QTest::addColumn<QString>("excepciones"); // JSON
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<bool>("esta");
        // The Monday one week after the 2025-03-03 start that most rows use, so the weekly series
        // falls on it unless an exception counts.
        const QDate lunes(2025, 3, 10);
        QTest::newRow("semanal, día quitado") << "2025-03-03"
                                              << "Cada semana"
                                              << R"(["2025-03-10"])" << lunes << false;
        // Taking out the 10th must not end the series: the 17th is still there.
        QTest::newRow("semanal, la semana siguiente sigue")
            << "2025-03-03"
            << "Cada semana"
            << R"(["2025-03-10"])" << QDate(2025, 3, 17) << true;
        // The first day can be taken out too. The series keeps its start, from which the later
        // weeks are counted.
        QTest::newRow("semanal, el primer día quitado") << "2025-03-03"
                                                        << "Cada semana"
                                                        << R"(["2025-03-03"])" << QDate(2025, 3, 3) << false;
        // The entry "x" is no date; it is passed over without spoiling the valid one beside it.
        QTest::newRow("mensual, día quitado") << "2025-01-31"
                                              << "Cada mes"
                                              << R"(["2025-05-31","x"])" << QDate(2025, 5, 31) << false;
        QTest::newRow("anual, otro año sigue") << "2024-02-29"
                                               << "Cada año"
                                               << R"(["2028-02-29"])" << QDate(2032, 2, 29) << true;
        QTest::newRow("anual, día quitado") << "2024-02-29"
                                            << "Cada año"
                                            << R"(["2028-02-29"])" << QDate(2028, 2, 29) << false;
        // The list need not be in date order: the day asked for comes second, after a later one.
        QTest::newRow("varios") << "2025-03-03"
                                << "Cada semana"
                                << R"(["2025-03-17","2025-03-10"])" << lunes << false;
        QTest::newRow("sin ceros") << "2025-03-03"
                                   << "Cada semana"
                                   << R"(["2025-3-10"])" << lunes << true;
        QTest::newRow("con hora") << "2025-03-03"
                                  << "Cada semana"
                                  << R"(["2025-03-10T00:00:00"])" << lunes << true;
        QTest::newRow("un número") << "2025-03-03"
                                   << "Cada semana"
                                   << R"([20250310])" << lunes << true;
        QTest::newRow("una lista dentro") << "2025-03-03"
                                          << "Cada semana"
                                          << R"([["2025-03-10"]])" << lunes << true;
        // A bare text holding the right date is not a list, so nothing is taken out.
        QTest::newRow("no es una lista") << "2025-03-03"
                                         << "Cada semana"
                                         << R"("2025-03-10")" << lunes << true;
        QTest::newRow("lista vacía") << "2025-03-03"
                                     << "Cada semana"
                                     << R"([])" << lunes << true;
        // On an appointment that does not repeat, the exception is ignored even though it names
        // its own day.
        QTest::newRow("sin repetir no cuenta") << "2025-03-10"
                                               << "No se repite"
                                               << R"(["2025-03-10"])" << lunes << true;
        QTest::newRow("repetir desconocido no cuenta") << "2025-03-10"
                                                       << "cada semana"
                                                       << R"(["2025-03-10"])" << lunes << true;
    }
    void excepciones() {
        QFETCH(QString, fecha);
        QFETCH(QString, repetir);
        QFETCH(QString, excepciones);
        QFETCH(QDate, dia);
        QFETCH(bool, esta);
        // Each row is tried twice, first on this loose record and then through the store, so the
        // occurrence test and the indexed lists cannot drift apart unnoticed.
        Registro r = cita(fecha, repetir);
        r.datos["excepciones"] = json::parse(excepciones.toStdString());
        QCOMPARE(::citaEnDia(r, dia), esta);
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        json::object datos = r.datos;
        datos["titulo"] = "serie";
        const RegistroPtr guardada = a.guardar("cita", datos);
        // The store holds this one appointment, so the list has one entry or none.
        QCOMPARE(citasDelDia(dia).size(), esta ? 1 : 0);
        // With 0 as the second argument the full count must still arrive through `total`. Starting
        // at -1 shows whether the call wrote it, since 0 is a valid answer.
        int total = -1;
        citasDelDia(dia, 0, &total);
        QCOMPARE(total, esta ? 1 : 0);
        QCOMPARE(idsDe(citasDelDia(dia)), idsDe(referencia::citasDelDia(dia)));
        // Taking the day out afterwards, then putting it back, is followed by the lists.
        a.guardar("cita", datosSinDia(*guardada, dia), guardada->id);
        // Once the day is taken out a repeating appointment is gone, while a single one stays,
        // because exceptions do not apply to it. This also holds for the rows with a malformed
        // "excepciones": `datosSinDia` has to leave a list that works even when it was given a
        // plain text.
        QCOMPARE(citasDelDia(dia).size(), esta && !citaRepetida(*guardada) ? 1 : 0);
        QCOMPARE(idsDe(citasDelDia(dia)), idsDe(referencia::citasDelDia(dia)));
        // `datos` is the data from before the removal, so saving it under the same id brings back
        // the first result.
        a.guardar("cita", datos, guardada->id);
        QCOMPARE(citasDelDia(dia).size(), esta ? 1 : 0);
    }

    void datosSinDiaConservaLoDemas() {
        Registro r = cita("2025-03-03", "Cada semana");
        // The number and the text that is no date must survive: the function adds a day to the
        // list and does not tidy it.
        r.datos["excepciones"] = json::array{"2025-03-17", 7, "otra cosa"};
        r.datos["clienteId"] = "c1";
        const json::object d = datosSinDia(r, QDate(2025, 3, 10));
        QCOMPARE(d.at("clienteId"), json::value("c1"));
        // The new day goes at the end. The extra parentheses are for the macro, which would
        // otherwise take the commas inside the braces as separating its arguments.
        QCOMPARE(d.at("excepciones"), (json::value(json::array{"2025-03-17", 7, "otra cosa", "2025-03-10"})));
        // The same day twice is listed once.
        r.datos = d;
        // `r` already has the day, so the size stays at the 3 first entries plus 1.
        QCOMPARE(datosSinDia(r, QDate(2025, 3, 10)).at("excepciones").as_array().size(), 4u);
        // Just the real dates come back, in the order of the list and not sorted: the 17th before
        // the 10th.
        QCOMPARE(excepcionesCita(r), (QList<QDate>{QDate(2025, 3, 17), QDate(2025, 3, 10)}));
    }

    void semanalTodoElAnio() {
        // 2025-01-06 is the year's first Monday and 2025-12-29 its last. They are 357 days apart,
        // 51 weeks, which makes 52 occurrences with both ends counted.
        const Registro r = cita("2025-01-06", "Cada semana");
        int dias = 0;
        for (QDate d(2025, 1, 1); d <= QDate(2025, 12, 31); d = d.addDays(1))
            if (::citaEnDia(r, d)) {
                QCOMPARE(d.dayOfWeek(), 1);
                ++dias;
            }
        QCOMPARE(dias, 52);
    }

    void ordenDelDia() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        // Saves an appointment with defaults for the date and the rule. A null `hora` leaves the
        // field out, which is a different case from the empty text also tried below.
        auto nueva = [&](const char* titulo, json::value hora, const char* fecha = "2025-03-07",
                         const char* repetir = "No se repite") {
            json::object d{{"titulo", titulo}, {"fecha", fecha}, {"repetir", repetir}};
            if (!hora.is_null()) d["hora"] = hora;
            return a.guardar("cita", d);
        };
        nueva("diez", "10:00");
        nueva("sin hora", nullptr);
        nueva("nueve y media", "09:30");
        nueva("ocho", "08:00");
        // Weekly from 2025-02-28, so it falls on 2025-03-07 by its rule. It has the same time as
        // "diez", to see how a repeating and a single appointment are ordered on a tie.
        nueva("diez bis", "10:00", "2025-02-28", "Cada semana");
        nueva("vacía", "");
        nueva("otro día", "07:00", "2025-03-08");
        // Saved and then deleted: had it stayed, its 06:00 would put it ahead of the other timed
        // ones.
        const RegistroPtr b = nueva("borrada", "06:00");
        a.borrar(b->id);
        nueva("mensual", "12:00", "2024-12-07", "Cada mes");
        // Those with no time or an empty one come first, then the rest by time. Ties follow the
        // order of saving, so "sin hora" is before "vacía" and "diez" before "diez bis".
        QCOMPARE(titulos(citasDelDia(QDate(2025, 3, 7))),
                 (QStringList{"sin hora", "vacía", "ocho", "nueve y media", "diez", "diez bis", "mensual"}));
        // An invalid date gives an empty list.
        QVERIFY(citasDelDia(QDate()).isEmpty());
    }

    // Times are ordered as text whatever was typed: the usual short ones, long ones, ones that are
    // not ASCII, and a time changed from one form to the other.
    void horasComoTexto() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        // As text "9:00" sorts after "23:59:59", since 9 is greater than 2, and "10:0" before
        // "10:00", being its beginning. The list is not to be turned into real times.
        const QStringList horas = {"10:00",    "mañana", "9:00", "",      "10:00 aprox.", "Ω", "10:0",
                                   "23:59:59", "09:00",  "a",    "10:00", "Mañana",       "1", "10:00:00"};
        QList<RegistroPtr> citas;
        for (const QString& h : horas)
            citas << a.guardar("cita",
                               json::object{{"titulo", aJ(h)}, {"fecha", "2025-03-07"}, {"hora", aJ(h)}});
        const QDate dia(2025, 3, 7);
        QStringList esperado = horas;
        // Each title is its own time text, so the sorted times are also the titles expected. The
        // two "10:00" look alike here; their order is checked by the ids further down.
        std::stable_sort(esperado.begin(), esperado.end(),
                         [](const QString& x, const QString& y) { return x < y; });
        QCOMPARE(titulos(citasDelDia(dia)), esperado);
        QCOMPARE(idsDe(citasDelDia(dia)), idsDe(referencia::citasDelDia(dia)));
        // Re-timed from a packed time to one kept aside, and back; and to values that are not text
        // (read by their text form) or hold a NUL.
        const json::value otras[] = {"mañana temprano",
                                     "08:00",
                                     "Ω",
                                     "99999999",
                                     "999999999",
                                     930,
                                     9.5,
                                     true,
                                     nullptr,
                                     json::string(std::string_view("09:00\0", 6)),
                                     "07:00"};
        // Every value is saved over the same record, so each step also tests the move away from
        // the form before it. Reordering the values changes which moves are tried.
        for (const json::value& h : otras) {
            // The rule is the number 7, which is no known text, so the appointment counts as a
            // single one and stays on its date.
            a.guardar(
                "cita",
                json::object{{"titulo", "cambiada"}, {"fecha", "2025-03-07"}, {"hora", h}, {"repetir", 7}},
                citas[0]->id);
            QCOMPARE(idsDe(citasDelDia(dia)), idsDe(referencia::citasDelDia(dia)));
        }
    }

    void tareasYAniversarios() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.guardar("tarea", json::object{{"titulo", "pendiente"}, {"fecha", "2025-03-07"}, {"hecha", false}});
        a.guardar("tarea", json::object{{"titulo", "hecha"}, {"fecha", "2025-03-07"}, {"hecha", true}});
        a.guardar("tarea", json::object{{"titulo", "sin fecha"}, {"hecha", false}});
        // Without a "hecha" field a task counts as pending.
        a.guardar("tarea", json::object{{"titulo", "ayer"}, {"fecha", "2025-03-06"}});
        // Only the boolean marks a task as done; the text "true" leaves it pending, so it is
        // expected in the list.
        a.guardar("tarea",
                  json::object{{"titulo", "texto true"}, {"fecha", "2025-03-07"}, {"hecha", "true"}});
        const RegistroPtr b =
            a.guardar("tarea", json::object{{"titulo", "borrada"}, {"fecha", "2025-03-07"}});
        a.borrar(b->id);
        QCOMPARE(titulos(tareasDelDia(QDate(2025, 3, 7))), (QStringList{"pendiente", "texto true"}));
        QCOMPARE(titulos(tareasDelDia(QDate(2025, 3, 6))), QStringList{"ayer"});

        a.guardar("aniversario", json::object{{"titulo", "bisiesto"}, {"dia", 29}, {"mes", 2}});
        // A day given as the text "7" is read as 7, and so is the 7.0 further down. A missing
        // month or the word "marzo" gives no month, and those records appear on no day.
        a.guardar("aniversario", json::object{{"titulo", "texto"}, {"dia", "7"}, {"mes", 3}, {"anio", 1990}});
        a.guardar("aniversario", json::object{{"titulo", "sin mes"}, {"dia", 7}});
        a.guardar("aniversario", json::object{{"titulo", "mes raro"}, {"dia", 7}, {"mes", "marzo"}});
        a.guardar("aniversario", json::object{{"titulo", "decimal"}, {"dia", 7.0}, {"mes", 3}});
        QCOMPARE(titulos(aniversariosDelDia(QDate(2025, 3, 7))), (QStringList{"texto", "decimal"}));
        QCOMPARE(titulos(aniversariosDelDia(QDate(2024, 2, 29))), QStringList{"bisiesto"});
        // As with yearly appointments, 29 February is not moved in a common year, neither to the
        // 28th nor to 1 March.
        QVERIFY(aniversariosDelDia(QDate(2025, 2, 28)).isEmpty());
        QVERIFY(aniversariosDelDia(QDate(2025, 3, 1)).isEmpty());
    }

    void igualQueElRecorridoSimple() {
        EntornoPrueba e;
        llenarAgendaAleatoria(5, 20, 0, 3000);
        int conCitas = 0;
        for (QDate d(2023, 12, 25); d <= QDate(2026, 3, 8); d = d.addDays(1)) {
            // The walk's result is kept because it is used twice, for the comparison and to count
            // the busy days.
            const QStringList esperado = idsDe(referencia::citasDelDia(d));
            QCOMPARE(idsDe(citasDelDia(d)), esperado);
            QCOMPARE(idsDe(tareasDelDia(d)), idsDe(referencia::tareasDelDia(d)));
            QCOMPARE(idsDe(aniversariosDelDia(d)), idsDe(referencia::aniversariosDelDia(d)));
            conCitas += esperado.size() > 2;
        }
        // Of the 805 days compared, more than 500 must have at least three appointments. Otherwise
        // the comparisons could pass on nearly empty lists, which say little about the order.
        QVERIFY(conCitas > 500);
        // After a change the lists follow the store.
        Almacen& a = Almacen::yo();
        // The lists have already been asked for by now, so whatever was built for them has to
        // follow this change. The record's data is replaced whole, its date and rule included.
        const RegistroPtr c = a.lista("cita").first();
        a.guardar("cita",
                  json::object{{"titulo", "cambiada"},
                               {"fecha", "2025-06-02"},
                               {"repetir", "Cada semana"},
                               {"hora", "00:00"}},
                  c->id);
        for (QDate d(2025, 6, 1); d <= QDate(2025, 6, 30); d = d.addDays(1))
            QCOMPARE(idsDe(citasDelDia(d)), idsDe(referencia::citasDelDia(d)));
        // 2025-06-02 is a Monday: the 9th is one week later and belongs to the series, the 10th
        // does not.
        QVERIFY(idsDe(citasDelDia(QDate(2025, 6, 9))).contains(c->id));
        QVERIFY(!idsDe(citasDelDia(QDate(2025, 6, 10))).contains(c->id));
    }

    // The program's load: the file read on another thread and taken whole, in a file whose
    // policies may come before their clients; the indexes are then made once.
    void indicesDeUnaLecturaAdelantada() {
        EntornoPrueba e;
        Almacen::yo().cargar(); // a first run: the store gets its file
        llenarAgendaAleatoria(31, 400, 2500, 6000);
        // The save has to be finished before the file is read back below, hence the wait.
        Almacen::yo().guardarYa();
        QVERIFY(Almacen::yo().esperarGuardado());
        QFile f(e.ficheroAgenda());
        QVERIFY(f.open(QIODevice::ReadOnly));
        json::value doc = json::parse(f.readAll().toStdString());
        f.close();
        // A reference into `doc`, so assigning to it further down changes the document that is
        // written out again.
        json::array& registros = doc.as_object()["registros"].as_array();
        QVERIFY(registros.size() > 3 * 2048);
        std::vector<json::value> orden(registros.begin(), registros.end());
        // A fixed seed, so that a failure can be repeated. The shuffle is what puts policies ahead
        // of the clients they refer to.
        QRandomGenerator rng(5);
        std::shuffle(orden.begin(), orden.end(), rng);
        registros = json::array(orden.begin(), orden.end());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(json::serialize(doc)));
        f.close();

        // The order matters: the store in memory is dropped first, then the file is read ahead,
        // and `cargar` takes that reading. Without the reset the old records would still be there
        // and the load would prove nothing.
        Almacen::reiniciar();
        Almacen::precargar(Almacen::ficheroLocal());
        Almacen::yo().cargar();
        // `registros` still refers to the shuffled array, so this checks that no record was lost
        // on the way.
        QCOMPARE(Almacen::yo().registros().size(), registros.size());
        // The indexes are made here in one go, before the first list is asked for, and then
        // compared with the plain walks.
        prepararIndicesDia();
        comoElRecorridoSimple();
    }

    void camposDelEditor() {
        const QList<Campo>& c = camposCita();
        QStringList claves;
        for (const Campo& x : c)
            claves << x.clave;
        // The order counts: it is the order of the editor's fields, and the checks below pick
        // fields by position.
        QCOMPARE(claves,
                 (QStringList{"titulo", "fecha", "hora", "horaFin", "aviso", "lugar", "repetir", "notas"}));
        QCOMPARE(c[0].etiqueta, QStringLiteral("Asunto"));
        QVERIFY(c[0].obligatorio && c[1].obligatorio && !c[2].obligatorio);
        QCOMPARE(c[2].tipo, TipoCampo::hora);
        QCOMPARE(c[4].etiqueta, QStringLiteral("Avisar"));
        QCOMPARE(c[4].opciones, (QStringList{"No", "A la hora", "5 minutos antes", "15 minutos antes",
                                             "30 minutos antes", "1 hora antes", "1 día antes"}));
        // The three repeating options are the exact texts the occurrence test knows. Changing one
        // here alone would turn appointments saved with it into single ones, as the "cada semana"
        // row shows.
        QCOMPARE(c[6].opciones, (QStringList{"No se repite", "Cada semana", "Cada mes", "Cada año"}));
        QCOMPARE(c[7].tipo, TipoCampo::multilinea);
    }
};

// Runs the tests with a core application and no windows. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestContenidoDia)
#include "test_contenido_dia.moc"
