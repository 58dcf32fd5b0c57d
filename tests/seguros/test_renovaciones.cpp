/*
 * Tests the calculation of policy renewals, from the dates of one policy up to the notice shown
 * when the program opens. Date rules are checked on records built in memory; lists, marks and the
 * notice need a store and a clock, so those tests create an environment first. A mark saved on a
 * policy changes later lists and the notice, and the notice also stores the day it last ran.
 * Results over random data are compared with a simple reference version that walks through the
 * policies.
 */
#include "agenda_aleatoria.h"
#include "base/formatos.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "referencias.h"
#include "seguros/renovaciones.h"

#include <QTest>

namespace {

// Gives a record that is not saved and has no id or client, enough for functions that look just at
// the dates, the period and the state.
Registro poliza(const QString& vencimiento, const QString& renovacion, const QString& estado = "Vigente") {
    Registro r;
    r.tipo = "poliza";
    r.datos["vencimiento"] = aJ(vencimiento);
    r.datos["renovacion"] = aJ(renovacion);
    r.datos["estado"] = aJ(estado);
    return r;
}

QStringList isos(const QList<QDate>& l) {
    QStringList res;
    for (const QDate& d : l)
        res << fIso(d);
    return res;
}

// Joins id and date of each renewal into one text, so a single comparison covers which policies
// appear, on which dates, in what order and how many times.
QString clave(const QList<Renovacion>& l) {
    QStringList res;
    for (const Renovacion& r : l)
        res << r.poliza->id + "@" + fIso(r.fecha);
    return res.join(' ');
}

// Madrid midnight of a day, as the manual clock's start.
qint64 medianoche(const QDate& d, int hora = 0) {
    // The time is local to the process, so the day comes out right when that zone is Madrid's.
    // With hora 23 it gives eleven at night of the same day.
    return QDateTime(d, QTime(hora, 0)).toMSecsSinceEpoch();
}

} // namespace

// Unlike a fixture with init and cleanup, the tests here create an EntornoPrueba as a local
// variable when they need one, and it ends with the function.
class TestRenovaciones : public QObject {
    Q_OBJECT

private slots:
    // Zero means the policy does not repeat. An empty or unknown period counts as yearly, and the
    // comparison is exact: mensual without its capital gives 12 and not 1.
    void meses_data() {
        QTest::addColumn<QString>("renovacion");
        QTest::addColumn<int>("meses");
        QTest::newRow("anual") << "Anual" << 12;
        QTest::newRow("semestral") << "Semestral" << 6;
        QTest::newRow("trimestral") << "Trimestral" << 3;
        QTest::newRow("mensual") << "Mensual" << 1;
        QTest::newRow("sin renovación") << "Sin renovación" << 0;
        QTest::newRow("vacío") << "" << 12;
        QTest::newRow("otro texto") << "mensual" << 12;
    }
    void meses() {
        QFETCH(QString, renovacion);
        QFETCH(int, meses);
        QCOMPARE(mesesRenovacion(poliza("2025-01-01", renovacion)), meses);
    }

    // The period and the state are read from the stored bytes when they are text; any other value,
    // and text that is not valid UTF-8, means what its text form means.
    void valoresQueNoSonTexto_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QByteArray>("valor"); // JSON
        QTest::addColumn<int>("meses");
        QTest::addColumn<bool>("conRenovaciones");
        // As text this is 6, which names no period, so the result is the yearly 12 and not six
        // months.
        QTest::newRow("periodo número") << "renovacion" << QByteArray("6") << 12 << true;
        QTest::newRow("periodo lógico") << "renovacion" << QByteArray("true") << 12 << true;
        QTest::newRow("periodo nulo") << "renovacion" << QByteArray("null") << 12 << true;
        QTest::newRow("periodo con NUL") << "renovacion" << QByteArray(R"("Mensual\u0000")") << 12 << true;
        // The byte F3 by itself is not valid UTF-8, so the text differs from Sin renovación and
        // falls back to 12.
        QTest::newRow("periodo no UTF-8")
            << "renovacion" << QByteArray("\"Sin renovaci\xF3n\"") << 12 << true;
        // The escape is decoded to ó and the period is recognised. Zero months still leaves a
        // valid base date, because the policy falls due once.
        QTest::newRow("periodo con acento")
            << "renovacion" << QByteArray(R"("Sin renovaci\u00f3n")") << 0 << true;
        QTest::newRow("estado número") << "estado" << QByteArray("0") << 1 << true;
        // The state does not touch the months, which stay at the 1 of Mensual. What it removes is
        // the base date, and with it the renewals.
        QTest::newRow("estado anulada") << "estado" << QByteArray(R"("Anulada")") << 1 << false;
        // The trailing blank is not trimmed, so this is another state and the policy keeps its
        // renewals.
        QTest::newRow("estado anulada y más") << "estado" << QByteArray(R"("Anulada ")") << 1 << true;
    }
    void valoresQueNoSonTexto() {
        QFETCH(QString, campo);
        QFETCH(QByteArray, valor);
        QFETCH(int, meses);
        QFETCH(bool, conRenovaciones);
        // A valid monthly policy in which one field is then replaced, so the result depends on
        // that value alone.
        Registro p = poliza("2025-01-01", "Mensual");
        json::parse_options opciones;
        // Without this option the parser would reject the row with the stray byte, and the test
        // would stop at the check of ec.
        opciones.allow_invalid_utf8 = true;
        boost::system::error_code ec;
        p.datos[aStd(campo)] =
            json::parse(std::string_view(valor.constData(), size_t(valor.size())), ec, {}, opciones);
        QVERIFY2(!ec, valor.constData());
        QCOMPARE(mesesRenovacion(p), meses);
        QCOMPARE(baseRenovaciones(p).isValid(), conRenovaciones);
    }

    // Renewals move by QDate::addMonths: the same day n months later, clamped to the end of the
    // month. These are the cases a policy renewal depends on.
    void sumaDeMeses_data() {
        // Clamping is why dates must be counted from the first one and not from the previous one:
        // 31 January plus 1 is 28 February and plus 2 is 31 March, but going on from 28 February
        // would give 28 March.
        QTest::addColumn<QDate>("fecha");
        QTest::addColumn<int>("n");
        QTest::addColumn<QDate>("res");
        QTest::newRow("31 ene + 1") << QDate(2025, 1, 31) << 1 << QDate(2025, 2, 28);
        QTest::newRow("31 ene + 1, bisiesto") << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29);
        QTest::newRow("31 mar + 6") << QDate(2025, 3, 31) << 6 << QDate(2025, 9, 30);
        QTest::newRow("29 feb + 12") << QDate(2024, 2, 29) << 12 << QDate(2025, 2, 28);
        QTest::newRow("29 feb + 48") << QDate(2024, 2, 29) << 48 << QDate(2028, 2, 29);
        QTest::newRow("cambio de año") << QDate(2024, 11, 15) << 3 << QDate(2025, 2, 15);
        QTest::newRow("cero") << QDate(2025, 5, 31) << 0 << QDate(2025, 5, 31);
        QTest::newRow("diciembre + 12") << QDate(2025, 12, 1) << 12 << QDate(2026, 12, 1);
        // 601 months are 50 years and one month, so the result is in February 2050, which has 28
        // days.
        QTest::newRow("muchos años") << QDate(2000, 1, 31) << 601 << QDate(2050, 2, 28);
        QTest::newRow("hacia atrás") << QDate(2025, 3, 31) << -1 << QDate(2025, 2, 28);
        QTest::newRow("sin fecha") << QDate() << 3 << QDate();
    }
    void sumaDeMeses() {
        QFETCH(QDate, fecha);
        QFETCH(int, n);
        QFETCH(QDate, res);
        QCOMPARE(fecha.addMonths(n), res);
    }

    // Both ends of the range count. Rows expecting an empty list cover the ways a policy can have
    // no date in it: state, missing or unreadable date, range, or no repetition.
    void vencimientos_data() {
        QTest::addColumn<QString>("vencimiento");
        QTest::addColumn<QString>("renovacion");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QDate>("hasta");
        QTest::addColumn<QStringList>("fechas");
        QTest::newRow("anual, un año después")
            << "2020-03-15"
            << "Anual"
            << "Vigente" << QDate(2025, 1, 1) << QDate(2025, 12, 31) << QStringList{"2025-03-15"};
        // The day drops to 29 or 30 in short months and returns to 31 afterwards, which shows that
        // each date is worked out from the original one.
        QTest::newRow("mensual del 31") << "2024-01-31"
                                        << "Mensual"
                                        << "Vigente" << QDate(2024, 2, 1) << QDate(2024, 7, 31)
                                        << QStringList{"2024-02-29", "2024-03-31", "2024-04-30",
                                                       "2024-05-31", "2024-06-30", "2024-07-31"};
        QTest::newRow("trimestral") << "2024-11-10"
                                    << "Trimestral"
                                    << "Vigente" << QDate(2025, 2, 1) << QDate(2025, 6, 30)
                                    << QStringList{"2025-02-10", "2025-05-10"};
        // Without repetition the expiry date itself still counts, here on the first day of the
        // range.
        QTest::newRow("sin renovación dentro")
            << "2025-03-07"
            << "Sin renovación"
            << "En trámite" << QDate(2025, 3, 7) << QDate(2026, 4, 7) << QStringList{"2025-03-07"};
        QTest::newRow("sin renovación antes")
            << "2025-03-06"
            << "Sin renovación"
            << "Vigente" << QDate(2025, 3, 7) << QDate(2026, 4, 7) << QStringList{};
        // Renewals are not projected backwards: nothing exists before the stored expiry date.
        QTest::newRow("base después del último")
            << "2026-01-01"
            << "Mensual"
            << "Vigente" << QDate(2025, 1, 1) << QDate(2025, 12, 31) << QStringList{};
        // The base date is the first renewal. The next ones are 1 July and 1 January 2026, the
        // latter already outside.
        QTest::newRow("base en el primero") << "2025-01-01"
                                            << "Semestral"
                                            << "Vigente" << QDate(2025, 1, 1) << QDate(2025, 12, 31)
                                            << QStringList{"2025-01-01", "2025-07-01"};
        QTest::newRow("base en el último")
            << "2025-12-31"
            << "Anual"
            << "Vigente" << QDate(2025, 1, 1) << QDate(2025, 12, 31) << QStringList{"2025-12-31"};
        QTest::newRow("anulada") << "2025-03-15"
                                 << "Mensual"
                                 << "Anulada" << QDate(2025, 1, 1) << QDate(2025, 12, 31) << QStringList{};
        QTest::newRow("sin vencimiento")
            << ""
            << "Anual"
            << "Vigente" << QDate(2000, 1, 1) << QDate(2100, 1, 1) << QStringList{};
        // The date must be in ISO order. The range spans a century, so the empty result cannot be
        // due to its limits.
        QTest::newRow("vencimiento ilegible")
            << "15/03/2025"
            << "Anual"
            << "Vigente" << QDate(2000, 1, 1) << QDate(2100, 1, 1) << QStringList{};
        QTest::newRow("rango al revés")
            << "2025-03-15"
            << "Mensual"
            << "Vigente" << QDate(2025, 12, 1) << QDate(2025, 1, 1) << QStringList{};
        // The renewal in the starting month, 20 June 2025, falls one day before the range.
        // Counting whole months to that month is not enough: the search must go on to the next
        // renewal.
        QTest::newRow("día anterior al base en el mes")
            << "2020-06-20"
            << "Anual"
            << "Vigente" << QDate(2025, 6, 21) << QDate(2026, 6, 20) << QStringList{"2026-06-20"};
        // The part after the date is ignored, and a range of a single day can contain a renewal.
        QTest::newRow("con hora") << "2020-06-20T10:30:00"
                                  << "Anual"
                                  << "Vigente" << QDate(2026, 6, 20) << QDate(2026, 6, 20)
                                  << QStringList{"2026-06-20"};
    }
    void vencimientos() {
        QFETCH(QString, vencimiento);
        QFETCH(QString, renovacion);
        QFETCH(QString, estado);
        QFETCH(QDate, desde);
        QFETCH(QDate, hasta);
        QFETCH(QStringList, fechas);
        QCOMPARE(isos(vencimientosEntre(poliza(vencimiento, renovacion, estado), desde, hasta)), fechas);
    }

    void topeDeQuinientas() {
        // Up to 2060 there would be 720 monthly dates, but the list stops at 500. It keeps the
        // earliest: the last one is 499 months, or 41 years and 7 months, after January 2000.
        const QList<QDate> l =
            vencimientosEntre(poliza("2000-01-31", "Mensual"), QDate(2000, 1, 1), QDate(2060, 1, 1));
        QCOMPARE(l.size(), 500);
        QCOMPARE(l.first(), QDate(2000, 1, 31));
        QCOMPARE(l.last(), QDate(2041, 8, 31));
        QVERIFY(std::is_sorted(l.begin(), l.end()));
    }

    void proximo() {
        EntornoPrueba e(medianoche(QDate(2025, 3, 7), 23)); // late evening: still the 7th
        // Today counts as next even late in the evening. One day earlier, a policy that does not
        // repeat has nothing ahead.
        QCOMPARE(proximoVencimiento(poliza("2025-03-07", "Sin renovación")), QDate(2025, 3, 7));
        QVERIFY(!proximoVencimiento(poliza("2025-03-06", "Sin renovación")).isValid());
        // The renewal of 6 March 2025 was yesterday, so the next is a year later.
        QCOMPARE(proximoVencimiento(poliza("2020-03-06", "Anual")), QDate(2026, 3, 6));
        QCOMPARE(proximoVencimiento(poliza("2026-04-07", "Anual")), QDate(2026, 4, 7)); // 13 months ahead
        // The search ends 13 months ahead, on 7 April 2026, and this date is one day beyond.
        QVERIFY(!proximoVencimiento(poliza("2026-04-08", "Anual")).isValid());
        QVERIFY(!proximoVencimiento(poliza("2020-03-06", "Anual", "Anulada")).isValid());
    }

    void cambioDeHorario() {
        // 30 March 2025 has 23 hours in Madrid: no day may be skipped or repeated around it.
        EntornoPrueba e(medianoche(QDate(2025, 3, 30), 1));
        Almacen& a = Almacen::yo();
        const RegistroPtr c = a.guardar("cliente", json::object{{"nombre", "Ana"}});
        // Monthly from 30 January: February gives the 28th, before the days examined below, and
        // March gives the 30th, the day of the change itself.
        a.guardar(
            "poliza",
            json::object{{"clienteId", aJ(c->id)}, {"vencimiento", "2025-01-30"}, {"renovacion", "Mensual"}});
        a.guardar(
            "poliza",
            json::object{{"clienteId", aJ(c->id)}, {"vencimiento", "2025-03-31"}, {"renovacion", "Anual"}});
        QStringList dias;
        // Asks day by day with ranges of one date. A day measured as 24 hours could lose or repeat
        // a date here, so each renewal must appear exactly once.
        for (QDate d(2025, 3, 28); d <= QDate(2025, 4, 2); d = d.addDays(1))
            for (const Renovacion& r : renovacionesEntre(d, d))
                dias << fIso(r.fecha);
        QCOMPARE(dias, (QStringList{"2025-03-30", "2025-03-31"}));
        QCOMPARE(Reloj::actual().hoy(), QDate(2025, 3, 30));
    }

    void renovacionesDeClientesVivos() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const RegistroPtr vivo = a.guardar("cliente", json::object{{"nombre", "Ana"}});
        const RegistroPtr borrado = a.guardar("cliente", json::object{{"nombre", "Luis"}});
        a.borrar(borrado->id);
        // No period is given, so these policies renew yearly, on their day in May 2025.
        auto pol = [&](const QString& cliente, const char* venc) {
            return a.guardar("poliza", json::object{{"clienteId", aJ(cliente)}, {"vencimiento", venc}});
        };
        const RegistroPtr p1 = pol(vivo->id, "2020-05-10");
        pol(borrado->id, "2020-05-10");
        // A policy whose client does not exist is left out, as is the one whose client was
        // deleted.
        pol("desconocido", "2020-05-10");
        const RegistroPtr p4 = pol(vivo->id, "2021-05-01");
        const RegistroPtr p5 = pol(vivo->id, "2019-05-10");
        const RegistroPtr p6 = pol(vivo->id, "2019-05-11");
        a.borrar(p6->id);
        const QList<Renovacion> l = renovacionesEntre(QDate(2025, 5, 1), QDate(2025, 5, 31));
        // Sorted by date, so p4 comes first although it was saved later. On the same day p1 goes
        // before p5, in the order they were saved.
        QCOMPARE(clave(l), p4->id + "@2025-05-01 " + p1->id + "@2025-05-10 " + p5->id + "@2025-05-10");
        // The list follows every change of the store.
        a.guardar(
            "poliza",
            json::object{{"clienteId", aJ(vivo->id)}, {"vencimiento", "2020-05-10"}, {"estado", "Anulada"}},
            p1->id);
        // Cancelling p1 leaves p4 and p5.
        QCOMPARE(renovacionesEntre(QDate(2025, 5, 1), QDate(2025, 5, 31)).size(), 2);
    }

    void igualQueElRecorridoSimple() {
        EntornoPrueba e;
        llenarAgendaAleatoria(7, 150, 900, 0);
        // Includes a whole month, a single day, ranges that cut months at both ends, several
        // decades, a reversed range and the end of a leap February. These are the places where
        // joining lists kept by month could lose or repeat a date.
        const QList<QPair<QDate, QDate>> rangos = {
            {QDate(2025, 3, 1), QDate(2025, 3, 31)},  {QDate(2025, 3, 7), QDate(2025, 3, 7)},
            {QDate(2024, 1, 15), QDate(2025, 2, 14)}, {QDate(2023, 12, 1), QDate(2025, 12, 31)},
            {QDate(2019, 1, 1), QDate(2030, 1, 1)},   {QDate(1990, 1, 1), QDate(2070, 1, 1)},
            {QDate(2025, 2, 28), QDate(2025, 2, 1)},  {QDate(2024, 2, 29), QDate(2024, 3, 1)},
        };
        for (const auto& [desde, hasta] : rangos) {
            const QString esperado = clave(referencia::renovacionesEntre(desde, hasta));
            QCOMPARE(clave(renovacionesEntre(desde, hasta)), esperado);
            QCOMPARE(clave(renovacionesEntre(desde, hasta)), esperado); // from the kept month lists
        }
        // Makes sure the random data does contain renewals; two empty lists would also compare as
        // equal.
        QVERIFY(renovacionesEntre(QDate(2025, 3, 1), QDate(2025, 3, 31)).size() > 20);
        // Goes through single days across two month ends and the clock change of 30 March.
        for (QDate d(2025, 2, 24); d <= QDate(2025, 4, 6); d = d.addDays(1))
            QCOMPARE(clave(renovacionesEntre(d, d)), clave(referencia::renovacionesEntre(d, d)));
    }

    void marcas() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const RegistroPtr c = a.guardar("cliente", json::object{{"nombre", "Ana"}});
        // Starts with the mark of another year, which must survive the changes made to the mark of
        // 2025.
        const RegistroPtr p = a.guardar("poliza", json::object{{"clienteId", aJ(c->id)},
                                                               {"vencimiento", "2020-03-15"},
                                                               {"notas", "x"},
                                                               {"gestionadas", json::array{"2024-03-15"}}});
        Renovacion r{p, QDate(2025, 3, 15)};
        QVERIFY(!r.gestionada());
        QVERIFY(marcarGestionada(r, true));
        // The record held by r was read before the mark was saved, so it has to be fetched again
        // to see it.
        r.poliza = a.porId(p->id);
        QVERIFY(r.gestionada());
        // Marking twice still succeeds and adds nothing: the list below holds the date once.
        QVERIFY(marcarGestionada(r, true));
        QCOMPARE(a.porId(p->id)->datos.at("gestionadas"),
                 json::value(json::array{"2024-03-15", "2025-03-15"}));
        QCOMPARE(a.porId(p->id)->s("notas"), QStringLiteral("x"));
        QVERIFY(a.porId(p->id)->sucio);
        const Renovacion vieja{p, QDate(2025, 3, 15)}; // from a list made before the marks
        // The old copy of the policy does not contain this mark. Removing it works because the
        // current record is the one changed.
        QVERIFY(marcarGestionada(vieja, false));
        QCOMPARE(a.porId(p->id)->datos.at("gestionadas"), json::value(json::array{"2024-03-15"}));
        QVERIFY((Renovacion{a.porId(p->id), QDate(2024, 3, 15)}.gestionada()));
    }

    void marcaNoPisaCambiosNiResucita() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const RegistroPtr p =
            a.guardar("poliza", json::object{{"vencimiento", "2020-03-15"}, {"gestionadas", 5}});
        const Renovacion r{p, QDate(2025, 3, 15)};
        QVERIFY(!r.gestionada()); // a value that is not a list holds no marks
        // Another save reaches the policy while r still points to the earlier record. Writing that
        // record back would lose the premium.
        a.guardar("poliza", json::object{{"vencimiento", "2020-03-15"}, {"prima", "99"}},
                  p->id); // e.g. merged
        QVERIFY(marcarGestionada(r, true));
        QCOMPARE(a.porId(p->id)->s("prima"), QStringLiteral("99"));
        a.borrar(p->id);
        // A deleted policy refuses the change and returns false. porId still finds its record,
        // which must remain deleted.
        QVERIFY(!marcarGestionada(r, false));
        QVERIFY(a.porId(p->id)->borrado);
    }

    void avisoAlAbrir() {
        EntornoPrueba e; // 2025-03-07
        Almacen& a = Almacen::yo();
        const RegistroPtr c = a.guardar("cliente", json::object{{"nombre", "Ana"}});
        // Policies differ in expiry date and period; the other fields feed the text of the notice.
        auto pol = [&](const char* venc, const char* renov = "Anual") {
            return a.guardar("poliza", json::object{{"clienteId", aJ(c->id)},
                                                    {"vencimiento", venc},
                                                    {"renovacion", renov},
                                                    {"ramo", "Moto"},
                                                    {"compania", "AXA"},
                                                    {"numero", "N-1"}});
        };
        // Renews on 14 March 2025, exactly 7 days ahead, which is still inside the notice.
        const RegistroPtr siete = pol("2024-03-14");
        pol("2024-03-15"); // 8 days ahead
        const RegistroPtr hoy = pol("2025-03-07", "Sin renovación");
        // Due today but already handled, so it is not among the pending ones.
        marcarGestionada(Renovacion{hoy, QDate(2025, 3, 7)}, true);
        const auto aviso = prepararAvisoAlAbrir();
        QVERIFY(aviso);
        QCOMPARE(aviso->dias, 7);
        QCOMPARE(aviso->pendientes.size(), 1);
        QCOMPARE(aviso->pendientes[0].poliza->id, siete->id);
        QCOMPARE(tituloAviso(*aviso), QStringLiteral("Renovaciones de los próximos 7 días (1)"));
        QCOMPARE(detalleAviso(aviso->pendientes[0]), QStringLiteral("Moto · AXA · N-1"));
        // The day is stored in the local data when the notice runs, and this is what stops a
        // second one on the same day.
        QCOMPARE(a.local().at("ultimoAviso").as_string(), "2025-03-07");
        pol("2024-03-08");
        QVERIFY(!prepararAvisoAlAbrir()); // once a day, even with new pending renewals
        e.reloj().avanzar(24 * 3600 * 1000LL);
        const auto manana = prepararAvisoAlAbrir();
        QVERIFY(manana);
        // On 8 March the notice reaches the 15th, so it takes in the renewals of the 8th, 14th and
        // 15th.
        QCOMPARE(manana->pendientes.size(), 3);
        QCOMPARE(a.local().at("ultimoAviso").as_string(), "2025-03-08");
    }

    void avisoSinPendientesYApagado() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        // The decimals are dropped, not rounded: 30.9 gives 30 days.
        a.guardarConfig(json::object{{"diasAvisoAlAbrir", 30.9}});
        const auto aviso = prepararAvisoAlAbrir();
        QVERIFY(aviso);
        QCOMPARE(aviso->dias, 30);
        QVERIFY(aviso->pendientes.isEmpty()); // no dialog, and yet the day counts as run
        QCOMPARE(a.local().at("ultimoAviso").as_string(), "2025-03-07");
        e.reloj().avanzar(24 * 3600 * 1000LL);
        a.guardarConfig(json::object{{"avisoAlAbrir", false}});
        QVERIFY(!prepararAvisoAlAbrir());
        // When the notice is turned off the day is not recorded, so the date stays at the previous
        // run.
        QCOMPARE(a.local().at("ultimoAviso").as_string(), "2025-03-07");
        // The text no is not the logical value false, so the notice is on, and a null number of
        // days means the default of 7. It can still run on this day because the call made while it
        // was off left no date.
        a.guardarConfig(json::object{{"avisoAlAbrir", "no"}, {"diasAvisoAlAbrir", nullptr}});
        const auto otra = prepararAvisoAlAbrir(); // only the value false turns it off
        QVERIFY(otra);
        QCOMPARE(otra->dias, 7);
    }
};

QTEST_GUILESS_MAIN(TestRenovaciones)
#include "test_renovaciones.moc"
