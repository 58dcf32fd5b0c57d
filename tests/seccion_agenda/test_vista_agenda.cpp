/*
 * Checks the agenda's date arithmetic and titles against fixed dates: steps by day, week and
 * month, the seven days of a week, the 42 days of a month page, the titles and the two limit
 * dates. Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once
 * per row, so column names and types must agree in both. Many rows sit on clock changes, month
 * ends or year ends, where counting hours or copying day numbers would go wrong.
 */
#include "base/formatos.h"
#include "seccion_agenda/vista_agenda.h"

#include <QTest>

// Vista is a column type in the table of `mover`, and Qt Test stores and fetches column values by
// metatype.
Q_DECLARE_METATYPE(Vista)

class TestVistaAgenda : public QObject {
    Q_OBJECT

private slots:
    void mover_data() {
        QTest::addColumn<Vista>("vista");
        QTest::addColumn<bool>("ancho");
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<int>("n");
        QTest::addColumn<QDate>("esperado");
        // 2025-03-03 is a Monday.
        QTest::newRow("día, una página")
            << Vista::dia << false << QDate(2025, 3, 3) << 1 << QDate(2025, 3, 4);
        // On two pages a day step turns both, so n = 1 moves two days: 3 + 2 = 5 March.
        QTest::newRow("día, dos páginas")
            << Vista::dia << true << QDate(2025, 3, 3) << 1 << QDate(2025, 3, 5);
        QTest::newRow("día, dos páginas atrás")
            << Vista::dia << true << QDate(2025, 3, 3) << -1 << QDate(2025, 3, 1);
        QTest::newRow("día, fin de año")
            << Vista::dia << false << QDate(2025, 12, 31) << 1 << QDate(2026, 1, 1);
        // Madrid moves to summer time in the early hours of 30 March 2025 and back on 26 October.
        QTest::newRow("día, hacia el horario de verano")
            << Vista::dia << false << QDate(2025, 3, 29) << 1 << QDate(2025, 3, 30);
        QTest::newRow("día, dos páginas por el horario de verano")
            << Vista::dia << true << QDate(2025, 3, 29) << 1 << QDate(2025, 3, 31);
        // 30 March has only 23 hours: 24 hours back from midnight of the 31st would be 23:00 on
        // the 29th, so the step must count calendar days.
        QTest::newRow("día, atrás desde el horario de verano")
            << Vista::dia << false << QDate(2025, 3, 31) << -1 << QDate(2025, 3, 30);
        QTest::newRow("semana por el horario de verano")
            << Vista::semana << false << QDate(2025, 3, 26) << 1 << QDate(2025, 4, 2);
        // `ancho` is true here and the step is still one week (30 - 7 = 23 October): only day
        // steps double on two pages.
        QTest::newRow("semana por el horario de invierno")
            << Vista::semana << true << QDate(2025, 10, 30) << -1 << QDate(2025, 10, 23);
        // A month step lands on the first of the target month, so the 31st needs no counterpart in
        // February.
        QTest::newRow("mes desde el 31 de enero")
            << Vista::mes << false << QDate(2025, 1, 31) << 1 << QDate(2025, 2, 1);
        QTest::newRow("mes atrás desde el 15 de marzo")
            << Vista::mes << true << QDate(2025, 3, 15) << -1 << QDate(2025, 2, 1);
        QTest::newRow("mes desde diciembre")
            << Vista::mes << false << QDate(2025, 12, 20) << 1 << QDate(2026, 1, 1);
        QTest::newRow("mes atrás desde enero")
            << Vista::mes << false << QDate(2026, 1, 1) << -1 << QDate(2025, 12, 1);
    }
    void mover() {
        QFETCH(Vista, vista);
        QFETCH(bool, ancho);
        QFETCH(QDate, dia);
        QFETCH(int, n);
        QFETCH(QDate, esperado);
        QCOMPARE(moverDia(vista, dia, n, ancho), esperado);
    }

    void semana_data() {
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<QDate>("lunes");
        // Weeks begin on Monday, so a Sunday closes its week: 9 - 6 = 3 March.
        QTest::newRow("domingo") << QDate(2025, 3, 9) << QDate(2025, 3, 3);
        QTest::newRow("lunes") << QDate(2025, 3, 3) << QDate(2025, 3, 3);
        QTest::newRow("miércoles") << QDate(2025, 3, 5) << QDate(2025, 3, 3);
        QTest::newRow("domingo del horario de verano") << QDate(2025, 3, 30) << QDate(2025, 3, 24);
        QTest::newRow("domingo del horario de invierno") << QDate(2025, 10, 26) << QDate(2025, 10, 20);
        // 1 January 2026 is a Thursday; three days back is Monday 29 December 2025.
        QTest::newRow("semana entre dos años") << QDate(2026, 1, 1) << QDate(2025, 12, 29);
    }
    void semana() {
        QFETCH(QDate, dia);
        QFETCH(QDate, lunes);
        const QList<QDate> dias = diasSemana(dia);
        QCOMPARE(dias.size(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(dias[i], lunes.addDays(i));
        // QDate numbers Monday as 1, so this also checks the Monday written in the row.
        QCOMPARE(dias.first().dayOfWeek(), 1);
        QVERIFY(dias.contains(dia));
    }

    void mes_data() {
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<QDate>("primera");
        QTest::newRow("septiembre de 2025 empieza en lunes") << QDate(2025, 9, 17) << QDate(2025, 9, 1);
        // `primera` is the Monday on or before the 1st. Here five February days come first, and 5
        // + 31 = 36 days would not fit in five weeks, hence six (42).
        QTest::newRow("marzo de 2025 empieza en sábado") << QDate(2025, 3, 31) << QDate(2025, 2, 24);
        QTest::newRow("febrero de 2026 empieza en domingo") << QDate(2026, 2, 1) << QDate(2026, 1, 26);
        QTest::newRow("octubre de 2025, con el cambio de hora") << QDate(2025, 10, 1) << QDate(2025, 9, 29);
    }
    void mes() {
        QFETCH(QDate, dia);
        QFETCH(QDate, primera);
        const QList<QDate> dias = diasMes(dia);
        QCOMPARE(dias.size(), 42);
        // 42 consecutive days, one each, whatever the clocks do in between.
        for (int i = 0; i < 42; ++i)
            QCOMPARE(dias[i], primera.addDays(i));
        QVERIFY(dias.contains(primeroDeMes(dia)));
        // The last day of the month is the day before the next first: 1 April - 1 = 31 March.
        QVERIFY(dias.contains(primeroDeMes(dia).addMonths(1).addDays(-1)));
    }

    void titulos() {
        // Today is passed in as an argument, so the titles do not depend on the day the test runs.
        const QDate hoy(2025, 3, 7);
        QCOMPARE(tituloDia(hoy, hoy), QStringLiteral("Viernes, 7 mar 2025 · hoy"));
        QCOMPARE(tituloDia(QDate(2025, 3, 8), hoy), QStringLiteral("Sábado, 8 mar 2025"));
        QCOMPARE(tituloSemana(QDate(2025, 3, 9)), QStringLiteral("Semana del lun 3 mar"));
        QCOMPARE(tituloMes(QDate(2025, 3, 15)), QStringLiteral("Marzo de 2025"));
    }

    void limitesDeFecha() {
        QCOMPARE(primeraFechaAgenda(), QDate(1990, 1, 1));
        QCOMPARE(ultimaFechaAgenda(), QDate(2100, 1, 1));
    }
};

QTEST_GUILESS_MAIN(TestVistaAgenda)
#include "test_vista_agenda.moc"
