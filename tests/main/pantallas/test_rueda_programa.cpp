// The program's window: the wheel over the drop-downs of a section scrolls its page and changes no
// setting, from the first window on.
#include "comun/grupos_ramo.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/rueda_prueba.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "main/pantallas/agenda_app.h"
#include "marco/nav.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>

namespace {

// The search starts at the parent, so a scroll area passed as w is not its own answer; the nearest
// enclosing one wins, and null means there is none.
QAbstractScrollArea* desplazableDe(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* a = qobject_cast<QAbstractScrollArea*>(p)) return a;
    return nullptr;
}

} // namespace

class TestRuedaPrograma : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { instalarTraducciones(); }

    void listasDeLaConfiguracion() {
        // Declared before the window, so it is destroyed after it.
        EntornoPrueba e;
        Almacen::yo().cargar();
        AgendaApp app;
        app.resize(1100, 700);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        Nav::yo().ir(QStringLiteral("configuracion"));
        QCoreApplication::processEvents();
        const QString grupoAntes = grupoDe(QStringLiteral("Vida"));
        QComboBox* grupo = nullptr;
        // The lists share one object name, so the "ramo" property picks out the one for Vida.
        for (QComboBox* l : app.findChildren<QComboBox*>(QStringLiteral("grupo")))
            if (l->property("ramo").toString() == QStringLiteral("Vida")) grupo = l;
        QVERIFY(grupo);
        // StrongFocus takes focus by Tab and click but, unlike WheelFocus, not by the wheel.
        QCOMPARE(grupo->focusPolicy(), Qt::StrongFocus);
        QAbstractScrollArea* pagina = desplazableDe(grupo);
        QVERIFY(pagina);
        QScrollBar* barra = pagina->verticalScrollBar();
        QVERIFY2(barra->maximum() > 0, "the page must scroll for this test");
        // Starting from the top, any value above 0 at the end proves that the page moved.
        barra->setValue(0);
        const QString mostrado = grupo->currentText();

        QVERIFY(rodarRueda(grupo, 3));
        QCOMPARE(grupo->currentText(), mostrado);
        // The text shown and the group looked up are compared separately, since one could change
        // without the other.
        QCOMPARE(grupoDe(QStringLiteral("Vida")), grupoAntes);
        QVERIFY(barra->value() > 0);
    }
};

QTEST_MAIN(TestRuedaPrograma)
#include "test_rueda_programa.moc"
