/*
 * Exercises the agenda through Qt's accessibility interfaces and through the month grid's keys.
 * Each test builds a day page or the whole section over a fresh environment holding four
 * appointments, takes the widget's interface and compares names, child counts, rectangles and
 * states with what the widget itself reports. The environment has to exist before a widget is
 * built, since the appointments come from the store. The view has to be set before its block or
 * grid is asked for.
 */
#include "agenda_prueba.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "seccion_agenda/pantallas/bloque_dias.h"
#include "seccion_agenda/pantallas/mes.h"
#include "seccion_agenda/pantallas/pagina_dia.h"
#include "seccion_agenda/pantallas/seccion_agenda.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

// What a screen reader finds in the agenda's day pages, week blocks and month grid, and the keys
// of the grid. Today is Friday 7 March 2025.
namespace {

const QDate kHoy(2025, 3, 7);

QAccessibleInterface* de(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
}

// Looks only at direct children and returns the first whose name contains `texto`. Null means no
// match, so callers verify the result before using it.
QAccessibleInterface* itemCon(QAccessibleInterface* lista, const QString& texto) {
    for (int k = 0; k < lista->childCount(); ++k)
        if (lista->child(k)->text(QAccessible::Name).contains(texto)) return lista->child(k);
    return nullptr;
}

QStringList nombres(QAccessibleInterface* lista) {
    QStringList r;
    for (int k = 0; k < lista->childCount(); ++k)
        r << lista->child(k)->text(QAccessible::Name);
    return r;
}

// The window is 1320 wide for the wide layout and 860 for the other. The short wait runs the event
// loop once shown, so that pending layout and show events are handled before a test reads
// rectangles.
std::unique_ptr<SeccionAgenda> pantalla(bool ancho = true) {
    auto s = std::make_unique<SeccionAgenda>(ancho);
    s->resize(ancho ? 1320 : 860, 700);
    s->show();
    QTest::qWait(1);
    return s;
}

} // namespace

class TestAgendaAccesible : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    void initTestCase() {
        instalarTraducciones();
        cargarFuenteIconos();
    }
    // The first two appointments fall within the same hour, so the 10:00 row holds two boxes. The
    // third has no hour, and the fourth lies on another day. Everything is rebuilt before each
    // test and each data row.
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        nuevaCita("Firma con Ana", "2025-03-07", "10:00", {{"horaFin", "11:00"}, {"lugar", "Oficina"}});
        nuevaCita("Llamar a Luis", "2025-03-07", "10:30");
        nuevaCita("Sin hora", "2025-03-07");
        nuevaCita("Otro día", "2025-03-12", "09:00");
    }
    void cleanup() { m_entorno.reset(); }

    void paginaDelDia() {
        PaginaDia p(kHoy, {}, true);
        p.resize(640, 600);
        p.show();
        QAccessibleInterface* i = de(p.lista());
        QCOMPARE(i->role(), QAccessible::List);
        QCOMPARE(i->childCount(), p.lista()->numeroFilas());
        QVERIFY2(itemCon(i, QStringLiteral("Sin hora")), qPrintable(nombres(i).join(" | ")));
        // The hour row reads its hour and both appointments; each appointment is a button.
        QAccessibleInterface* diez = itemCon(i, QStringLiteral("Firma con Ana"));
        QVERIFY(diez);
        const QString nombre = diez->text(QAccessible::Name);
        QVERIFY2(nombre.startsWith(QStringLiteral("10:00; ")) &&
                     nombre.contains(QStringLiteral("Llamar a Luis")) &&
                     nombre.contains(QStringLiteral("Oficina")),
                 qPrintable(nombre));
        // Child 0 creates an appointment at that hour and the appointments follow, so box n of the
        // row is child n + 1.
        QCOMPARE(diez->childCount(), 3);
        QCOMPARE(diez->child(0)->text(QAccessible::Name), QStringLiteral("Nueva cita a las 10:00"));
        QVERIFY(
            diez->child(1)->text(QAccessible::Name).startsWith(QStringLiteral("10:00–11:00, Firma con Ana")));
        QVERIFY(diez->child(2)->text(QAccessible::Name).contains(QStringLiteral("Llamar a Luis")));
        // The button is where the appointment's box is painted.
        const int fila = i->indexOfChild(diez);
        // The painted box is in viewport coordinates and the accessible rectangle in screen
        // coordinates. Only the corner needs mapping, as the size is the same in both.
        const QRect caja = p.lista()->rectCaja(fila, 0);
        QCOMPARE(diez->child(1)->rect(),
                 QRect(p.lista()->viewport()->mapToGlobal(caja.topLeft()), caja.size()));
        // Pressing it opens the appointment.
        bool abierto = false;
        // The handler is armed before the press, so a dialog run modally inside doAction still
        // gets closed. The wait at the end also accepts one that opens a little later.
        alAbrirse<QDialog>([&abierto](QDialog* d) {
            abierto = true;
            d->reject();
        });
        diez->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(abierto);
    }

    void bloqueDeLaSemana() {
        auto s = pantalla();
        s->fijarVista(Vista::semana);
        // Friday is in the second column, from Thursday on.
        BloqueDias* b = s->bloque(1);
        QVERIFY(b);
        QAccessibleInterface* i = de(b);
        QCOMPARE(i->childCount(), b->numeroFilas());
        QAccessibleInterface* cita = itemCon(i, QStringLiteral("Firma con Ana"));
        QVERIFY2(cita, qPrintable(nombres(i).join(" | ")));
        // A day's header carries its "Nueva cita" button.
        QAccessibleInterface* cabecera = i->child(0);
        QCOMPARE(cabecera->childCount(), 1);
        QCOMPARE(cabecera->child(0)->text(QAccessible::Name), QStringLiteral("Nueva cita"));
        QCOMPARE(cabecera->text(QAccessible::Name), b->linea(0).texto);
    }

    void celdasDelMes() {
        auto s = pantalla();
        s->fijarVista(Vista::mes);
        Mes* m = s->mes();
        QAccessibleInterface* i = de(m);
        // Six weeks of seven days.
        QCOMPARE(i->childCount(), 42);
        // From Monday 24 February.
        const int hoy = int(QDate(2025, 2, 24).daysTo(kHoy));
        // 24 February to 7 March is 11 days, so today is child 11: second row, fifth column, a
        // Friday.
        const QString nombre = i->child(hoy)->text(QAccessible::Name);
        QVERIFY2(nombre.startsWith(QStringLiteral("viernes 7 de marzo, hoy")) &&
                     nombre.contains("Firma con Ana") && nombre.contains("Sin hora"),
                 qPrintable(nombre));
        QVERIFY(i->child(hoy)->state().selected);
        QCOMPARE(i->child(hoy)->rect(),
                 QRect(m->mapToGlobal(m->rectCelda(hoy).topLeft()), m->rectCelda(hoy).size()));
        // A round trip: the centre of cell 3, in screen coordinates, must lead back to the same
        // interface object that child(3) gives.
        QCOMPARE(i->childAt(i->child(3)->rect().center().x(), i->child(3)->rect().center().y()), i->child(3));
    }

    void tecladoDelMes_data() {
        QTest::addColumn<QList<int>>("teclas");
        QTest::addColumn<QDate>("foco");
        QTest::newRow("empieza en el día elegido") << QList<int>{} << kHoy;
        QTest::newRow("derecha") << QList<int>{Qt::Key_Right} << QDate(2025, 3, 8);
        QTest::newRow("izquierda") << QList<int>{Qt::Key_Left} << QDate(2025, 3, 6);
        QTest::newRow("abajo una semana") << QList<int>{Qt::Key_Down} << QDate(2025, 3, 14);
        QTest::newRow("arriba una semana") << QList<int>{Qt::Key_Up} << QDate(2025, 2, 28);
        // The first Up goes from 7 March to 28 February. The next would reach 21 February, before
        // the grid's first day, 24 February, so the focus stays where it is.
        QTest::newRow("no sale de la cuadrícula")
            << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Up} << QDate(2025, 2, 28);
        // Home and End keep to the month itself: the grid's first and last cells are 24 February
        // and 6 April, but the focus goes to 1 and 31 March.
        QTest::newRow("inicio del mes") << QList<int>{Qt::Key_Home} << QDate(2025, 3, 1);
        QTest::newRow("fin del mes") << QList<int>{Qt::Key_End} << QDate(2025, 3, 31);
    }
    void tecladoDelMes() {
        QFETCH(QList<int>, teclas);
        QFETCH(QDate, foco);
        auto s = pantalla();
        s->fijarVista(Vista::mes);
        Mes* m = s->mes();
        s->activateWindow();
        // A widget only gets the keyboard focus in an active window, hence the activation first.
        m->setFocus(Qt::TabFocusReason);
        QVERIFY(m->hasFocus());
        for (int t : teclas)
            QTest::keyClick(m, Qt::Key(t));
        // The index is checked before it is used, because a negative one would read outside
        // celdas(). Cells and accessible children share the same numbering.
        QVERIFY(m->foco() >= 0);
        QCOMPARE(m->celdas()[m->foco()].dia, foco);
        QVERIFY(de(m)->child(m->foco())->state().focused);
        // Enter does what a click does: that day is chosen.
        QTest::keyClick(m, Qt::Key_Return);
        QCOMPARE(s->dia(), foco);
    }
};

QTEST_MAIN(TestAgendaAccesible)
#include "test_agenda_accesible.moc"
