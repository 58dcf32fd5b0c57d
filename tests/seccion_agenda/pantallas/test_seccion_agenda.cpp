/*
 * Exercises the whole agenda screen: its day, week and month views, on one page or on two facing
 * pages, and the moves between them. The screen holds one current day and one view; steps, the
 * date picker, the view menu and clicks in the grids change these, and the page titles and
 * contents are checked against them. Handlers for dialogs and menus are set up before the press
 * that opens them, since their results are read straight afterwards. A manual clock decides what
 * today is and when a single click in the month grid takes effect.
 */
#include "agenda_prueba.h"
#include "comun/estilo.h"
#include "comun/pantallas/dialogo_papel.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/rayado.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "main/pantallas/carpeta.h"
#include "marco/nav.h"
#include "seccion_agenda/pantallas/bloque_dias.h"
#include "seccion_agenda/pantallas/mes.h"
#include "seccion_agenda/pantallas/pagina_dia.h"
#include "seccion_agenda/pantallas/seccion_agenda.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// Lets Vista travel in a QVariant, which the addColumn<Vista>() and QFETCH tables below depend on.
// The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Vista)

// Today is Friday 7 March 2025 unless a test moves the clock.
namespace {

const QDate kHoy(2025, 3, 7);

// Reads the accessible names, not the tooltips; these are what the checks on the page buttons
// compare, in the order of the buttons.
QStringList tooltips(const QList<QWidget*>& botones) {
    QStringList res;
    for (QWidget* b : botones)
        res << b->accessibleName();
    return res;
}

// The shown screen, laid out at the size the desk would give it.
std::unique_ptr<SeccionAgenda> pantalla(bool ancho) {
    auto s = std::make_unique<SeccionAgenda>(ancho);
    s->resize(ancho ? 1320 : 860, 700);
    s->show();
    QTest::qWait(1);
    return s;
}

// Finds the button by the same name a user would see, such as "Siguiente". A missing button marks
// the test as failed and returns from this helper only; the calling test carries on to its next
// check.
void pulsar(SeccionAgenda& s, const QString& control) {
    QToolButton* b = s.control(control);
    QVERIFY2(b, qPrintable(control));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The list has one title or two, so comparing it also checks how many pages are shown. The right
// page is asked for only when there are two.
QStringList titulosPaginas(SeccionAgenda& s) {
    QStringList res;
    res << s.libro()->izquierda()->titulo();
    if (s.libro()->dosPaginas()) res << s.libro()->derecha()->titulo();
    return res;
}

} // namespace

class TestSeccionAgenda : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() { m_entorno.reset(); }

    void empiezaHoyEnElDia_data() {
        QTest::addColumn<bool>("ancho");
        QTest::addColumn<QStringList>("titulos");
        QTest::newRow("dos páginas") << true
                                     << QStringList{QStringLiteral("Viernes, 7 mar 2025 · hoy"),
                                                    QStringLiteral("Sábado, 8 mar 2025")};
        QTest::newRow("una página") << false << QStringList{QStringLiteral("Viernes, 7 mar 2025 · hoy")};
    }
    void empiezaHoyEnElDia() {
        QFETCH(bool, ancho);
        QFETCH(QStringList, titulos);
        auto s = pantalla(ancho);
        QCOMPARE(s->dia(), kHoy);
        QCOMPARE(s->vista(), Vista::dia);
        QCOMPARE(s->libro()->dosPaginas(), ancho);
        QCOMPARE(titulosPaginas(*s), titulos);
        // With facing pages the print button is on the right page, leaving room for the title.
        const QStringList controles{"Anterior", "Hoy", "Siguiente", "Ir a una fecha", "Vista"};
        // The left page carries the navigation in both layouts. A single page must also take the
        // print button, which otherwise moves to the right page.
        QCOMPARE(tooltips(s->libro()->izquierda()->acciones()),
                 controles + (ancho ? QStringList{"Nueva cita"}
                                    : QStringList{"Imprimir o guardar en PDF", "Nueva cita"}));
        if (ancho)
            QCOMPARE(tooltips(s->libro()->derecha()->acciones()),
                     (QStringList{"Imprimir o guardar en PDF", "Nueva cita"}));
        // The second day page exists only with facing pages; on one page the screen gives null for
        // it.
        QCOMPARE(s->paginaDia(1) != nullptr, ancho);
    }

    // A step depends on the view: as many days as there are pages in the day view, seven days in
    // the week view, and to the first of the neighbouring month in the month view.
    void pasos_data() {
        QTest::addColumn<bool>("ancho");
        QTest::addColumn<Vista>("vista");
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<QStringList>("titulos");
        // Two pages move by two days, 3 to 5 March, so no day is skipped or shown twice.
        QTest::newRow("dos páginas desde el lunes")
            << true << Vista::dia << QDate(2025, 3, 3) << "Siguiente" << QDate(2025, 3, 5)
            << QStringList{"Miércoles, 5 mar 2025", "Jueves, 6 mar 2025"};
        QTest::newRow("una página desde el lunes") << false << Vista::dia << QDate(2025, 3, 3) << "Siguiente"
                                                   << QDate(2025, 3, 4) << QStringList{"Martes, 4 mar 2025"};
        QTest::newRow("dos páginas atrás")
            << true << Vista::dia << QDate(2025, 3, 3) << "Anterior" << QDate(2025, 3, 1)
            << QStringList{"Sábado, 1 mar 2025", "Domingo, 2 mar 2025"};
        // Clocks go forward on 30 March 2025, and that day has 23 hours. The step counts calendar
        // days, so 28 March plus two is the 30th, with the 31st beside it.
        QTest::newRow("dos páginas sobre el horario de verano")
            << true << Vista::dia << QDate(2025, 3, 28) << "Siguiente" << QDate(2025, 3, 30)
            << QStringList{"Domingo, 30 mar 2025", "Lunes, 31 mar 2025"};
        // 9 March is a Sunday. Seven days on is Sunday the 16th, whose week begins on Monday the
        // 10th: the day keeps its weekday and the title follows the Monday.
        QTest::newRow("semana siguiente")
            << true << Vista::semana << QDate(2025, 3, 9) << "Siguiente" << QDate(2025, 3, 16)
            << QStringList{"Semana del lun 10 mar", "Marzo de 2025"};
        // 26 March plus seven days is 2 April, across the clock change; the week shown starts on
        // Monday 31 March, still in the old month.
        QTest::newRow("semana del cambio de hora")
            << false << Vista::semana << QDate(2025, 3, 26) << "Siguiente" << QDate(2025, 4, 2)
            << QStringList{"Semana del lun 31 mar"};
        // There is no 31 February to land on; moving to the first of the month avoids having to
        // shorten the day.
        QTest::newRow("mes desde el 31 de enero")
            << true << Vista::mes << QDate(2025, 1, 31) << "Siguiente" << QDate(2025, 2, 1)
            << QStringList{"Febrero de 2025", "Sábado, 1 feb 2025"};
        // Going back also lands on the first, 1 February, and not on the 15th or on the last day
        // of the month.
        QTest::newRow("mes atrás desde el 15 de marzo")
            << false << Vista::mes << QDate(2025, 3, 15) << "Anterior" << QDate(2025, 2, 1)
            << QStringList{"Febrero de 2025"};
        QTest::newRow("mes desde diciembre") << false << Vista::mes << QDate(2025, 12, 10) << "Siguiente"
                                             << QDate(2026, 1, 1) << QStringList{"Enero de 2026"};
        // "Hoy" changes the day alone. 7 March 2025 lies in the week from Monday the 3rd to Sunday
        // the 9th, so both titles say March.
        QTest::newRow("hoy mantiene la vista") << true << Vista::semana << QDate(2025, 6, 1) << "Hoy" << kHoy
                                               << QStringList{"Semana del lun 3 mar", "Marzo de 2025"};
    }
    void pasos() {
        QFETCH(bool, ancho);
        QFETCH(Vista, vista);
        QFETCH(QDate, desde);
        QFETCH(QString, control);
        QFETCH(QDate, dia);
        QFETCH(QStringList, titulos);
        auto s = pantalla(ancho);
        s->fijarVista(vista);
        s->fijarDia(desde);
        pulsar(*s, control);
        QCOMPARE(s->dia(), dia);
        QCOMPARE(s->vista(), vista);
        // The titles are compared after the day and view, as they show that the pages were rebuilt
        // for the new day and not just the stored values changed.
        QCOMPARE(titulosPaginas(*s), titulos);
        if (vista == Vista::mes) {
            // The grid shows the month of the shown day, with that day selected.
            QCOMPARE(s->mes()->mes(), QDate(dia.year(), dia.month(), 1));
            QCOMPARE(s->mes()->elegido(), dia);
        }
    }

    void semanaDesdeUnDomingo_data() {
        QTest::addColumn<bool>("ancho");
        QTest::newRow("dos páginas") << true;
        QTest::newRow("una página") << false;
    }
    // Weeks start on Monday, so a Sunday is the last day of its week: 2 March belongs to 24
    // February to 2 March. This is the case that goes wrong if Sunday is taken as the first day.
    void semanaDesdeUnDomingo() {
        QFETCH(bool, ancho);
        auto s = pantalla(ancho);
        s->fijarDia(QDate(2025, 3, 2)); // a Sunday; its Monday is in February
        s->fijarVista(Vista::semana);
        QList<QDate> dias;
        for (int i = 0; i < 7; ++i)
            dias << QDate(2025, 2, 24).addDays(i);
        if (ancho) {
            // The seven days are split four and three: Monday to Thursday, 24 to 27 February, on
            // the left and Friday to Sunday, 28 February to 2 March, on the right.
            QCOMPARE(s->bloque(0)->dias(), dias.mid(0, 4));
            QCOMPARE(s->bloque(1)->dias(), dias.mid(4));
            // The right page is named after the Sunday's month.
            QCOMPARE(titulosPaginas(*s), (QStringList{"Semana del lun 24 feb", "Marzo de 2025"}));
            QCOMPARE(tooltips(s->libro()->derecha()->acciones()),
                     QStringList{"Imprimir o guardar en PDF"});
        } else {
            // On a single page the first block takes all seven days and there is no second block.
            QCOMPARE(s->bloque(0)->dias(), dias);
            QVERIFY(!s->bloque(1));
            QCOMPARE(titulosPaginas(*s), QStringList{"Semana del lun 24 feb"});
        }
        // The week view has no "Nueva cita" among the page buttons; new appointments are started
        // from the button in a day's header instead.
        QCOMPARE(tooltips(s->libro()->izquierda()->acciones()),
                 (QStringList{"Anterior", "Hoy", "Siguiente", "Ir a una fecha", "Vista"}) +
                     (ancho ? QStringList() : QStringList{"Imprimir o guardar en PDF"}));
    }

    void menuVista() {
        auto s = pantalla(true);
        s->fijarDia(QDate(2025, 5, 20));
        QStringList vistas;
        QString marcada;
        // Must be armed before the press. It notes the entries and the ticked one, then picks
        // "Mes"; the tick seen is the view before the choice.
        alAbrirseMenu(QStringLiteral("Mes"), &vistas, &marcada);
        pulsar(*s, QStringLiteral("Vista"));
        QCOMPARE(vistas, (QStringList{QStringLiteral("Día"), "Semana", "Mes"}));
        QCOMPARE(marcada, QStringLiteral("Día"));
        QCOMPARE(s->vista(), Vista::mes);
        QCOMPARE(s->dia(), QDate(2025, 5, 20));
        QVERIFY(s->mes());
        // In the month view with two pages, the right page shows the chosen day, so paginaDia(0)
        // exists there too.
        QCOMPARE(s->paginaDia(0)->dia(), QDate(2025, 5, 20));

        // Emptied so that the next check cannot pass on the value left from the first menu.
        marcada.clear();
        alAbrirseMenu(QStringLiteral("Semana"), nullptr, &marcada);
        pulsar(*s, QStringLiteral("Vista"));
        QCOMPARE(marcada, QStringLiteral("Mes"));
        QCOMPARE(s->vista(), Vista::semana);
        QCOMPARE(s->dia(), QDate(2025, 5, 20));
        // Closing the menu without a choice changes nothing.
        alAbrirseMenu(QString());
        pulsar(*s, QStringLiteral("Vista"));
        QCOMPARE(s->vista(), Vista::semana);
    }

    void irAUnaFecha() {
        auto s = pantalla(false);
        s->fijarVista(Vista::semana);
        s->fijarDia(QDate(2025, 4, 9));
        QDate minima, maxima, inicial;
        // The calendar's limits and starting day are copied out while the dialog is open and
        // checked after it has closed, when the widgets may no longer exist.
        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            auto* cal = d->findChild<QCalendarWidget*>(QStringLiteral("calendario"));
            minima = cal->minimumDate();
            maxima = cal->maximumDate();
            inicial = cal->selectedDate();
            cal->setSelectedDate(QDate(1999, 12, 31));
            d->findChild<QPushButton*>(QStringLiteral("aceptar"))->click();
        });
        pulsar(*s, QStringLiteral("Ir a una fecha"));
        QCOMPARE(minima, QDate(1990, 1, 1));
        QCOMPARE(maxima, QDate(2100, 1, 1));
        QCOMPARE(inicial, QDate(2025, 4, 9));
        QCOMPARE(s->dia(), QDate(1999, 12, 31));
        QCOMPARE(s->vista(), Vista::semana);
        // 31 December 1999 is a Friday, so the week view, which is kept, starts on Monday the
        // 27th.
        QCOMPARE(s->bloque(0)->dias().first(), QDate(1999, 12, 27));

        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            // A different day is selected and then cancelled, so the unchanged day below shows
            // that a selection alone does not move the agenda.
            d->findChild<QCalendarWidget*>(QStringLiteral("calendario"))->setSelectedDate(QDate(2030, 1, 1));
            d->findChild<QPushButton*>(QStringLiteral("cancelar"))->click();
        });
        pulsar(*s, QStringLiteral("Ir a una fecha"));
        QCOMPARE(s->dia(), QDate(1999, 12, 31));
    }

    // Typed, day first; a day outside the agenda's years is refused in the picker.
    void irAUnaFechaEscrita() {
        auto s = pantalla(false);
        QString aviso;
        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            auto* escrita = d->findChild<QLineEdit*>(QStringLiteral("fechaEscrita"));
            // Selecting everything first makes the typed text replace the date already in the
            // field.
            escrita->selectAll();
            QTest::keyClicks(escrita, "1/1/1985");
            QTest::keyClick(escrita, Qt::Key_Return);
            aviso = d->findChild<QLabel*>(QStringLiteral("lecturaFecha"))->text();
            // Return on a refused date leaves the dialog open with a message, which is why a
            // second date can be typed in the same run of the handler.
            QVERIFY(d->isVisible());
            escrita->selectAll();
            QTest::keyClicks(escrita, "2/3/2027");
            QTest::keyClick(escrita, Qt::Key_Return);
        });
        pulsar(*s, QStringLiteral("Ir a una fecha"));
        QCOMPARE(aviso, QStringLiteral("La fecha ha de estar entre el 01/01/1990 y el 01/01/2100."));
        // "2/3/2027" is read as 2 March; month first would have given 3 February.
        QCOMPARE(s->dia(), QDate(2027, 3, 2));
        QCOMPARE(titulosPaginas(*s), QStringList{QStringLiteral("Martes, 2 mar 2027")});
    }

    void clicEnCelda_data() {
        QTest::addColumn<bool>("ancho");
        QTest::addColumn<QDate>("celda");
        QTest::addColumn<Vista>("vista");
        QTest::addColumn<QDate>("mes");
        QTest::newRow("dos páginas, mismo mes")
            << true << QDate(2025, 3, 20) << Vista::mes << QDate(2025, 3, 1);
        QTest::newRow("dos páginas, mes siguiente")
            << true << QDate(2025, 4, 2) << Vista::mes << QDate(2025, 4, 1);
        QTest::newRow("dos páginas, mes anterior")
            << true << QDate(2025, 2, 24) << Vista::mes << QDate(2025, 2, 1);
        // With one page there is no room for a day beside the grid, so a click opens the day view.
        // The month column is not used in this row and holds a null date.
        QTest::newRow("una página abre el día") << false << QDate(2025, 3, 20) << Vista::dia << QDate();
    }
    void clicEnCelda() {
        QFETCH(bool, ancho);
        QFETCH(QDate, celda);
        QFETCH(Vista, vista);
        QFETCH(QDate, mes);
        auto s = pantalla(ancho);
        s->fijarVista(Vista::mes);
        Mes* grid = s->mes();
        // The grid for March 2025 begins on Monday 24 February, so a cell's index is its distance
        // in days from there: 20 March is 24 and 2 April is 37.
        const int i = int(QDate(2025, 2, 24).daysTo(celda));
        QCOMPARE(grid->celdas()[i].dia, celda);
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->rectCelda(i).center());
        // Nothing yet: a second click could still make it a double click.
        QCOMPARE(s->dia(), kHoy);
        // A change of the store meanwhile redraws the grid without losing the click.
        nuevaCita("Llega mientras", "2025-03-10");
        s->refrescar();
        // The click waits on the manual clock for the double-click interval, so it takes effect
        // here and not with the passing of real time.
        m_entorno->reloj().avanzar(QApplication::doubleClickInterval());
        QCOMPARE(s->dia(), celda);
        QCOMPARE(s->vista(), vista);
        if (vista == Vista::mes) {
            // The same grid widget must serve the new month; replacing it would also have lost the
            // click that was pending during the refresh.
            QCOMPARE(s->mes(), grid);
            QCOMPARE(grid->mes(), mes);
            QCOMPARE(grid->elegido(), celda);
            QCOMPARE(s->paginaDia(0)->dia(), celda);
        } else {
            QCOMPARE(s->paginaDia(0)->dia(), celda);
        }
    }

    // At 980 the desk has two facing pages, each too narrow for the long date beside the day's
    // buttons: the title takes a short form rather than a cut one.
    void tituloDelDiaA980() {
        // Set before the screen is made, because it opens on whatever day the clock gives. A
        // Wednesday in December gives a long title, made longer by "· hoy".
        m_entorno->reloj().fijar(QDateTime(QDate(2026, 12, 23), QTime(10, 0)));
        SeccionAgenda s(true);
        // This leaves 944 for the two pages together.
        s.resize(980 - 2 * 18, 600);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        Pagina* izquierda = s.libro()->izquierda();
        QCOMPARE(izquierda->titulo(), QStringLiteral("Miércoles, 23 dic 2026 · hoy"));
        // titulo() stays the full text in any width; tituloVisible() is the form that was chosen
        // to fit, and the two are checked separately.
        const QString visto = izquierda->tituloVisible();
        QVERIFY2(!visto.contains(QChar(u'…')), qPrintable(visto));
        QVERIFY2(visto.startsWith(QStringLiteral("Mié 23 dic")), qPrintable(visto));
        QVERIFY(visto.endsWith(QStringLiteral(" · hoy")));
    }

    // A cell shows a line for the renewals, one for the anniversary and up to three appointments.
    // If something is left out, the last line that fits becomes "+N más", with N counting what is
    // not shown.
    void lineasDeCelda_data() {
        QTest::addColumn<int>("renovaciones");
        QTest::addColumn<bool>("aniversario");
        QTest::addColumn<int>("citas");
        QTest::addColumn<int>("caben");
        QTest::addColumn<QStringList>("lineas");
        const QString r2 = QStringLiteral("🛡 2 renovaciónes"), an = QStringLiteral("🎂 Eva");
        QTest::newRow("todo cabe") << 2 << true << 2 << 4 << QStringList{r2, an, "c1", "c2"};
        // Room for six lines, but no more than three titles are listed, so five appointments give
        // three titles and "+2 más".
        QTest::newRow("cinco citas, sitio de sobra")
            << 0 << false << 5 << 6 << QStringList{"c1", "c2", "c3", "+2 más"};
        QTest::newRow("cinco citas, caben justas")
            << 0 << false << 5 << 4 << QStringList{"c1", "c2", "c3", "+2 más"};
        // One of the two lines goes to the summary: c1 is shown, and 5 - 1 = 4 are left.
        QTest::newRow("cinco citas, caben dos") << 0 << false << 5 << 2 << QStringList{"c1", "+4 más"};
        QTest::newRow("tres citas, caben dos") << 0 << false << 3 << 2 << QStringList{"c1", "+2 más"};
        // Two appointments fill two lines exactly, so no line is given up to a summary.
        QTest::newRow("dos citas, caben dos") << 0 << false << 2 << 2 << QStringList{"c1", "c2"};
        // The renewals take the first line. The anniversary and four appointments are hidden: 1 +
        // 4 = 5.
        QTest::newRow("todo, caben dos") << 2 << true << 4 << 2 << QStringList{r2, "+5 más"};
        // The summary counts single renewals, not their shared line: 2 + 1 + 4 = 7.
        QTest::newRow("todo, cabe una") << 2 << true << 4 << 1 << QStringList{"+7 más"};
        // With no room at all even the summary is dropped, since the result may not be longer than
        // the space.
        QTest::newRow("una cita, no cabe nada") << 0 << false << 1 << 0 << QStringList{};
        QTest::newRow("vacía") << 0 << false << 0 << 3 << QStringList{};
    }
    void lineasDeCelda() {
        QFETCH(int, renovaciones);
        QFETCH(bool, aniversario);
        QFETCH(int, citas);
        QFETCH(int, caben);
        QFETCH(QStringList, lineas);
        CeldaMes c;
        c.renovaciones = renovaciones;
        if (renovaciones > 0) c.textoRenovaciones = QStringLiteral("🛡 %1 renovaciónes").arg(renovaciones);
        if (aniversario) c.aniversario = QStringLiteral("🎂 Eva");
        // The cell carries three titles at most, while citasTotal holds the full number; the
        // summary has to be worked out from the total, not from the length of this list.
        for (int k = 1; k <= std::min(citas, 3); ++k)
            c.citas << QStringLiteral("c%1").arg(k);
        c.citasTotal = citas;
        QStringList vistas;
        for (const LineaCelda& l : Mes::lineasVisibles(c, caben))
            vistas << l.texto;
        QCOMPARE(vistas, lineas);
        QVERIFY(vistas.size() <= caben);
    }

    // The month grid as the desk gives it at 1360 and at 900 wide (one page).
    void rejillaDelMes_data() {
        QTest::addColumn<bool>("ancho");
        QTest::addColumn<QSize>("tam");
        QTest::newRow("1360") << true << QSize(1324, 700);
        QTest::newRow("900") << false << QSize(864, 580);
    }
    void rejillaDelMes() {
        QFETCH(bool, ancho);
        QFETCH(QSize, tam);
        for (int k = 0; k < 6; ++k)
            nuevaCita(QStringLiteral("Cita %1").arg(k), "2025-03-12", QStringLiteral("%1:00").arg(9 + k));
        SeccionAgenda s(ancho);
        s.resize(tam);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        s.fijarVista(Vista::mes);
        Mes* grid = s.mes();
        QVERIFY(grid);
        // The grid appeared with the change of view, so its layout has to run before cell
        // rectangles are asked for.
        QCoreApplication::processEvents();
        // The Monday column lies right of the page's red margin line.
        QWidget* cuerpo = s.libro()->izquierda()->rayado();
        QVERIFY(grid->mapTo(cuerpo, grid->rectCelda(0).topLeft()).x() > estilo::margen + 1);
        // Cell 35 is the Monday of the sixth row (5 × 7), so the first and the last row are both
        // checked against the margin.
        QVERIFY(grid->mapTo(cuerpo, grid->rectCelda(35).topLeft()).x() > estilo::margen + 1);
        // However little room the cell has, its last line says that more exists.
        const int i = int(QDate(2025, 2, 24).daysTo(QDate(2025, 3, 12)));
        const CeldaMes& c = grid->celdas()[i];
        QCOMPARE(c.citasTotal, 6);
        const QList<LineaCelda> lineas = Mes::lineasVisibles(c, grid->lineasQueCaben(i));
        QVERIFY(!lineas.isEmpty());
        QCOMPARE(lineas.last().tipo, LineaCelda::Tipo::mas);
        // The day has appointments only, so the lines other than the last are titles: four lines
        // mean three titles and "+3 más", a single line means "+6 más".
        QCOMPARE(lineas.last().texto, QStringLiteral("+%1 más").arg(6 - (lineas.size() - 1)));
    }

    void dobleClicEnCelda_data() {
        QTest::addColumn<bool>("ancho");
        QTest::newRow("dos páginas") << true;
        QTest::newRow("una página") << false;
    }
    void dobleClicEnCelda() {
        QFETCH(bool, ancho);
        auto s = pantalla(ancho);
        s->fijarVista(Vista::mes);
        Mes* grid = s->mes();
        // 3 April is cell 38, in the following month's part of the grid; the form must still take
        // the date of the cell and not one in March.
        const int i = int(QDate(2025, 2, 24).daysTo(QDate(2025, 4, 3)));
        QString titulo, fecha, hora;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            fecha = f->valores().at("fecha").as_string().c_str();
            hora = f->valores().at("hora").as_string().c_str();
            f->reject();
        });
        // What the system sends for a double click: press, release, double click, release.
        const QPoint p = grid->rectCelda(i).center();
        QTest::mouseClick(grid, Qt::LeftButton, {}, p);
        QTest::mouseDClick(grid, Qt::LeftButton, {}, p);
        QTest::mouseRelease(grid, Qt::LeftButton, {}, p);
        QCOMPARE(titulo, QStringLiteral("Nueva cita"));
        QCOMPARE(fecha, QStringLiteral("2025-04-03"));
        // A cell stands for a day without an hour, so the new appointment starts with the hour
        // blank.
        QCOMPARE(hora, QString());
        // The first click of the pair never counts as a click of its own.
        m_entorno->reloj().avanzar(10 * QApplication::doubleClickInterval());
        QCOMPARE(s->dia(), kHoy);
        QCOMPARE(s->vista(), Vista::mes);
        QCOMPARE(numeroCitas(), 0);
    }

    void cabeceraDeBloque() {
        const RegistroPtr c = nuevaCita("Firma", "2025-03-05", "10:00");
        auto s = pantalla(true);
        s->fijarVista(Vista::semana);
        BloqueDias* b = s->bloque(0);
        // Lines: Monday's header, Tuesday's header, Wednesday's header, its appointment, Thursday's header.
        QCOMPARE(b->linea(3).texto, QStringLiteral("10:00  Firma"));
        QString titulo;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            f->reject();
        });
        // Row 3 is the appointment because the days before it are empty: their headers take rows 0
        // and 1, and Wednesday's own header row 2.
        clicEn(b, b->rectFila(3).center());
        QCOMPARE(titulo, QStringLiteral("Cita"));

        QString fecha;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            fecha = f->valores().at("fecha").as_string().c_str();
            f->reject();
        });
        // Row 1 is Tuesday's header, so its button must offer 4 March and not the screen's current
        // day, the 7th.
        clicEn(b, b->rectBotonNueva(1).center());
        QCOMPARE(titulo, QStringLiteral("Nueva cita"));
        QCOMPARE(fecha, QStringLiteral("2025-03-04"));
        QCOMPARE(s->vista(), Vista::semana);

        // This point lies on the date itself, left of the header's button. The click leaves the
        // week view, so it comes last: b belongs to that view.
        clicEn(b, b->rectFila(2).topLeft() + QPoint(80, 15));
        QCOMPARE(s->vista(), Vista::dia);
        QCOMPARE(s->dia(), QDate(2025, 3, 5));
        QCOMPARE(s->paginaDia(0)->titulo(), QStringLiteral("Miércoles, 5 mar 2025"));
    }

    void bloqueConTeclado() {
        auto s = pantalla(false);
        s->fijarVista(Vista::semana);
        BloqueDias* b = s->bloque(0);
        // The Tab reason matters: focus that arrives this way selects the first target at once.
        b->setFocus(Qt::TabFocusReason);
        QCOMPARE(b->filaActual(), 0); // Monday's date
        QTest::keyClick(b, Qt::Key_Down);
        QCOMPARE(b->destinoActual(), 1); // its "Nueva cita"
        QString fecha;
        alAbrirse<Formulario>([&](Formulario* f) {
            fecha = aQ(f->valores().at("fecha").as_string());
            f->reject();
        });
        // Enter on the number pad is used here and Return further down, as both must act on the
        // current target.
        QTest::keyClick(b, Qt::Key_Enter);
        QCOMPARE(fecha, QStringLiteral("2025-03-03"));
        // A header has two targets, its date and its button, so one more press goes on to
        // Tuesday's date, which opens the day view on the 4th.
        QTest::keyClick(b, Qt::Key_Down);
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(s->vista(), Vista::dia);
        QCOMPARE(s->dia(), QDate(2025, 3, 4));
    }

    void hoyEnElCambioDeHora_data() {
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<QStringList>("titulos");
        QTest::addColumn<QDate>("lunes");
        QTest::newRow("madrugada del cambio a verano")
            << QDateTime(QDate(2025, 3, 30), QTime(3, 30))
            << QStringList{"Domingo, 30 mar 2025 · hoy", "Lunes, 31 mar 2025"} << QDate(2025, 3, 24);
        // 26 October 2025 has 25 hours, so 23:30 comes 24 and a half hours after midnight. A day
        // worked out from elapsed hours would already be the 27th.
        QTest::newRow("noche del cambio a invierno")
            << QDateTime(QDate(2025, 10, 26), QTime(23, 30))
            << QStringList{"Domingo, 26 oct 2025 · hoy", "Lunes, 27 oct 2025"} << QDate(2025, 10, 20);
    }
    void hoyEnElCambioDeHora() {
        QFETCH(QDateTime, ahora);
        QFETCH(QStringList, titulos);
        QFETCH(QDate, lunes);
        m_entorno->reloj().fijar(ahora);
        auto s = pantalla(true);
        QCOMPARE(titulosPaginas(*s), titulos);
        s->fijarVista(Vista::semana);
        QCOMPARE(s->bloque(0)->dias().first(), lunes);
        // Both dates are Sundays, so today closes the week: it is the last day of the second
        // block, and its line must be marked as today.
        QCOMPARE(s->bloque(1)->dias().last(), ahora.date());
        QVERIFY(s->bloque(1)->lineas().last().hoy);
    }

    void conservaDiaYVistaConCambiosYEmpiezaDeNuevo() {
        Carpeta carpeta;
        carpeta.resize(1360, 860);
        carpeta.show();
        QTest::qWait(1);
        auto* s = qobject_cast<SeccionAgenda*>(carpeta.pantalla());
        QVERIFY(s);
        s->fijarVista(Vista::mes);
        s->fijarDia(QDate(2025, 6, 12));
        // The June grid begins on Monday 26 May, which makes 12 June cell 17. It is checked empty
        // first so that the later text is known to come from the change.
        QVERIFY(s->mes()->celdas()[int(QDate(2025, 5, 26).daysTo(QDate(2025, 6, 12)))].citas.isEmpty());

        nuevaCita("Revisión", "2025-06-12", "09:00");
        // Nothing calls refrescar() here: the desk has to notice the change in the store by itself
        // once events run, and update the same screen.
        QTest::qWait(1);
        QCOMPARE(carpeta.pantalla(), s);
        QCOMPARE(s->vista(), Vista::mes);
        QCOMPARE(s->dia(), QDate(2025, 6, 12));
        // The change is shown at once.
        QCOMPARE(s->mes()->celdas()[int(QDate(2025, 5, 26).daysTo(QDate(2025, 6, 12)))].citas,
                 QStringList{"09:00 Revisión"});
        // The hours 08:00 to 21:00 make 14 rows; the 09:00 appointment falls in one of them and
        // adds none.
        QCOMPARE(s->paginaDia(0)->lista()->filas().size(), 14);

        // Narrowing the window below two pages and back keeps the screen, its day and its view.
        carpeta.resize(900, 700);
        QTest::qWait(1);
        QTRY_COMPARE(carpeta.pantalla(), s);
        QCOMPARE(s->ancho(), false);
        // The month view on a single page shows the grid alone, so there is no day page until the
        // window is wide again.
        QVERIFY(!s->paginaDia(0));
        QCOMPARE(s->vista(), Vista::mes);
        QCOMPARE(s->dia(), QDate(2025, 6, 12));
        carpeta.resize(1360, 860);
        // Retries while events run, because the desk may adjust the layout some time after the
        // resize.
        QTRY_COMPARE(s->ancho(), true);
        QCOMPARE(carpeta.pantalla(), s);
        QCOMPARE(s->dia(), QDate(2025, 6, 12));
        QVERIFY(s->paginaDia(0));

        // Going to another section replaces the screen, so s must not be used from here on. Coming
        // back makes a new one that starts on today in the day view, without the June day or the
        // month view.
        Nav::yo().ir(QStringLiteral("clientes"));
        QTest::qWait(1);
        QVERIFY(!qobject_cast<SeccionAgenda*>(carpeta.pantalla()));
        Nav::yo().ir(QStringLiteral("agenda"));
        QTest::qWait(1);
        auto* otra = qobject_cast<SeccionAgenda*>(carpeta.pantalla());
        QVERIFY(otra);
        QCOMPARE(otra->vista(), Vista::dia);
        QCOMPARE(otra->dia(), kHoy);
        QCOMPARE(otra->ancho(), true);
    }
};

QTEST_MAIN(TestSeccionAgenda)
#include "test_seccion_agenda.moc"
