/*
 * Tests the periods offered for listing renewals and what is shown for them. A period key and a
 * day become a date range, the range is used to split the renewals in the store into pending and
 * handled, and the premiums of the pending ones are added up. Further tests check the text line of
 * a single renewal and the figures of the summary. Today is handed in as a fixed date, so the
 * expected dates can be written out by hand.
 */
#include "base/formatos.h"
#include "comun/estilo.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "seguros/importes.h"
#include "seguros/periodos_renovacion.h"

#include <QTest>

namespace {

// Noon is far from both ends of the day, so an hour's shift cannot move the clock to another date.
QDateTime mediodia(const QDate& d) {
    return QDateTime(d, QTime(12, 0));
}

RegistroPtr cliente(const QString& nombre) {
    return Almacen::yo().guardar(QStringLiteral("cliente"), json::object{{"nombre", aJ(nombre)}});
}

// Saves a home policy in force unless mas says otherwise. The period is not filled in, and a
// policy without one renews yearly, so within a short range it gives at most one date.
RegistroPtr poliza(const RegistroPtr& c, const QDate& vencimiento, json::object mas = {}) {
    mas["clienteId"] = aJ(c->id);
    mas["vencimiento"] = aJ(fIso(vencimiento));
    if (!mas.contains("ramo")) mas["ramo"] = "Hogar";
    if (!mas.contains("estado")) mas["estado"] = "Vigente";
    return Almacen::yo().guardar(QStringLiteral("poliza"), mas);
}

// Dates in list order, so a comparison also checks the sorting and shows a date listed twice.
QStringList fechas(const QList<Renovacion>& l) {
    QStringList res;
    for (const Renovacion& r : l)
        res << fIso(r.fecha);
    return res;
}

} // namespace

class TestPeriodosRenovacion : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    // A new environment for each test and each data row: policies saved by one cannot appear in
    // the sums of another.
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() { m_entorno.reset(); }

    // Both ends of a range belong to it. The column dias matters for the coming days and for the
    // fallback of an unknown key; the other periods ignore it.
    void rangos_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QDate>("hoy");
        QTest::addColumn<int>("dias");
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QDate>("hasta");
        QTest::addColumn<QString>("etiqueta");
        const QDate mie(2025, 12, 10);
        // Weeks run from Monday to Sunday. 10 December 2025 is a Wednesday, so its week goes from
        // the 8th to the 14th and includes two days already gone.
        QTest::newRow("semana de un miércoles")
            << "semana" << mie << 30 << QDate(2025, 12, 8) << QDate(2025, 12, 14) << "Esta semana";
        QTest::newRow("semana de un lunes") << "semana" << QDate(2025, 12, 8) << 30 << QDate(2025, 12, 8)
                                            << QDate(2025, 12, 14) << "Esta semana";
        // Sunday is the last day of its week, so the start lies six days back instead of on the
        // next day.
        QTest::newRow("semana de un domingo") << "semana" << QDate(2025, 12, 14) << 30 << QDate(2025, 12, 8)
                                              << QDate(2025, 12, 14) << "Esta semana";
        // 1 January 2026 is a Thursday: the week starts on 29 December of the year before.
        QTest::newRow("semana sobre el año") << "semana" << QDate(2026, 1, 1) << 30 << QDate(2025, 12, 29)
                                             << QDate(2026, 1, 4) << "Esta semana";
        QTest::newRow("este mes") << "mes" << mie << 30 << QDate(2025, 12, 1) << QDate(2025, 12, 31)
                                  << "Diciembre de 2025";
        QTest::newRow("el mes que viene, otro año")
            << "mesQueViene" << mie << 30 << QDate(2026, 1, 1) << QDate(2026, 1, 31) << "Enero de 2026";
        // Starting from the 31st must not skip the short month: the range is the whole of
        // February, with 29 days in 2024.
        QTest::newRow("febrero bisiesto") << "mesQueViene" << QDate(2024, 1, 31) << 30 << QDate(2024, 2, 1)
                                          << QDate(2024, 2, 29) << "Febrero de 2024";
        QTest::newRow("hoy") << "hoy" << mie << 30 << mie << mie << "Hoy";
        // Today plus 90 days: 21 to the end of December, 31 of January, 28 of February and 10 of
        // March.
        QTest::newRow("próximos") << "proximos" << mie << 90 << mie << QDate(2026, 3, 10)
                                  << "Próximos 90 días";
        // A key that is not recognised behaves as the coming days, here 10 December plus 30,
        // instead of giving an empty range.
        QTest::newRow("clave desconocida")
            << "ayer" << mie << 30 << mie << QDate(2026, 1, 9) << "Próximos 30 días";
        // The look back is 60 days although dias is 30, and it ends yesterday: 11 October to 9
        // December is exactly 60 days.
        QTest::newRow("pasadas") << "pasadas" << mie << 30 << QDate(2025, 10, 11) << QDate(2025, 12, 9)
                                 << "Últimos 60 días";
    }
    void rangos() {
        QFETCH(QString, clave);
        QFETCH(QDate, hoy);
        QFETCH(int, dias);
        QFETCH(QDate, desde);
        QFETCH(QDate, hasta);
        QFETCH(QString, etiqueta);
        QCOMPARE(rango(clave, hoy, dias), (Periodo{desde, hasta, etiqueta}));
    }

    // The order of the keys is the order of the menu. The 45 reaches the text of the coming days,
    // while the past entry keeps its fixed 60.
    void textosDelMenu() {
        QStringList t;
        for (const QString& c : clavesPeriodo())
            t << textoMenuPeriodo(c, 45);
        QCOMPARE(t, (QStringList{"Hoy", "Esta semana", "Este mes", "El mes que viene", "Próximos 45 días",
                                 "Ya pasadas (60 días)"}));
    }

    // The renewal due today is listed today and in the coming days, never among the past ones.
    void hoyNoEstaEnLasPasadas() {
        const QDate hoy(2025, 12, 10);
        // Sets the clock to the same day as hoy, so the date passed in and the date the clock
        // gives agree.
        m_entorno->reloj().fijar(mediodia(hoy));
        const RegistroPtr c = cliente(QStringLiteral("Ana"));
        // One policy falls due today and the other yesterday. The ranges of coming and past days
        // meet between them, so each renewal must be in one and missing from the other.
        poliza(c, hoy);
        poliza(c, hoy.addDays(-1));
        QCOMPARE(fechas(renovacionesPeriodo(rango("hoy", hoy, 30)).pendientes), QStringList{"2025-12-10"});
        QCOMPARE(fechas(renovacionesPeriodo(rango("proximos", hoy, 30)).pendientes),
                 QStringList{"2025-12-10"});
        QCOMPARE(fechas(renovacionesPeriodo(rango("pasadas", hoy, 30)).pendientes),
                 QStringList{"2025-12-09"});
    }

    // A monthly policy counts once per renewal in the premiums of a period.
    void mensualDelQuince() {
        const QDate hoy(2025, 1, 20);
        const RegistroPtr c = cliente(QStringLiteral("Ana"));
        // Renews on the 15th of each month from June 2024. Ninety days from 20 January reach 20
        // April, which takes in the 15th of February, March and April: three premiums of 50, or
        // 150.
        poliza(c, QDate(2024, 6, 15), {{"renovacion", "Mensual"}, {"prima", "50"}});
        const RenovacionesPeriodo mes = renovacionesPeriodo(rango("mesQueViene", hoy, 90));
        QCOMPARE(fechas(mes.pendientes), QStringList{"2025-02-15"});
        QCOMPARE(euros(mes.primasPendientes), QStringLiteral("50,00 €"));
        const RenovacionesPeriodo prox = renovacionesPeriodo(rango("proximos", hoy, 90));
        QCOMPARE(fechas(prox.pendientes), (QStringList{"2025-02-15", "2025-03-15", "2025-04-15"}));
        QCOMPARE(euros(prox.primasPendientes), QStringLiteral("150,00 €"));
    }

    // Handling one renewal moves only that date of that policy, and its premium leaves the sum.
    void marcarMueveUnaFecha() {
        const QDate hoy(2025, 1, 20);
        const RegistroPtr c = cliente(QStringLiteral("Ana"));
        poliza(c, QDate(2024, 6, 15), {{"renovacion", "Mensual"}, {"prima", "50"}});
        const Periodo p = rango("proximos", hoy, 90);
        // Position 1 is the renewal of 15 March. Its policy also gives the February and April
        // dates, which must stay pending and leave 100 of the 150.
        QVERIFY(marcarGestionada(renovacionesPeriodo(p).pendientes.at(1), true));
        // Asks again with the same period, since the list used for marking was made before the
        // mark.
        const RenovacionesPeriodo r = renovacionesPeriodo(p);
        QCOMPARE(fechas(r.pendientes), (QStringList{"2025-02-15", "2025-04-15"}));
        QCOMPARE(fechas(r.gestionadas), QStringList{"2025-03-15"});
        QCOMPARE(euros(r.primasPendientes), QStringLiteral("100,00 €"));
        // Taking the mark off returns the date to the pending ones, so marking can be undone.
        QVERIFY(marcarGestionada(r.gestionadas.first(), false));
        QCOMPARE(renovacionesPeriodo(p).pendientes.size(), 3);
    }

    void anuladasYClientesBorradosNoSalen() {
        const QDate hoy(2025, 3, 7);
        const RegistroPtr c = cliente(QStringLiteral("Ana")), borrado = cliente(QStringLiteral("Luis"));
        const RegistroPtr buena = poliza(c, hoy.addDays(3));
        poliza(c, hoy.addDays(4), {{"estado", "Anulada"}});
        // The mark is the renewal's own ISO date inside the list gestionadas, as text.
        const RegistroPtr gestionada =
            poliza(c, hoy.addDays(5), {{"gestionadas", json::array{aJ(fIso(hoy.addDays(5)))}}});
        poliza(borrado, hoy.addDays(6));
        // The policy of this client is not deleted, yet its renewal must disappear together with
        // the client.
        Almacen::yo().borrar(borrado->id);
        // The range reaches 6 April, so the four policies fall inside it. What is missing from the
        // result is missing because of the state or the client, not the date.
        const RenovacionesPeriodo r = renovacionesPeriodo(rango("proximos", hoy, 30));
        QCOMPARE(r.pendientes.size(), 1);
        QCOMPARE(r.pendientes.first().poliza->id, buena->id);
        QCOMPARE(r.gestionadas.size(), 1);
        // A handled renewal is not dropped: it moves to the second list.
        QCOMPARE(r.gestionadas.first().poliza->id, gestionada->id);
    }

    // Seven days is the limit: up to the 7th day the line is orange and bold, from the 8th it is
    // grey and plain. A date already past has its own colour and is bold too.
    void lineaDeRenovacion_data() {
        QTest::addColumn<int>("dias");
        QTest::addColumn<QString>("cuando");
        QTest::addColumn<quint32>("color");
        QTest::addColumn<bool>("negrita");
        QTest::newRow("hoy") << 0 << "hoy" << estilo::naranja << true;
        QTest::newRow("en 3 días") << 3 << "en 3 d" << estilo::naranja << true;
        QTest::newRow("en 7 días") << 7 << "en 7 d" << estilo::naranja << true;
        QTest::newRow("en 8 días") << 8 << "en 8 d" << estilo::gris << false;
        QTest::newRow("en 12 días") << 12 << "en 12 d" << estilo::gris << false;
        // The suffix u makes the literal unsigned, as the quint32 column requires. Qt Test checks
        // at run time that the type of each value matches its column.
        QTest::newRow("hace 5 días") << -5 << "hace 5 d" << 0xC0392Bu << true;
    }
    void lineaDeRenovacion() {
        QFETCH(int, dias);
        QFETCH(QString, cuando);
        QFETCH(quint32, color);
        QFETCH(bool, negrita);
        const QDate hoy(2025, 3, 7);
        const RegistroPtr c = cliente(QStringLiteral("Ana"));
        // The premium is stored as typed, with a decimal comma and no thousands mark. The line
        // must show it as 1.234,50 €.
        const RegistroPtr p =
            poliza(c, hoy.addDays(dias), {{"compania", "Mapfre"}, {"numero", "N-1"}, {"prima", "1234,5"}});
        const TextoFilaRenovacion t = textoFilaRenovacion(Renovacion{p, hoy.addDays(dias)}, hoy);
        QCOMPARE(t.cuando, cuando);
        QCOMPARE(t.color, color);
        QCOMPARE(t.negrita, negrita);
        QCOMPARE(t.fecha, fFecha(hoy.addDays(dias)));
        QCOMPARE(t.cliente, QStringLiteral("Ana"));
        QCOMPARE(t.detalle, QStringLiteral("Hogar · Mapfre · N-1 · 1.234,50 €"));
        QVERIFY(!t.gestionada);
    }

    void lineaSinCliente() {
        const QDate hoy(2025, 3, 7);
        // Built in memory and not saved. Its clienteId matches nobody, which is how a renewal
        // looks when its client cannot be found.
        Registro p;
        p.id = QStringLiteral("p1");
        p.tipo = QStringLiteral("poliza");
        p.datos = json::object{
            {"clienteId", "nadie"}, {"ramo", "Automóvil"}, {"matricula", "1234ABC"}, {"numero", "9"}};
        const TextoFilaRenovacion t =
            textoFilaRenovacion(Renovacion{std::make_shared<Registro>(p), hoy}, hoy);
        QVERIFY(!t.conCliente);
        QCOMPARE(t.cliente, QStringLiteral("(cliente borrado)"));
        // The plate is shown in place of the number 9. The missing company and premium leave no
        // empty gap between the separators.
        QCOMPARE(t.detalle, QStringLiteral("Automóvil · 1234ABC"));
    }

    void resumen() {
        const QDate hoy(2025, 3, 7);
        const RegistroPtr ana = cliente(QStringLiteral("Ana")), luis = cliente(QStringLiteral("Luis"));
        // Has no policies, but still counts among the three clients.
        cliente(QStringLiteral("Solo anuladas"));
        poliza(ana, hoy.addDays(3), {{"ramo", "Vida"}, {"prima", "10"}});
        poliza(ana, hoy.addDays(2), {{"ramo", "Automóvil"}, {"prima", "20,5"}});
        // In force but 400 days away: it counts in enVigor and in its group, and not among the
        // renewals of the next 30 days.
        poliza(luis, hoy.addDays(400), {{"ramo", "Comunidad de vecinos"}});
        // Cancelled, so its 1000 stays out of the premiums, which are 10 plus 20,50, and it does
        // not create a home group.
        poliza(luis, hoy.addDays(1), {{"ramo", "Hogar"}, {"estado", "Anulada"}, {"prima", "1000"}});
        const DatosResumen d = datosResumen(hoy);
        QCOMPARE(d.clientes, 3);
        QCOMPARE(d.enVigor, 3);
        QStringList grupos;
        // Writes each group as id=number. Groups without policies in force are absent, and the
        // order is not that of saving, since the life policy was saved first.
        for (const auto& [g, n] : d.grupos)
            grupos << g.id + QLatin1Char('=') + QString::number(n);
        QCOMPARE(grupos, (QStringList{"autos=1", "comunidades=1", "vida=1"}));
        QCOMPARE(euros(d.primas), QStringLiteral("30,50 €"));
        // Sorted by date: the car policy, due in 2 days, was saved second but comes first.
        QCOMPARE(fechas(d.pendientes), (QStringList{fIso(hoy.addDays(2)), fIso(hoy.addDays(3))}));
        QCOMPARE(tituloRenovacionesResumen(d.dias, int(d.pendientes.size())),
                 QStringLiteral("RENOVACIONES DE LOS PRÓXIMOS 30 DÍAS (2)"));
    }
};

// Starts the tests with no graphical application, so the texts and colours are checked as plain
// data without drawing anything.
QTEST_GUILESS_MAIN(TestPeriodosRenovacion)
#include "test_periodos_renovacion.moc"
