// The mouse wheel over the controls of a scrolled form or page: it scrolls, and changes a value
// only where the keyboard is.
#include "comun/pantallas/caja.h"
#include "comun/pantallas/chip.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/rueda.h"
#include "comun/pantallas/rueda_prueba.h"
#include "comun/pantallas/selector.h"
#include "entorno_prueba.h"
#include "modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

const QColor kColor(0x1F7A8C);

QString js(const json::value& v) {
    return QString::fromStdString(json::serialize(v));
}

// A form of every kind of field, longer than the window it lies on.
OpcionesFormulario formularioLargo() {
    const auto c = [](const char* clave, TipoCampo t, QStringList opciones = {}) {
        return Campo{QString::fromUtf8(clave), QString::fromUtf8(clave).toUpper(), t, opciones, false};
    };
    OpcionesFormulario o;
    o.campos = {
        c("ramo", TipoCampo::opciones, {"Automóvil", "Hogar", "Vida"}),
        c("numero", TipoCampo::texto),
        c("efecto", TipoCampo::fecha),
        c("hora", TipoCampo::hora),
        c("renovacion", TipoCampo::opciones, {"Anual", "Semestral", "Mensual"}),
        c("prima", TipoCampo::numero),
        c("_s", TipoCampo::seccion),
        c("garantias", TipoCampo::multiple, {"Terceros", "Lunas", "Robo"}),
        c("doble", TipoCampo::check),
        c("asegurados", TipoCampo::personas),
        c("formaPago", TipoCampo::opciones, {"Anual", "Semestral", "Mensual"}),
        c("notas", TipoCampo::multilinea),
        c("enlace", TipoCampo::texto),
    };
    o.datos = json::parse(R"({"ramo":"Automóvil","numero":"A-1","efecto":"2025-03-03","hora":"09:30",
        "renovacion":"Anual","prima":"420","garantias":["Lunas"],"doble":true,"asegurados":[],
        "formaPago":"Semestral","notas":"una","enlace":""})")
                  .as_object();
    return o;
}

// What the wheel turns over in a field's row: the control a user would point at.
QWidget* bajoElPuntero(FilaCampo* fila) {
    const Campo& c = fila->campo();
    switch (c.tipo) {
    case TipoCampo::opciones:
        return fila->findChild<QComboBox*>();
    case TipoCampo::texto:
    case TipoCampo::numero:
        return fila->findChild<QLineEdit*>();
    case TipoCampo::multilinea:
        return fila->findChild<QPlainTextEdit*>()->viewport();
    case TipoCampo::fecha:
    case TipoCampo::hora:
        return fila->findChild<Selector*>()->findChild<QLabel*>();
    case TipoCampo::check:
        return fila->findChild<QCheckBox*>();
    case TipoCampo::multiple:
        return fila->findChild<Chip*>();
    case TipoCampo::personas:
        return fila->findChild<QPushButton*>("anadirAsegurado");
    case TipoCampo::seccion:
        return fila;
    }
    return fila;
}

} // namespace

class TestRueda : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_ventana;

private slots:
    void initTestCase() {
        instalarTraducciones();
        FiltroRueda::instalar();
        // Low: the form scrolls.
        m_ventana = ventanaDePrueba(1000, 480);
        QVERIFY(QTest::qWaitForWindowExposed(m_ventana.get()));
    }
    void cleanupTestCase() { m_ventana.reset(); }

    // Over any field of a form that does not have the keyboard, the wheel scrolls the form and
    // every value stays as it was.
    void sinFocoDesplazaElFormulario_data() {
        QTest::addColumn<QString>("clave");
        for (const Campo& c : formularioLargo().campos)
            QTest::newRow(qPrintable(c.clave)) << c.clave;
    }
    void sinFocoDesplazaElFormulario() {
        QFETCH(QString, clave);
        EntornoPrueba entorno;
        Formulario f(m_ventana.get(), kColor, QStringLiteral("Nuevo seguro"), formularioLargo());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto* desplazable = f.findChild<QScrollArea*>();
        QScrollBar* barra = desplazable->verticalScrollBar();
        QVERIFY2(barra->maximum() > 0, "the form must scroll for this test");
        FilaCampo* fila = f.fila(clave);
        desplazable->ensureWidgetVisible(fila);
        const int antes = barra->value();
        // Down, unless the form is already at its end.
        const int muescas = antes < barra->maximum() ? 1 : -1;
        QWidget* bajo = bajoElPuntero(fila);
        QVERIFY(bajo);
        const QString valores = js(f.valores());
        // The form opens with the keyboard in its first field: here it is on a button.
        f.findChild<QPushButton*>(QStringLiteral("cancelar"))->setFocus();
        QWidget* foco = f.focusWidget();
        QVERIFY(foco && !fila->isAncestorOf(foco));

        QVERIFY(rodarRueda(bajo, muescas));
        QCOMPARE(js(f.valores()), valores);
        QVERIFY2(muescas > 0 ? barra->value() > antes : barra->value() < antes,
                 qPrintable(QStringLiteral("%1 -> %2").arg(antes).arg(barra->value())));
        // The wheel gave the keyboard to nobody.
        QCOMPARE(f.focusWidget(), foco);
        if (auto* lista = qobject_cast<QComboBox*>(bajo)) {
            QCOMPARE(lista->currentText(),
                     QString::fromStdString(std::string(f.valores().at(aStd(clave)).as_string())));
            QCOMPARE(lista->focusPolicy(), Qt::StrongFocus);
        }
    }

    // With the keyboard on it, a drop-down takes the wheel as ever: the next choice, stored,
    // and the form does not move.
    void conFocoCambiaLaOpcion() {
        EntornoPrueba entorno;
        Formulario f(m_ventana.get(), kColor, QStringLiteral("Nuevo seguro"), formularioLargo());
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto* lista = f.fila("renovacion")->findChild<QComboBox*>();
        lista->setFocus(Qt::TabFocusReason);
        QVERIFY(lista->hasFocus());
        QScrollBar* barra = f.findChild<QScrollArea*>()->verticalScrollBar();
        const int antes = barra->value();
        QVERIFY(rodarRueda(lista, 1));
        QCOMPARE(lista->currentText(), QStringLiteral("Semestral"));
        QCOMPARE(js(f.valores().at("renovacion")), QStringLiteral(R"("Semestral")"));
        QCOMPARE(barra->value(), antes);
    }

    // Every control whose value the wheel turns, on any page that scrolls (not only the form).
    void controlesEnUnaPagina_data() {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("desplegable") << "QComboBox";
        QTest::newRow("desplegable editable") << "editable";
        QTest::newRow("número") << "QSpinBox";
        QTest::newRow("fecha") << "QDateEdit";
        QTest::newRow("hora") << "QTimeEdit";
    }
    void controlesEnUnaPagina() {
        QFETCH(QString, tipo);
        QScrollArea pagina;
        pagina.resize(300, 200);
        auto* contenido = new QWidget;
        auto* capa = new QVBoxLayout(contenido);
        // The window's first focus goes here, as to a page's search box.
        capa->addWidget(new QLineEdit);
        capa->addSpacing(100);
        QWidget* control = nullptr;
        std::function<QString()> valor;
        if (tipo == "QComboBox" || tipo == "editable") {
            auto* l = new QComboBox;
            l->addItems({"30 días", "45 días", "60 días"});
            l->setEditable(tipo == "editable");
            valor = [l] { return l->currentText(); };
            control = l;
        } else if (tipo == "QSpinBox") {
            auto* s = new QSpinBox;
            s->setValue(5);
            valor = [s] { return s->text(); };
            control = s;
        } else if (tipo == "QDateEdit") {
            auto* d = new QDateEdit(QDate(2027, 3, 15));
            valor = [d] { return d->date().toString(Qt::ISODate); };
            control = d;
        } else {
            auto* t = new QTimeEdit(QTime(9, 30));
            valor = [t] { return t->time().toString(); };
            control = t;
        }
        capa->addWidget(control);
        capa->addSpacing(600);
        pagina.setWidget(contenido);
        pagina.show();
        QVERIFY(QTest::qWaitForWindowActive(&pagina));
        QScrollBar* barra = pagina.verticalScrollBar();
        const QString inicial = valor();
        // Over the part the pointer is on: a spin box's or editable list's own text box.
        QWidget* bajo = control;
        if (auto* texto = control->findChild<QLineEdit*>()) bajo = texto;

        QVERIFY(rodarRueda(bajo, 1));
        QCOMPARE(valor(), inicial);
        QVERIFY(barra->value() > 0);
        QVERIFY(!control->hasFocus());

        // Once it has the keyboard, the wheel turns it and the page stays.
        control->setFocus(Qt::TabFocusReason);
        QVERIFY(control->hasFocus());
        const int desplazada = barra->value();
        QVERIFY(rodarRueda(bajo, 1));
        QVERIFY2(valor() != inicial, qPrintable(valor()));
        QCOMPARE(barra->value(), desplazada);
    }
};

QTEST_MAIN(TestRueda)
#include "test_rueda.moc"
