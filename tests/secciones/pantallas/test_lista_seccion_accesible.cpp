/*
 * Builds a list with one full task line and one inert line, then reads and presses it through Qt's
 * accessibility interfaces instead of the mouse. The list is the root, its lines are the children,
 * and a line's check box and end button are children of that line. Each callback changes its own
 * local variable, so the test can tell which one a press reached.
 */
#include "entorno_prueba.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

// What a screen reader finds in an office section's list.
class TestListaSeccionAccesible : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() { m_entorno.reset(); }

    void lineasYBotones() {
        // The callbacks hold references to these variables, so they are declared before the list
        // and outlive it.
        int borrar = 0, abrir = 0;
        bool marcada = false;
        LineaSeccion tarea;
        tarea.margen = LineaSeccion::Margen::casilla;
        tarea.lineas = {
            {Trozo(QStringLiteral("Llamar a "), Trozo::Letra::negrita), Trozo(QStringLiteral("Mapfre"))},
            {Trozo(QStringLiteral("por el siniestro"))}};
        tarea.extremo = {Trozo(QStringLiteral("10/03/2025"))};
        tarea.botonExtremo = U'x';
        tarea.ayudaBoton = QStringLiteral("Eliminar la tarea");
        tarea.alBoton = [&borrar] { ++borrar; };
        tarea.alTocar = [&abrir] { ++abrir; };
        tarea.alMarcar = [&marcada](bool m) { marcada = m; };
        LineaSeccion vacia;
        vacia.vacio = true;
        vacia.lineas = {{Trozo(QStringLiteral("No hay más tareas"))}};

        ListaSeccion l;
        l.resize(600, 300);
        l.fijar(QList<LineaSeccion>{tarea, vacia}, false);
        l.show();
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(&l);
        QCOMPARE(i->childCount(), 2);
        QAccessibleInterface* t = i->child(0);
        // The name joins the pieces of a line as they are, separates lines and right end with
        // commas, and closes with the state of the check box.
        QCOMPARE(t->text(QAccessible::Name),
                 QStringLiteral("Llamar a Mapfre, por el siniestro, 10/03/2025, por hacer"));
        QCOMPARE(i->child(1)->text(QAccessible::Name), QStringLiteral("No hay más tareas"));
        // The inert line offers nothing.
        QVERIFY(i->child(1)->actionInterface()->actionNames().isEmpty());
        // The button at the end, named by its tooltip, does what a click on it does.
        QCOMPARE(t->childCount(), 2);
        QCOMPARE(t->child(0)->text(QAccessible::Name), QStringLiteral("Marcar como hecha"));
        QAccessibleInterface* b = t->child(1);
        QCOMPARE(b->text(QAccessible::Name), QStringLiteral("Eliminar la tarea"));
        // Accessible rectangles are in screen coordinates, while `rectBoton` is relative to the
        // viewport.
        QCOMPARE(b->rect(),
                 QRect(l.viewport()->mapToGlobal(l.rectBoton(0).topLeft()), l.rectBoton(0).size()));
        b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // QTRY_COMPARE keeps the event loop running until the value arrives, so the action need
        // not have finished when `doAction` returns.
        QTRY_COMPARE(borrar, 1);
        QCOMPARE(abrir, 0);
        // Pressing the line opens it; its check box marks it.
        t->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(abrir, 1);
        QVERIFY(!marcada);
        t->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(marcada);
    }
};

QTEST_MAIN(TestListaSeccionAccesible)
#include "test_lista_seccion_accesible.moc"
