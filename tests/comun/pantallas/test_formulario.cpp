/*
 * Drives the modal form Formulario and its rows with Qt Test: simulated keys and clicks go to
 * child widgets found by object name, and the outcome is compared as JSON text. Most cases build a
 * form with abrir over one shared window, act on it, then read valores() for the working copy,
 * error() for the refusal text and resultado() for what saving gave. Where an action opens a
 * nested modal dialog, the case registers a callback with alAbrirse first, because the action
 * returns only once that dialog has closed. Slots ending in _data supply the rows for the slot of
 * the same name without the suffix.
 */
#include "comun/estilo.h"
#include "comun/pantallas/caja.h"
#include "comun/pantallas/chip.h"
#include "comun/pantallas/dialogo_papel.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/selector.h"
#include "entorno_prueba.h"
#include "modal.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// Handed to the forms as their colour; none of the checks depends on its value.
const QColor kColor(0x2E8B57);

// The text has to be a JSON object at the top level, since the parsed value is taken with
// as_object.
json::object datosDe(const char* texto) {
    return json::parse(texto).as_object();
}

// Comparing serialised text checks key order and value types along with the contents: the number 3
// gives 3 while the text gives "3", so a test can tell them apart.
QString js(const json::value& v) {
    return QString::fromStdString(json::serialize(v));
}

// The label is the key in capitals, so error texts can be predicted from the key: a missing
// "nombre" reads "Falta: NOMBRE". The choices matter only to the kinds that offer some.
Campo campo(const QString& clave, TipoCampo tipo, bool obligatorio = false, QStringList opciones = {}) {
    return Campo{clave, clave.toUpper(), tipo, opciones, obligatorio};
}

// Finds the control by its object name, "ctl-" plus the key, whether it is visible or hidden. It
// gives null when the field is not edited in a QLineEdit, so callers use it only for text and
// number fields.
QLineEdit* linea(QWidget* f, const QString& clave) {
    return f->findChild<QLineEdit*>("ctl-" + clave);
}
// Gives null when there is no button of that name, which sinBorrar uses to prove that one is
// absent.
QPushButton* boton(QWidget* f, const char* nombre) {
    return f->findChild<QPushButton*>(nombre);
}

// Chooses an item of a drop-down the way a user does (the choice signal, not a programmatic set).
void elegir(QComboBox* c, int i) {
    c->setCurrentIndex(i);
    // QComboBox emits activated only for a user's choice, so it is emitted by hand, and after the
    // index is set so that a slot reading the current entry finds the new one.
    emit c->activated(i);
}
void elegir(QComboBox* c, const QString& texto) {
    const int i = c->findText(texto);
    // Stops an unknown text, index -1, from reaching the other overload. A failed QVERIFY2 returns
    // from this helper only: the calling test is marked as failed but goes on to its next line.
    QVERIFY2(i >= 0, qPrintable(texto));
    elegir(c, i);
}

// Presses a button of a dialog by its name; fails (without crashing) when it has none.
void pulsar(QWidget* dialogo, const char* nombre) {
    auto* b = dialogo->findChild<QPushButton*>(nombre);
    QVERIFY2(b, nombre);
    b->click();
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase before them and
// cleanupTestCase after. Helpers such as abrir stay outside that section so that they are not run
// as tests. The cases share only m_ventana; each one builds its own form and data, so none depends
// on what another left behind.
class TestFormulario : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_ventana;

    // A form over the test window, shown but not run modally.
    std::unique_ptr<Formulario> abrir(OpcionesFormulario o) {
        // The options are moved into the form, so a caller that passes a named OpcionesFormulario
        // must not use it afterwards.
        auto f =
            std::make_unique<Formulario>(m_ventana.get(), kColor, QStringLiteral("Prueba"), std::move(o));
        // show() returns at once, unlike a modal run, so the test can act on the form from its own
        // code and inspect it after saving or closing. The caller owns the form through the
        // unique_ptr.
        f->show();
        return f;
    }

private slots:
    // Waiting for the window to be exposed keeps the cases that depend on mouse, focus and
    // geometry from starting before it is on screen.
    void initTestCase() {
        instalarTraducciones();
        m_ventana = ventanaDePrueba(1100, 900);
        QVERIFY(QTest::qWaitForWindowExposed(m_ventana.get()));
    }
    // Released after the last case, when the forms opened over the window have already gone, so
    // the parent outlives them.
    void cleanupTestCase() { m_ventana.reset(); }

    // Three blanks count as nothing typed: the save is refused, the form stays open, there is no
    // result, and the error names the field by its label.
    void obligatorioEnBlanco() {
        // The braces fill the options in order: the fixed field list, a function that works out
        // the list from the values, the starting values, and whether the form offers "Borrar".
        auto f =
            abrir({{campo("nombre", TipoCampo::texto, true), campo("dni", TipoCampo::texto)}, {}, {}, false});
        QTest::keyClicks(linea(f.get(), "nombre"), "   ");
        boton(f.get(), "guardar")->click();
        QVERIFY(f->isVisible());
        QVERIFY(!f->resultado());
        QCOMPARE(f->error(), QStringLiteral("Falta: NOMBRE"));
        auto* error = f->findChild<QLabel*>("error");
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Falta: NOMBRE"));
        // The trimmed empty text is already in the working copy.
        QCOMPARE(js(f->valores()), QStringLiteral(R"({"nombre":"","dni":""})"));
        // Filled in, it goes through, and the error line no longer matters.
        QTest::keyClicks(linea(f.get(), "nombre"), "Ana ");
        boton(f.get(), "guardar")->click();
        QVERIFY(f->resultado());
        // "dni" was never touched, yet it comes back as an empty text and not as a missing key,
        // because saving writes the text fields whether or not they were edited.
        QCOMPARE(js(*f->resultado()), QStringLiteral(R"({"nombre":"Ana","dni":""})"));
    }

    // After "Falta: …" the keyboard is in the missing field, wherever it is in the form and
    // whatever its kind, so that it can be filled in at once.
    void faltaLlevaAlCampo_data() {
        // The kind travels as an int and is cast back with TipoCampo(tipo), so the enum itself
        // needs no metatype. Column names and types have to match the QFETCH lines of the test.
        QTest::addColumn<int>("tipo");
        QTest::newRow("texto") << int(TipoCampo::texto);
        QTest::newRow("fecha") << int(TipoCampo::fecha);
        QTest::newRow("opciones") << int(TipoCampo::opciones);
    }
    // The required field is third of four, and Return is pressed in the first one, so the focus
    // has to move there on its own. Return in a text line saves just as the button does.
    void faltaLlevaAlCampo() {
        QFETCH(int, tipo);
        auto f = abrir({{campo("a", TipoCampo::texto), campo("b", TipoCampo::texto),
                         campo("x", TipoCampo(tipo), true, {"uno"}), campo("c", TipoCampo::texto)},
                        {},
                        {},
                        false});
        QTest::keyClicks(linea(f.get(), "a"), "algo");
        QTest::keyClick(linea(f.get(), "a"), Qt::Key_Return);
        QCOMPARE(f->error(), QStringLiteral("Falta: X"));
        // The form's own focusWidget is asked, not the application's, so the answer does not
        // depend on the window being active.
        QWidget* foco = f->focusWidget();
        QVERIFY(foco);
        // Any widget inside the row will do, because a text line, a picker and a drop-down each
        // take the keyboard in a different widget.
        QVERIFY2(f->fila("x")->isAncestorOf(foco), foco->metaObject()->className());
    }

    // The label in the box's top border is painted whole: the field under it starts below its
    // descenders ("Lugar", "Código postal", "Año (opcional…)"), and names the field for a screen
    // reader.
    void etiquetaEnteraYNombre_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("etiqueta");
        QTest::newRow("texto") << int(TipoCampo::texto) << "Lugar";
        QTest::newRow("número") << int(TipoCampo::numero) << "Año (opcional, para la edad)";
        QTest::newRow("multilínea") << int(TipoCampo::multilinea) << "Código postal y ciudad";
        QTest::newRow("fecha") << int(TipoCampo::fecha) << "Fecha de pago";
        QTest::newRow("opciones") << int(TipoCampo::opciones) << "Tipo de gestión";
    }
    // Compares real geometry: the label's rectangle as the box reports it against the top edge of
    // each control inside, both in the coordinates of the box.
    void etiquetaEnteraYNombre() {
        QFETCH(int, tipo);
        QFETCH(QString, etiqueta);
        auto f = abrir({{Campo{"x", etiqueta, TipoCampo(tipo), {"uno"}}}, {}, {}, false});
        // Lets pending layout events run, so that the positions measured below are the final ones.
        QCoreApplication::processEvents();
        Caja* caja = f->fila("x")->findChild<Caja*>();
        QVERIFY(caja);
        const QRect letras = caja->rectEtiqueta();
        int editores = 0;
        for (QWidget* w : caja->findChildren<QWidget*>()) {
            // Only visible direct children count as editors. Inner parts, such as the viewport of
            // a multi-line editor, belong to a child already measured.
            if (!w->isVisible() || w->parentWidget() != caja) continue;
            ++editores;
            const QRect r(w->mapTo(caja, QPoint(0, 0)), w->size());
            QVERIFY2(r.top() > letras.bottom(),
                     qPrintable(QStringLiteral("%1 empieza en %2, la etiqueta acaba en %3")
                                    .arg(QString::fromLatin1(w->metaObject()->className()))
                                    .arg(r.top())
                                    .arg(letras.bottom())));
        }
        // Without this, a box with no visible child would pass the loop above with nothing
        // checked.
        QVERIFY(editores > 0);
        // The name must be on the widget that Tab reaches, which is the box itself when it takes
        // the focus, or else the first descendant that accepts Tab.
        QWidget* enfocable = caja->focusPolicy() & Qt::TabFocus ? caja : nullptr;
        for (QWidget* w : caja->findChildren<QWidget*>())
            if (!enfocable && (w->focusPolicy() & Qt::TabFocus)) enfocable = w;
        QVERIFY(enfocable);
        QCOMPARE(enfocable->accessibleName(), etiqueta);
    }

    // The rows set the limit between filled and missing: an absent key, an empty text and a blank
    // text are missing, while 0, false and an empty list are answers and pass.
    void obligatorios_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("datos");
        QTest::addColumn<bool>("pasa");
        QTest::newRow("fecha vacía") << int(TipoCampo::fecha) << R"({"x":""})" << false;
        QTest::newRow("fecha") << int(TipoCampo::fecha) << R"({"x":"2025-01-02"})" << true;
        QTest::newRow("hora ausente") << int(TipoCampo::hora) << R"({})" << false;
        QTest::newRow("número en blanco") << int(TipoCampo::numero) << R"({"x":"  "})" << false;
        QTest::newRow("número 0") << int(TipoCampo::numero) << R"({"x":0})" << true;
        QTest::newRow("check ausente") << int(TipoCampo::check) << R"({})" << false;
        QTest::newRow("check falso") << int(TipoCampo::check) << R"({"x":false})" << true;
        QTest::newRow("lista vacía") << int(TipoCampo::multiple) << R"({"x":[]})" << true;
    }
    // Saves without touching anything, so the verdict rests on the stored value alone. A result
    // and an error text exclude each other: exactly one of them must be there.
    void obligatorios() {
        QFETCH(int, tipo);
        QFETCH(QString, datos);
        QFETCH(bool, pasa);
        auto f = abrir({{campo("x", TipoCampo(tipo), true)}, {}, datosDe(qPrintable(datos)), false});
        boton(f.get(), "guardar")->click();
        QCOMPARE(bool(f->resultado()), pasa);
        QCOMPARE(f->error().isEmpty(), pasa);
    }

    // A value that is not one of the choices (from another computer, a choice since removed,
    // none yet) shows as it is, an empty entry for none, and is what "Guardar" gives back.
    void opcionQueNoEsEntreLasElegibles_data() {
        // In "guardada" an empty string means that the key is absent from the result. A stored
        // empty text is written as two quotes and a stored null as null, so the three cases stay
        // apart.
        QTest::addColumn<QString>("datos");
        QTest::addColumn<QStringList>("entradas");
        QTest::addColumn<QString>("mostrada");
        QTest::addColumn<QString>("guardada"); // the result's "ramo"; empty: none
        // A value outside the choices is listed after them, whereas the empty entry for "none"
        // comes before them: "Viejo" is third here, and in the next row the blank is first.
        QTest::newRow("otra") << R"({"ramo":"Viejo"})" << QStringList{"Hogar", "Autos", "Viejo"} << "Viejo"
                              << R"("Viejo")";
        QTest::newRow("ausente") << R"({})" << QStringList{"", "Hogar", "Autos"} << ""
                                 << "";
        QTest::newRow("vacía") << R"({"ramo":""})" << QStringList{"", "Hogar", "Autos"} << ""
                               << R"("")";
        QTest::newRow("nula") << R"({"ramo":null})" << QStringList{"", "Hogar", "Autos"} << ""
                              << "null";
        // The number 3 is listed as the text "3" but has to be saved as the number, so the
        // drop-down cannot simply store the text it shows.
        QTest::newRow("número") << R"({"ramo":3})" << QStringList{"Hogar", "Autos", "3"} << "3"
                                << "3";
        QTest::newRow("elegible") << R"({"ramo":"Autos"})" << QStringList{"Hogar", "Autos"} << "Autos"
                                  << R"("Autos")";
    }
    // Opens the form on each stored value and checks three stages: the entries listed, the working
    // copy before any action, and the result of saving with no choice made.
    void opcionQueNoEsEntreLasElegibles() {
        QFETCH(QString, datos);
        QFETCH(QStringList, entradas);
        QFETCH(QString, mostrada);
        QFETCH(QString, guardada);
        auto f = abrir({{campo("ramo", TipoCampo::opciones, false, {"Hogar", "Autos"})},
                        {},
                        datosDe(qPrintable(datos)),
                        false});
        auto* lista = f->findChild<QComboBox*>();
        QStringList vistas;
        for (int i = 0; i < lista->count(); ++i)
            vistas << lista->itemText(i);
        QCOMPARE(vistas, entradas);
        QCOMPARE(lista->currentText(), mostrada);
        // Only shown: the stored value is untouched.
        QCOMPARE(js(f->valores()), js(datosDe(qPrintable(datos))));
        boton(f.get(), "guardar")->click();
        QVERIFY(f->resultado());
        const json::value* r = f->resultado()->if_contains("ramo");
        // A missing key becomes a null QString, which compares equal to the empty "guardada" of
        // the row that expects no key.
        QCOMPARE(r ? js(*r) : QString(), guardada);
    }

    // Choosing another entry and then the first one again gives the value the field came with.
    void opcionAjenaSeRecupera() {
        auto f = abrir({{campo("ramo", TipoCampo::opciones, false, {"Hogar", "Autos"})},
                        {},
                        datosDe(R"({"ramo":3})"),
                        false});
        auto* lista = f->findChild<QComboBox*>();
        elegir(lista, QStringLiteral("Autos"));
        QCOMPARE(js(f->valores().at("ramo")), QStringLiteral(R"("Autos")"));
        // The foreign entry stays in the list after another one is chosen, two choices plus "3";
        // otherwise the user could not go back to it.
        QCOMPARE(lista->count(), 3);
        elegir(lista, QStringLiteral("3"));
        // The original number returns, not the text "3"; serialising makes the difference visible.
        QCOMPARE(js(f->valores().at("ramo")), QStringLiteral("3"));
        QCOMPARE(lista->currentText(), QStringLiteral("3"));
    }

    // A required drop-down left empty is missing, like any other required field.
    void opcionObligatoriaVacia() {
        auto f = abrir({{campo("ramo", TipoCampo::opciones, true, {"Hogar", "Autos"})}, {}, {}, false});
        // With no stored value the first choice is not preselected. The empty entry is current,
        // and it is what lets the form notice that nothing was chosen.
        QCOMPARE(f->findChild<QComboBox*>()->currentText(), QString());
        boton(f.get(), "guardar")->click();
        QVERIFY(!f->resultado());
        QCOMPARE(f->error(), QStringLiteral("Falta: RAMO"));
        // The refused save left the form usable: choosing an entry and saving again on the same
        // form gives the result.
        elegir(f->findChild<QComboBox*>(), QStringLiteral("Hogar"));
        boton(f.get(), "guardar")->click();
        QVERIFY(f->resultado());
        QCOMPARE(js(f->resultado()->at("ramo")), QStringLiteral(R"("Hogar")"));
    }

    // A stored value that is one of the choices adds no extra entry, so index 0 is "Hogar" and
    // choosing it replaces "Autos" in the working copy.
    void opcionElegida() {
        auto f = abrir({{campo("ramo", TipoCampo::opciones, false, {"Hogar", "Autos"})},
                        {},
                        datosDe(R"({"ramo":"Autos"})"),
                        false});
        auto* lista = f->findChild<QComboBox*>();
        QCOMPARE(lista->currentText(), QStringLiteral("Autos"));
        elegir(lista, 0);
        QCOMPARE(js(f->valores()), QStringLiteral(R"({"ramo":"Hogar"})"));
    }

    // Follows a stored value that is not among the choices: it gets a chip of its own, survives
    // changes to the other chips, and disappears once it is switched off.
    void chipDeMas() {
        auto f = abrir({{campo("cob", TipoCampo::multiple, false, {"Lunas", "Robo"})},
                        {},
                        datosDe(R"({"cob":["Robo","Extra","Lunas"]})"),
                        false});
        // Reads the chips afresh on each call, because switching off an extra one shortens the
        // list. Each chip is written as its text plus "+" when on or "-" when off.
        auto chips = [&] {
            QStringList t;
            // The cast is unchecked; it relies on a field of kind multiple having a FilaMultiple
            // as its row.
            for (Chip* c : static_cast<FilaMultiple*>(f->fila("cob"))->chips())
                t << c->text() + (c->isChecked() ? "+" : "-");
            return t;
        };
        // Stored as Robo, Extra, Lunas, but shown with the choices in their own order first and
        // the extra one last.
        QCOMPARE(chips(), (QStringList{"Lunas+", "Robo+", "Extra+"}));
        // Toggling any chip writes choices first, then the extras.
        static_cast<FilaMultiple*>(f->fila("cob"))->chips()[1]->click();
        // Robo, at index 1, was switched off. The list is written in chip order, so Lunas now
        // comes before Extra although it was stored after it.
        QCOMPARE(js(f->valores().at("cob")), QStringLiteral(R"(["Lunas","Extra"])"));
        static_cast<FilaMultiple*>(f->fila("cob"))->chips()[1]->click();
        QCOMPARE(js(f->valores().at("cob")), QStringLiteral(R"(["Lunas","Robo","Extra"])"));
        // The extra switched off is gone for good: no chip left to switch it on again.
        static_cast<FilaMultiple*>(f->fila("cob"))->chips()[2]->click();
        QCOMPARE(js(f->valores().at("cob")), QStringLiteral(R"(["Lunas","Robo"])"));
        QCOMPARE(chips(), (QStringList{"Lunas+", "Robo+"}));
    }

    // A stored text where a list belongs counts as nothing chosen, even when it matches a choice,
    // and gets no extra chip. The first click then replaces it with a proper list.
    void multipleQueNoEsLista() {
        auto f = abrir({{campo("cob", TipoCampo::multiple, false, {"Lunas", "Robo"})},
                        {},
                        datosDe(R"({"cob":"Robo"})"),
                        false});
        auto chips = static_cast<FilaMultiple*>(f->fila("cob"))->chips();
        QCOMPARE(chips.size(), 2);
        QVERIFY(!chips[0]->isChecked() && !chips[1]->isChecked());
        chips[1]->click();
        QCOMPARE(js(f->valores().at("cob")), QStringLiteral(R"(["Robo"])"));
    }

    // Keys without a field of their own pass through saving in place and with their types: the
    // nested object, the number and the null come back as they were. Only "nombre" is rewritten,
    // trimmed.
    void clavesIntactas() {
        auto f = abrir({{campo("nombre", TipoCampo::texto)},
                        {},
                        datosDe(R"({"id":"c1","nombre":" Ana ","notas":{"a":[1,2]},"n":12,"z":null})"),
                        false});
        // Opening the form does not trim; the blanks are shown and go only when the text is
        // written back.
        QCOMPARE(linea(f.get(), "nombre")->text(), QStringLiteral(" Ana "));
        boton(f.get(), "guardar")->click();
        QCOMPARE(js(*f->resultado()),
                 QStringLiteral(R"({"id":"c1","nombre":"Ana","notas":{"a":[1,2]},"n":12,"z":null})"));
    }

    // The field list here depends on the values. When a choice removes a field, its typed text
    // must survive in the values and in the control, and the rows that remain must not be rebuilt.
    void textoDeCampoQueDesaparece() {
        // A policy-like form: the plate is only asked for cars.
        const auto camposDe = [](const json::object& v) {
            QList<Campo> c = {campo("ramo", TipoCampo::opciones, false, {"Autos", "Hogar"})};
            const json::value* r = v.if_contains("ramo");
            // With no "ramo" chosen yet the plate is asked too, so the form starts with all three
            // fields.
            if (!r || textoDe(*r) == "Autos") c << campo("matricula", TipoCampo::texto);
            c << campo("numero", TipoCampo::texto);
            return c;
        };
        // The fixed list stays empty and the function supplies the fields. The form calls it again
        // when the values change.
        auto f = abrir({{}, camposDe, {}, false});
        QVERIFY(f->fila("matricula"));
        FilaCampo* filaNumero = f->fila("numero");
        QTest::keyClicks(linea(f.get(), "matricula"), " 1234-ABC ");
        QTest::keyClicks(linea(f.get(), "numero"), "P-1");
        elegir(f->findChild<QComboBox*>(), QStringLiteral("Hogar"));
        QVERIFY(!f->fila("matricula"));
        // The control still exists, only hidden, so linea finds it. fila, in contrast, knows only
        // the rows of the current list and gives null.
        QVERIFY(!linea(f.get(), "matricula")->isVisible());
        // The row of "numero" is the same row: it kept its place and its state.
        QCOMPARE(f->fila("numero"), filaNumero);
        // Typed texts are written to the working copy, trimmed, when the list changes, so the
        // value is there although the row has gone.
        QCOMPARE(js(f->valores().at("matricula")), QStringLiteral(R"("1234-ABC")"));
        // Back to cars: the same control, with what was typed.
        elegir(f->findChild<QComboBox*>(), QStringLiteral("Autos"));
        // The control keeps its text exactly as typed, blanks included, although the stored value
        // is trimmed.
        QCOMPARE(linea(f.get(), "matricula")->text(), QStringLiteral(" 1234-ABC "));
        QVERIFY(linea(f.get(), "matricula")->isVisible());
        elegir(f->findChild<QComboBox*>(), QStringLiteral("Hogar"));
        boton(f.get(), "guardar")->click();
        // The value of the hidden field is part of the result. The key order shows the order of
        // writing: the two texts went in before the choice that removed the plate.
        QCOMPARE(js(*f->resultado()),
                 QStringLiteral(R"({"matricula":"1234-ABC","numero":"P-1","ramo":"Hogar"})"));
    }

    // A number field gives back the text as typed, only trimmed: " 1.234,50 " becomes "1.234,50"
    // and is not turned into a JSON number. The input hint only advises on-screen keyboards and
    // validates nothing.
    void numeroConComa() {
        auto f = abrir(
            {{campo("prima", TipoCampo::numero), campo("notas", TipoCampo::multilinea)}, {}, {}, false});
        QVERIFY(linea(f.get(), "prima")->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
        QTest::keyClicks(linea(f.get(), "prima"), " 1.234,50 ");
        auto* notas = f->findChild<QPlainTextEdit*>("ctl-notas");
        QVERIFY(notas);
        // Blanks and line breaks are trimmed at both ends of the whole text, while the break
        // between the two lines stays.
        notas->setPlainText("\n  línea uno\nlínea dos  \n");
        boton(f.get(), "guardar")->click();
        QCOMPARE(js(*f->resultado()),
                 QStringLiteral(R"({"prima":"1.234,50","notas":"línea uno\nlínea dos"})"));
    }

    // The editor grows with its text between three and eight lines. Working with differences
    // cancels out margins and frame: five lines are 2 steps above the minimum, and eleven stop at
    // eight, 5 steps above it.
    void multilineaDeTresAOchoLineas() {
        auto f = abrir({{campo("notas", TipoCampo::multilinea)}, {}, {}, false});
        auto* notas = f->findChild<QPlainTextEdit*>("ctl-notas");
        const int tres = notas->height();
        notas->setPlainText("1\n2\n3\n4\n5");
        const int cinco = notas->height();
        notas->setPlainText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11");
        const int ocho = notas->height();
        const int paso = notas->fontMetrics().lineSpacing();
        QCOMPARE(cinco - tres, 2 * paso);
        QCOMPARE(ocho - tres, 5 * paso);
    }

    // The cross that empties a picker needs a readable value to remove. A required date does not
    // offer it, but a required time does, as the rows show.
    void crucesDeFechaYHora_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("obligatorio");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mostrado");
        QTest::addColumn<bool>("cruz");
        QTest::newRow("fecha") << int(TipoCampo::fecha) << false << "2025-03-03"
                               << "Lunes, 3 de marzo de 2025" << true;
        QTest::newRow("fecha obligatoria") << int(TipoCampo::fecha) << true << "2025-03-03"
                                           << "Lunes, 3 de marzo de 2025" << false;
        // A stored text that is not a date reads as a dash, the same as an empty one, and has no
        // cross.
        QTest::newRow("fecha mala") << int(TipoCampo::fecha) << false << "mañana"
                                    << "—" << false;
        QTest::newRow("fecha vacía") << int(TipoCampo::fecha) << false << ""
                                     << "—" << false;
        QTest::newRow("hora") << int(TipoCampo::hora) << false << "09:30"
                              << "09:30" << true;
        QTest::newRow("hora obligatoria") << int(TipoCampo::hora) << true << "09:30"
                                          << "09:30" << true;
        QTest::newRow("hora vacía") << int(TipoCampo::hora) << true << ""
                                    << "Sin hora" << false;
    }
    // The flag borrable() and the visible cross must agree, both before the click and for the
    // empty state after it.
    void crucesDeFechaYHora() {
        QFETCH(int, tipo);
        QFETCH(bool, obligatorio);
        QFETCH(QString, valor);
        QFETCH(QString, mostrado);
        QFETCH(bool, cruz);
        json::object d;
        d["x"] = aJ(valor);
        auto f = abrir({{campo("x", TipoCampo(tipo), obligatorio)}, {}, d, false});
        auto* s = f->fila("x")->findChild<Selector*>();
        QCOMPARE(s->texto(), mostrado);
        QCOMPARE(s->borrable(), cruz);
        QCOMPARE(s->cruz()->isVisible(), cruz);
        // The rest is about using the cross, so rows without one end here.
        if (!cruz) return;
        s->cruz()->click();
        // Emptying stores an empty text and does not remove the key.
        QCOMPARE(js(f->valores().at("x")), QStringLiteral(R"("")"));
        QCOMPARE(s->texto(),
                 tipo == int(TipoCampo::fecha) ? QStringLiteral("—") : QStringLiteral("Sin hora"));
        QVERIFY(!s->borrable());
    }

    void selectorDeFecha() {
        EntornoPrueba entorno; // today is 7 March 2025
        auto f = abrir({{campo("f", TipoCampo::fecha), campo("g", TipoCampo::fecha)},
                        {},
                        datosDe(R"({"f":"2024-02-29"})"),
                        false});
        // Cancelled: nothing changes.
        QDate inicial;
        // Registered before the click, because the callback runs while the click below is still in
        // progress. It must close the dialog itself for the click to return.
        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            auto* cal = d->findChild<QCalendarWidget*>();
            inicial = cal->selectedDate();
            QCOMPARE(cal->firstDayOfWeek(), Qt::Monday);
            QCOMPARE(cal->minimumDate(), QDate(1900, 1, 1));
            QCOMPARE(cal->maximumDate(), QDate(2100, 1, 1));
            // Moving the selection and then cancelling proves that the picker writes to the form
            // only when accepted.
            cal->setSelectedDate(QDate(2030, 1, 1));
            d->findChild<QPushButton*>("cancelar")->click();
        });
        QTest::mouseClick(f->fila("f")->findChild<Caja*>(), Qt::LeftButton);
        // Checked outside the callback on purpose: if no dialog had opened, inicial would still be
        // an invalid date and this would fail.
        QCOMPARE(inicial, QDate(2024, 2, 29));
        QCOMPARE(js(f->valores().at("f")), QStringLiteral(R"("2024-02-29")"));
        // Without a date it starts today; a picked date is stored and shown.
        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            auto* cal = d->findChild<QCalendarWidget*>();
            inicial = cal->selectedDate();
            cal->setSelectedDate(QDate(1999, 12, 31));
            d->findChild<QPushButton*>("aceptar")->click();
        });
        // Space on the focused box opens the same picker as a click does.
        QTest::keyClick(f->fila("g")->findChild<Caja*>(), Qt::Key_Space);
        QCOMPARE(inicial, QDate(2025, 3, 7));
        QCOMPARE(js(f->valores().at("g")), QStringLiteral(R"("1999-12-31")"));
        QCOMPARE(f->fila("g")->findChild<Selector*>()->texto(),
                 QStringLiteral("Viernes, 31 de diciembre de 1999"));
    }

    // A date typed into the picker: what the line under the text reads is what is stored, and
    // what does not read as a day is refused there, with nothing stored.
    void fechaEscrita_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("enCalendario"); // typed while the calendar has the keyboard
        QTest::addColumn<QString>("guardada");  // empty: refused
        QTest::addColumn<QString>("lectura");
        // The day comes first, and a two-digit year is completed here to 20xx: 1/3/27 is 1 March
        // 2027, not 3 January.
        QTest::newRow("d/M/yy") << "1/3/27" << false << "2027-03-01"
                                << "Lunes, 1 de marzo de 2027";
        QTest::newRow("ddMMyyyy") << "01032027" << false << "2027-03-01"
                                  << "Lunes, 1 de marzo de 2027";
        QTest::newRow("dd-MM-yyyy") << "02-03-2027" << false << "2027-03-02"
                                    << "Martes, 2 de marzo de 2027";
        QTest::newRow("cifras sobre el calendario") << "01032027" << true << "2027-03-01"
                                                    << "Lunes, 1 de marzo de 2027";
        // A well-formed text naming a day that does not exist is refused and not moved to a
        // neighbouring date; the message quotes what was typed.
        QTest::newRow("31 de febrero")
            << "31/2/2027" << false << ""
            << "«31/2/2027» no es una fecha: escriba día, mes y año, como 1/3/2027.";
        QTest::newRow("día 0") << "0/1/2027" << false << ""
                               << "«0/1/2027» no es una fecha: escriba día, mes y año, como 1/3/2027.";
        // 1/1/1850 is a real day, so it gets the message about the limits, which match the
        // calendar's minimum and maximum, and not the one for text that cannot be read.
        QTest::newRow("fuera del calendario") << "1/1/1850" << false << ""
                                              << "La fecha ha de estar entre el 01/01/1900 y el 01/01/2100.";
        QTest::newRow("vacía") << "" << false << ""
                               << "Escriba la fecha o elíjala en el calendario.";
    }
    // Types a text in the open picker, presses Return, and compares three things: whether the
    // dialog closed, what its reading line says and in which colour, and what the form stored. The
    // observations are copied to locals inside the callback, while the dialog is open for
    // inspection.
    void fechaEscrita() {
        QFETCH(QString, texto);
        QFETCH(bool, enCalendario);
        QFETCH(QString, guardada);
        QFETCH(QString, lectura);
        EntornoPrueba entorno;
        auto f = abrir({{campo("f", TipoCampo::fecha)}, {}, datosDe(R"({"f":"2024-02-29"})"), false});
        QString leida, antes;
        bool abiertoTrasEnter = false;
        QColor colorLectura;
        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            auto* escrita = d->findChild<QLineEdit*>("fechaEscrita");
            auto* lecturaFecha = d->findChild<QLabel*>("lecturaFecha");
            QVERIFY(escrita && lecturaFecha);
            // It opens on the stored day, its text all selected: typing replaces it.
            QCOMPARE(escrita->text(), QStringLiteral("29/02/2024"));
            QCOMPARE(d->focusWidget(), static_cast<QWidget*>(escrita));
            QCOMPARE(escrita->selectedText(), escrita->text());
            antes = lecturaFecha->text();
            if (enCalendario) {
                // The keyboard focus inside a QCalendarWidget is on its inner item view, so the
                // focus and the first key go to that view and not to the calendar.
                QWidget* vista = d->findChild<QCalendarWidget*>()->findChild<QAbstractItemView*>();
                vista->setFocus();
                // The first figure moves the keyboard to the text, where the others go.
                QTest::keyClicks(vista, texto.left(1));
                QCOMPARE(d->focusWidget(), static_cast<QWidget*>(escrita));
                QTest::keyClicks(escrita, texto.mid(1));
            } else if (texto.isEmpty()) {
                // The whole text is selected, so a single Backspace empties it.
                QTest::keyClick(escrita, Qt::Key_Backspace);
            } else {
                QTest::keyClicks(escrita, texto);
            }
            // Return goes to whichever widget has the keyboard, as it would for a user, and is the
            // attempt to accept the date.
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
            abiertoTrasEnter = d->isVisible();
            leida = lecturaFecha->text();
            colorLectura = lecturaFecha->palette().color(QPalette::WindowText);
            // A refused date leaves the dialog open. It has to be cancelled here, or the click
            // that opened it would not return.
            if (d->isVisible()) d->findChild<QPushButton*>("cancelar")->click();
        });
        QTest::mouseClick(f->fila("f")->findChild<Caja*>(), Qt::LeftButton);
        QCOMPARE(antes, QStringLiteral("Jueves, 29 de febrero de 2024"));
        QCOMPARE(leida, lectura);
        // An empty "guardada" marks a refused text, so the dialog should still be open in exactly
        // those rows, and by the next check the reading line should be red in exactly those rows.
        QCOMPARE(abiertoTrasEnter, guardada.isEmpty());
        QCOMPARE(colorLectura == QColor(estilo::rojo), guardada.isEmpty());
        // After a refusal and the cancel, the stored day must be the one the form started with.
        const QString esperada = guardada.isEmpty() ? QStringLiteral("2024-02-29") : guardada;
        QCOMPARE(js(f->valores().at("f")), '"' + esperada + '"');
        // The row shows the day the picker read.
        QCOMPARE(f->fila("f")->findChild<Selector*>()->texto(),
                 guardada.isEmpty() ? QStringLiteral("Jueves, 29 de febrero de 2024") : lectura);
    }

    // A day clicked on the calendar is written into the text, and the text moves the calendar.
    void fechaEscritaYCalendario() {
        // Fixes today's date, which is what the picker opens on when the field has no value: 7
        // March 2025.
        EntornoPrueba entorno;
        auto f = abrir({{campo("f", TipoCampo::fecha)}, {}, {}, false});
        QDate trasTeclear;
        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            auto* escrita = d->findChild<QLineEdit*>("fechaEscrita");
            auto* cal = d->findChild<QCalendarWidget*>();
            QCOMPARE(escrita->text(), QStringLiteral("07/03/2025"));
            cal->setSelectedDate(QDate(2026, 7, 15));
            QCOMPARE(escrita->text(), QStringLiteral("15/07/2026"));
            QCOMPARE(d->findChild<QLabel*>("lecturaFecha")->text(),
                     QStringLiteral("Miércoles, 15 de julio de 2026"));
            escrita->selectAll();
            // The text is replaced as a whole: 9/10/28 reads as 9 October 2028 and moves the
            // calendar there.
            QTest::keyClicks(escrita, "9/10/28");
            trasTeclear = cal->selectedDate();
            // Half typed, the calendar stays on the last day that was read.
            QTest::keyClick(escrita, Qt::Key_Backspace);
            // After the Backspace the text is "9/10/2", which does not read as a date, so the
            // calendar keeps 9 October while the line goes back to the hint on how to write one.
            QCOMPARE(cal->selectedDate(), QDate(2028, 10, 9));
            QCOMPARE(d->findChild<QLabel*>("lecturaFecha")->text(),
                     QStringLiteral("Día, mes y año; por ejemplo 1/3/2027"));
            d->findChild<QPushButton*>("cancelar")->click();
        });
        QTest::mouseClick(f->fila("f")->findChild<Caja*>(), Qt::LeftButton);
        QCOMPARE(trasTeclear, QDate(2028, 10, 9));
        // Cancelling leaves an absent key absent; no empty text is stored in its place.
        QVERIFY(!f->valores().contains("f"));
    }

    // Hours and minutes fall back separately when they are not numbers: "x:30" opens at 9:30 and
    // "8:yy" at 8:00. A text without exactly two parts, such as "1:2:3" or "1030", opens at 9:00
    // as an empty one does.
    void selectorDeHora_data() {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QTime>("inicial");
        QTest::newRow("07:45") << "07:45" << QTime(7, 45);
        QTest::newRow("7:5") << "7:5" << QTime(7, 5);
        QTest::newRow("vacía") << "" << QTime(9, 0);
        QTest::newRow("x:30") << "x:30" << QTime(9, 30);
        QTest::newRow("8:yy") << "8:yy" << QTime(8, 0);
        QTest::newRow("tres partes") << "1:2:3" << QTime(9, 0);
        QTest::newRow("sin dos puntos") << "1030" << QTime(9, 0);
    }
    // However the stored text reads, accepting writes the time with two figures for each part, so
    // 7:05 becomes "07:05". A later Esc leaves that value alone.
    void selectorDeHora() {
        QFETCH(QString, guardado);
        QFETCH(QTime, inicial);
        json::object d;
        d["h"] = aJ(guardado);
        auto f = abrir({{campo("h", TipoCampo::hora)}, {}, d, false});
        QTime empieza;
        alAbrirse<DialogoPapel>([&](DialogoPapel* dlg) {
            auto* t = dlg->findChild<QTimeEdit*>();
            empieza = t->time();
            QCOMPARE(t->displayFormat(), QStringLiteral("HH:mm"));
            t->setTime(QTime(7, 5));
            dlg->findChild<QPushButton*>("aceptar")->click();
        });
        QTest::mouseClick(f->fila("h")->findChild<Caja*>(), Qt::LeftButton);
        QCOMPARE(empieza, inicial);
        QCOMPARE(js(f->valores().at("h")), QStringLiteral(R"("07:05")"));
        // Cancelled: as it was.
        alAbrirse<DialogoPapel>([&](DialogoPapel* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
        QTest::mouseClick(f->fila("h")->findChild<Caja*>(), Qt::LeftButton);
        QCOMPARE(js(f->valores().at("h")), QStringLiteral(R"("07:05")"));
    }

    // A time or a date typed straight on its line: the first figure opens the picker, which goes
    // on from it, so "1847" gives 18:47 and "20/12/2026" that day, as if typed in the picker.
    void cifrasEnLaLinea_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("guardado");
        QTest::newRow("hora") << int(TipoCampo::hora) << "1847"
                              << R"("18:47")";
        QTest::newRow("hora con cero") << int(TipoCampo::hora) << "0905"
                                       << R"("09:05")";
        QTest::newRow("fecha") << int(TipoCampo::fecha) << "20/12/2026"
                               << R"("2026-12-20")";
    }
    // The first figure goes to the box on the form's line and opens the picker. The remaining ones
    // and Return are sent from inside the callback, since the first keyClicks is still waiting for
    // the dialog to close.
    void cifrasEnLaLinea() {
        QFETCH(int, tipo);
        QFETCH(QString, tecleado);
        QFETCH(QString, guardado);
        auto f = abrir({{campo("x", TipoCampo(tipo))}, {}, {}, false});
        QWidget* caja = f->fila("x")->findChild<Caja*>();
        QVERIFY(caja);
        alAbrirse<DialogoPapel>([&](DialogoPapel* dlg) {
            // The figures typed next go where the picker has the keyboard, once it has taken the
            // first one.
            QCoreApplication::processEvents();
            QWidget* foco = dlg->focusWidget();
            QVERIFY(foco);
            QTest::keyClicks(foco, tecleado.mid(1));
            QTest::keyClick(foco, Qt::Key_Return);
        });
        // Only the first figure is typed here. This call returns after the callback has accepted
        // the picker, so the value can be read on the next line.
        QTest::keyClicks(caja, tecleado.left(1));
        QCOMPARE(js(f->valores().at("x")), guardado);
    }

    // The time picker: hours and minutes to click, and the time still typed.
    void selectorDeHoraConClics_data() {
        QTest::addColumn<QString>("como");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("clics") << "clics"
                               << "14:35";
        QTest::newRow("tecleada") << "teclas"
                                  << "18:47";
        // Midnight checks that zero hours and zero minutes are taken as a real time and not as no
        // time.
        QTest::newRow("medianoche") << "cero"
                                    << "00:00";
    }
    // Starts from 09:10 and sets the time by clicks or by typing. Whichever way is used, the
    // marked buttons, the time editor and the stored value must end up agreeing.
    void selectorDeHoraConClics() {
        QFETCH(QString, como);
        QFETCH(QString, resultado);
        json::object d;
        d["h"] = "09:10";
        auto f = abrir({{campo("h", TipoCampo::hora)}, {}, d, false});
        QStringList marcadas;
        alAbrirse<DialogoPapel>([&](DialogoPapel* dlg) {
            // One button for each hour and one for every five minutes: 24, and 60 / 5 = 12.
            QCOMPARE(dlg->findChildren<QToolButton*>(QRegularExpression("^hora-\\d\\d$")).size(), 24);
            QCOMPARE(dlg->findChildren<QToolButton*>(QRegularExpression("^minuto-\\d\\d$")).size(), 12);
            // The time it opens at is marked.
            QVERIFY(dlg->findChild<QToolButton*>("hora-09")->isChecked());
            QVERIFY(dlg->findChild<QToolButton*>("minuto-10")->isChecked());
            auto* t = dlg->findChild<QTimeEdit*>();
            if (como == "clics") {
                QTest::mouseClick(dlg->findChild<QToolButton*>("hora-14"), Qt::LeftButton);
                QTest::mouseClick(dlg->findChild<QToolButton*>("minuto-35"), Qt::LeftButton);
            } else if (como == "cero") {
                // Minutes are clicked before hours here, the opposite of the other branch, so a
                // click on one must not close the picker or reset the other.
                QTest::mouseClick(dlg->findChild<QToolButton*>("minuto-00"), Qt::LeftButton);
                QTest::mouseClick(dlg->findChild<QToolButton*>("hora-00"), Qt::LeftButton);
            } else {
                QCOMPARE(dlg->focusWidget(), static_cast<QWidget*>(t)); // typing goes to the time
                // Two figures fill the hours and the typing goes on into the minutes.
                QTest::keyClicks(t, "1847");
            }
            // The marks are collected before Return, while the dialog is still open.
            for (auto* b : dlg->findChildren<QToolButton*>())
                if (b->isChecked()) marcadas << b->objectName();
            QTest::keyClick(t, Qt::Key_Return);
        });
        QTest::mouseClick(f->fila("h")->findChild<Caja*>(), Qt::LeftButton);
        QCOMPARE(js(f->valores().at("h")), QStringLiteral("\"%1\"").arg(resultado));
        // One hour and (on a step of five) one minute marked: those of the time taken.
        QStringList esperadas{QStringLiteral("hora-") + resultado.left(2)};
        // The minute buttons cover only multiples of five: 35 % 5 is 0, so "minuto-35" is
        // expected, but 47 % 5 is 2 and 18:47 marks the hour alone.
        if (resultado.right(2).toInt() % 5 == 0) esperadas << QStringLiteral("minuto-") + resultado.right(2);
        // The comparison depends on order, so the hour buttons have to come before the minute ones
        // among the dialog's children.
        QCOMPARE(marcadas, esperadas);
    }

    // An untouched box whose key is absent stays absent; once clicked it holds true or false, and
    // unticking stores false and does not remove the key. This matters for a required box, where
    // absent is missing but false passes.
    void check() {
        auto f = abrir({{campo("a", TipoCampo::check), campo("b", TipoCampo::check)},
                        {},
                        datosDe(R"({"b":"true"})"),
                        false});
        auto* a = f->fila("a")->findChild<QCheckBox*>();
        QCOMPARE(a->text(), QStringLiteral("A"));
        QVERIFY(!a->isChecked());
        // Only the boolean true ticks the box.
        QVERIFY(!f->fila("b")->findChild<QCheckBox*>()->isChecked());
        QVERIFY(!f->valores().contains("a"));
        a->click();
        QCOMPARE(js(f->valores().at("a")), QStringLiteral("true"));
        a->click();
        QCOMPARE(js(f->valores().at("a")), QStringLiteral("false"));
    }

    // Removing a person takes effect on the working copy at once, and the box's label counts the
    // people left.
    void quitarAseguradoAlMomento() {
        auto f =
            abrir({{campo("aseg", TipoCampo::personas)},
                   {},
                   datosDe(R"({"aseg":[{"nombre":"Ana","dni":"1"},7,{"nombre":"Luis","apellidos":"Gil"}]})"),
                   false});
        auto* caja = f->fila("aseg")->findChild<Caja*>();
        // The list holds three elements, but the 7 is not a person and is not counted.
        QCOMPARE(caja->etiqueta(), QStringLiteral("ASEG (2)"));
        auto* primera = f->fila("aseg")->findChild<QWidget*>("persona-0");
        QVERIFY(primera->findChild<QToolButton*>("modificar"));
        QCOMPARE(primera->findChild<QToolButton*>("quitar")->toolTip(), QStringLiteral("Quitar"));
        primera->findChild<QToolButton*>("quitar")->click();
        // No question may come up: the only modal window allowed at this point is the form itself.
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == f.get());
        // Writing the list back drops the stray 7 as well as Ana; Luis's own keys are untouched.
        QCOMPARE(js(f->valores().at("aseg")), QStringLiteral(R"([{"nombre":"Luis","apellidos":"Gil"}])"));
        QCOMPARE(caja->etiqueta(), QStringLiteral("ASEG (1)"));
    }

    // Goes through the nested person form in turn: adding, editing in place, cancelling an edit,
    // and a refused save. The outer form must change only when the nested one is saved.
    void formularioDePersona() {
        auto f = abrir({{campo("aseg", TipoCampo::personas), campo("nota", TipoCampo::texto)},
                        {},
                        datosDe(R"({"aseg":[{"nombre":"Ana","dni":"1","extra":5}]})"),
                        false});
        // Left unsaved in its control on purpose, to check further down that opening the nested
        // form writes it first.
        QTest::keyClicks(linea(f.get(), "nota"), "escrita antes");
        // Adding: a nested form, without "Borrar", whose DNI comes back in capitals without blanks.
        QString titulo;
        // Starts as true so that the check after the click fails if the callback never ran.
        bool conBorrar = true;
        alAbrirse<Formulario>([&](Formulario* p) {
            titulo = p->titulo();
            conBorrar = p->findChild<QPushButton*>("borrar") != nullptr;
            QCOMPARE(p->campos(), camposPersona());
            QTest::keyClicks(linea(p, "nombre"), "Eva");
            // Blanks are removed inside the text too, and letters become capitals: " x 123 4z " is
            // stored as "X1234Z".
            QTest::keyClicks(linea(p, "dni"), " x 123 4z ");
            QTest::keyClick(linea(p, "dni"), Qt::Key_Return);
        });
        f->fila("aseg")->findChild<QPushButton*>("anadirAsegurado")->click();
        QCOMPARE(titulo, QStringLiteral("Nuevo asegurado"));
        QVERIFY(!conBorrar);
        // The new person goes at the end with all four keys, empty where nothing was typed. Ana is
        // not rewritten: her extra key stays and no empty ones are added.
        QCOMPARE(js(f->valores().at("aseg")),
                 QStringLiteral(R"([{"nombre":"Ana","dni":"1","extra":5},)"
                                R"({"nombre":"Eva","apellidos":"","dni":"X1234Z","parentesco":""}])"));
        // The texts were written before the nested form opened.
        QCOMPARE(js(f->valores().at("nota")), QStringLiteral(R"("escrita antes")"));

        // Editing the first one replaces it in place; cancelling changes nothing.
        alAbrirse<Formulario>([&](Formulario* p) {
            titulo = p->titulo();
            QCOMPARE(linea(p, "nombre")->text(), QStringLiteral("Ana"));
            linea(p, "nombre")->setText("Ana María");
            p->findChild<QPushButton*>("guardar")->click();
        });
        // The row is looked up again by name after the list changed; a pointer taken before the
        // change might refer to a row that has been replaced.
        f->fila("aseg")->findChild<QWidget*>("persona-0")->findChild<QToolButton*>("modificar")->click();
        QCOMPARE(titulo, QStringLiteral("Asegurado"));
        // Existing keys keep their place, including "extra", which has no field; the ones she
        // lacked are appended as empty texts.
        QCOMPARE(
            js(f->valores().at("aseg").as_array().at(0)),
            QStringLiteral(R"({"nombre":"Ana María","dni":"1","extra":5,"apellidos":"","parentesco":""})"));
        alAbrirse<Formulario>([&](Formulario* p) { p->findChild<QPushButton*>("cancelar")->click(); });
        f->fila("aseg")->findChild<QWidget*>("persona-1")->findChild<QToolButton*>("modificar")->click();
        QCOMPARE(f->valores().at("aseg").as_array().size(), 2u);
        // The nested form requires a name.
        alAbrirse<Formulario>([&](Formulario* p) {
            p->findChild<QPushButton*>("guardar")->click();
            QCOMPARE(p->error(), QStringLiteral("Falta: Nombre"));
            // Nothing was typed in this nested form, so Esc closes it without asking whether to
            // discard changes.
            QTest::keyClick(p, Qt::Key_Escape);
        });
        f->fila("aseg")->findChild<QPushButton*>("anadirAsegurado")->click();
        QCOMPARE(f->valores().at("aseg").as_array().size(), 2u);
    }

    // Each press of "Borrar" opens its own question, so a callback is registered just before each
    // press.
    void borrar() {
        // Through `formulario`, as callers use it: "No" keeps the form open, "Sí" answers the marker.
        int preguntas = 0;
        alAbrirse<Formulario>([&](Formulario* f) {
            QVERIFY(f->findChild<QPushButton*>("borrar"));
            alAbrirse<DialogoPapel>([&](DialogoPapel* c) {
                ++preguntas;
                QCOMPARE(c->objectName(), QStringLiteral("confirmar"));
                QCOMPARE(c->findChild<QLabel*>()->text(), QStringLiteral("¿Borrar esta entrada?"));
                c->findChild<QPushButton*>("no")->click();
            });
            f->findChild<QPushButton*>("borrar")->click();
            QVERIFY(f->isVisible());
            alAbrirse<DialogoPapel>([&](DialogoPapel* c) {
                ++preguntas;
                c->findChild<QPushButton*>("si")->click();
            });
            f->findChild<QPushButton*>("borrar")->click();
        });
        // This call blocks until the form closes, so the steps registered above run inside it.
        // "nombre" is required and empty, yet deletion must go through: it does not pass the check
        // for missing fields.
        const auto r =
            formulario(m_ventana.get(), kColor, QStringLiteral("Cita"),
                       {{campo("nombre", TipoCampo::texto, true)}, {}, datosDe(R"({"nombre":""})"), true});
        QCOMPARE(preguntas, 2);
        QVERIFY(r);
        // The marker is the entire result; the form's own values are not sent along with it.
        QCOMPARE(js(*r), QStringLiteral(R"({"__borrar":true})"));
    }

    // With the last option false the button is not created at all, not merely hidden, so the
    // lookup gives null.
    void sinBorrar() {
        auto f = abrir({{campo("a", TipoCampo::texto)}, {}, {}, false});
        QVERIFY(!boton(f.get(), "borrar"));
        QVERIFY(boton(f.get(), "cancelar") && boton(f.get(), "guardar"));
    }

    void teclado_data() {
        QTest::addColumn<QString>("tecla");
        QTest::addColumn<bool>("acepta");
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("fuera") << "fuera" << false;
        QTest::newRow("Cancelar") << "cancelar" << false;
    }
    // Runs the form through formulario, as callers do, and ends it in each of the ways listed.
    // Only Return gives a result; the others return an empty one.
    void teclado() {
        QFETCH(QString, tecla);
        QFETCH(bool, acepta);
        json::object datos;
        datos["a"] = "original";
        alAbrirse<Formulario>([&](Formulario* f) {
            // The first field is a text field: it has the keyboard.
            QTRY_COMPARE(QApplication::focusWidget(), linea(f, "a"));
            // The form has to hold a change for the dismissals to matter. The "+" goes after the
            // stored text, which gives "original+".
            QTest::keyClicks(QApplication::focusWidget(), "+");
            // Esc and a press outside ask first (see descartarCambios); here the answer is yes.
            if (tecla == "esc" || tecla == "fuera")
                alAbrirse<DialogoPapel>([](DialogoPapel* c) { pulsar(c, "si"); });
            // For "fuera" the press is at (3, 3) of the form widget itself, in its corner and off
            // the card that holds the fields.
            if (tecla == "enter")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else if (tecla == "esc")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else if (tecla == "fuera")
                QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(3, 3));
            else
                f->findChild<QPushButton*>("cancelar")->click();
        });
        const auto r =
            formulario(m_ventana.get(), kColor, "T", {{campo("a", TipoCampo::texto)}, {}, datos, false});
        QCOMPARE(bool(r), acepta);
        if (r) QCOMPARE(js(*r), QStringLiteral(R"({"a":"original+"})"));
        // The caller's map is never changed.
        QCOMPARE(js(datos), QStringLiteral(R"({"a":"original"})"));
    }

    // Dismissing a form that holds changes asks "¿Descartar los cambios?"; without changes (or
    // with only what saves the same: blanks around a text, a box ticked and unticked again) it
    // closes at once. "Seguir editando" leaves the form open with everything typed.
    void descartarCambios_data() {
        // Each way of dismissing is crossed with the same eight situations, which gives 3 * 8 = 24
        // rows, and one more row covers the "Cancelar" button.
        QTest::addColumn<QString>("como");
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<QString>("respuesta"); // "" when no question may come
        const char* formas[] = {"esc", "fuera", "cerrar"};
        for (const char* como : formas) {
            QTest::addRow("%s sin cambios", como) << como << "nada"
                                                  << "";
            QTest::addRow("%s con espacios", como) << como << "espacios"
                                                   << "";
            QTest::addRow("%s check ida y vuelta", como) << como << "checkIdaVuelta"
                                                         << "";
            QTest::addRow("%s texto, descartar", como) << como << "texto"
                                                       << "descartar";
            QTest::addRow("%s texto, seguir", como) << como << "texto"
                                                    << "seguir";
            QTest::addRow("%s multilínea, seguir", como) << como << "multilinea"
                                                         << "seguir";
            QTest::addRow("%s check, descartar", como) << como << "check"
                                                       << "descartar";
            QTest::addRow("%s opción, seguir", como) << como << "opcion"
                                                     << "seguir";
        }
        // "Cancelar" is an explicit decision and closes without a question even when there are
        // changes.
        QTest::addRow("cancelar con cambios") << "cancelar"
                                              << "texto"
                                              << "";
    }
    // Makes one change, checks hayCambios() against what the row expects, dismisses the form, and
    // then checks either an immediate close or the question and its answer.
    void descartarCambios() {
        QFETCH(QString, como);
        QFETCH(QString, cambio);
        QFETCH(QString, respuesta);
        auto f = abrir({{campo("a", TipoCampo::texto), campo("n", TipoCampo::multilinea),
                         campo("c", TipoCampo::check), campo("o", TipoCampo::opciones, false, {"x", "y"})},
                        {},
                        datosDe(R"({"a":"original","n":"uno"})"),
                        false});
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        if (cambio == "espacios") {
            QTest::keyClicks(linea(f.get(), "a"), "  ");
        } else if (cambio == "checkIdaVuelta") {
            auto* c = f->fila("c")->findChild<QCheckBox*>();
            // After two clicks the key holds false where it was absent at the start; the form must
            // treat the two as equal and report no change.
            c->click();
            f->fila("c")->findChild<QCheckBox*>()->click();
        } else if (cambio == "texto") {
            QTest::keyClicks(linea(f.get(), "a"), "+");
        } else if (cambio == "multilinea") {
            auto* n = f->findChild<QPlainTextEdit*>("ctl-n");
            // The cursor of a QPlainTextEdit starts at the beginning, so without this the result
            // would be " dosuno" and not "uno dos".
            n->moveCursor(QTextCursor::End);
            QTest::keyClicks(n, " dos");
        } else if (cambio == "check") {
            f->fila("c")->findChild<QCheckBox*>()->click();
        } else if (cambio == "opcion") {
            auto* o = f->fila("o")->findChild<QComboBox*>();
            elegir(o, o->findText("y"));
        }
        // An empty "respuesta" means that no question is expected, which normally implies no
        // changes. The "cancelar" row is the exception: it has changes but does not ask.
        QCOMPARE(f->hayCambios(), !respuesta.isEmpty() || como == "cancelar");
        int preguntas = 0;
        QString pregunta, si, no;
        // The callback is registered only when a question is due; otherwise it would stay behind
        // waiting for a dialog that never opens.
        if (!respuesta.isEmpty())
            alAbrirse<DialogoPapel>([&](DialogoPapel* c) {
                ++preguntas;
                QCOMPARE(c->objectName(), QStringLiteral("confirmar"));
                pregunta = c->findChild<QLabel*>()->text();
                si = c->findChild<QPushButton*>("si")->text();
                no = c->findChild<QPushButton*>("no")->text();
                // The harmless answer has the keyboard.
                QCOMPARE(c->focusWidget(), c->findChild<QPushButton*>("no"));
                pulsar(c, respuesta == "descartar" ? "si" : "no");
            });
        // Esc goes to the widget that has the keyboard, or to the form when none has it. With a
        // question due, this step returns only after the callback has answered it.
        if (como == "esc")
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.get(),
                            Qt::Key_Escape);
        else if (como == "fuera")
            QTest::mouseClick(f.get(), Qt::LeftButton, {}, QPoint(3, 3));
        else if (como == "cerrar")
            f->close();
        else
            boton(f.get(), "cancelar")->click();
        if (respuesta.isEmpty()) {
            // Closed at once, without a question.
            QVERIFY(!f->isVisible());
            QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == f.get());
            QVERIFY(!f->resultado());
            return;
        }
        // Exactly one question: dismissing must not ask again after it has been answered.
        QCOMPARE(preguntas, 1);
        QCOMPARE(pregunta, QStringLiteral("¿Descartar los cambios?"));
        QCOMPARE(si, QStringLiteral("Descartar"));
        QCOMPARE(no, QStringLiteral("Seguir editando"));
        QVERIFY(!f->resultado());
        // Discarding closes the form and staying keeps it open, and in both cases there is no
        // result yet.
        QCOMPARE(f->isVisible(), respuesta == "seguir");
        if (respuesta == "seguir") {
            // What was typed is all still there, and saving gives it.
            QVERIFY(f->hayCambios());
            boton(f.get(), "guardar")->click();
            QVERIFY(f->resultado());
            const json::object& r = *f->resultado();
            if (cambio == "texto") QCOMPARE(js(r.at("a")), QStringLiteral(R"("original+")"));
            if (cambio == "multilinea") QCOMPARE(js(r.at("n")), QStringLiteral(R"("uno dos")"));
            if (cambio == "opcion") QCOMPARE(js(r.at("o")), QStringLiteral(R"("y")"));
        }
    }

    // The nested person form asks too, and saying "Seguir editando" there keeps both forms open.
    void descartarEnFormularioDePersona() {
        // Esc in the nested form is answered with "no", so that form stays open and its name can
        // still be saved into the outer list.
        auto f = abrir({{campo("aseg", TipoCampo::personas)}, {}, {}, false});
        bool preguntado = false;
        alAbrirse<Formulario>([&](Formulario* p) {
            QTest::keyClicks(linea(p, "nombre"), "Eva");
            alAbrirse<DialogoPapel>([&](DialogoPapel* c) {
                QCOMPARE(c->objectName(), QStringLiteral("confirmar"));
                preguntado = c->findChild<QLabel*>()->text() == QStringLiteral("¿Descartar los cambios?");
                pulsar(c, "no");
            });
            QTest::keyClick(linea(p, "nombre"), Qt::Key_Escape);
            QVERIFY(p->isVisible());
            p->findChild<QPushButton*>("guardar")->click();
        });
        f->fila("aseg")->findChild<QPushButton*>("anadirAsegurado")->click();
        QVERIFY(preguntado);
        QCOMPARE(f->valores().at("aseg").as_array().size(), 1u);
        // The saved person counts as a change of the outer form, so dismissing that one would ask
        // in its turn.
        QVERIFY(f->hayCambios());
    }

    // In a multi-line editor Return must add a line break and not save, unlike in a single-line
    // field.
    void enterEnMultilineaNoAcepta() {
        auto f = abrir({{campo("n", TipoCampo::multilinea)}, {}, {}, false});
        auto* n = f->findChild<QPlainTextEdit*>("ctl-n");
        n->setFocus();
        QTest::keyClicks(n, "a");
        QTest::keyClick(n, Qt::Key_Return);
        QTest::keyClicks(n, "b");
        QVERIFY(!f->resultado());
        QCOMPARE(n->toPlainText(), QStringLiteral("a\nb"));
    }

    // The first field has the keyboard, whatever its kind; a heading takes none, so the field
    // after it does. No other field has it.
    void focoInicial_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("enElPrimero");
        QTest::newRow("texto") << int(TipoCampo::texto) << true;
        QTest::newRow("multilínea") << int(TipoCampo::multilinea) << true;
        QTest::newRow("número") << int(TipoCampo::numero) << true;
        // The first field typed into: a drop-down or a picker first would take a name's letters.
        QTest::newRow("check") << int(TipoCampo::check) << false;
        QTest::newRow("opciones") << int(TipoCampo::opciones) << false;
        QTest::newRow("fecha") << int(TipoCampo::fecha) << false;
        QTest::newRow("hora") << int(TipoCampo::hora) << false;
        QTest::newRow("múltiple") << int(TipoCampo::multiple) << false;
        QTest::newRow("personas") << int(TipoCampo::personas) << false;
        QTest::newRow("sección") << int(TipoCampo::seccion) << false;
    }
    // The field "x" of the kind under test comes first and the text field "y" second; the test
    // records which row holds the keyboard once the form is open.
    void focoInicial() {
        QFETCH(int, tipo);
        QFETCH(bool, enElPrimero);
        bool enX = false, enY = false;
        QString clase;
        alAbrirse<Formulario>([&](Formulario* f) {
            // Lets the pending events run, so that the initial focus has been settled before it is
            // read.
            QTest::qWait(0);
            QWidget* foco = QApplication::focusWidget();
            clase = foco ? QString::fromLatin1(foco->metaObject()->className()) : QString();
            // The checks for null cover a key without a row and an application where no widget has
            // the focus.
            const auto dentro = [foco](QWidget* fila) { return fila && foco && fila->isAncestorOf(foco); };
            enX = dentro(f->fila("x"));
            enY = dentro(f->fila("y"));
            f->reject();
        });
        formulario(
            m_ventana.get(), kColor, "T",
            {{Campo{"x", "X", TipoCampo(tipo), {"uno"}}, campo("y", TipoCampo::texto)}, {}, {}, false});
        // One of the two must have the focus; when neither does, the failure prints the class of
        // the widget that has it.
        QVERIFY2(enX || enY, qPrintable(clase));
        QCOMPARE(enX, enElPrimero);
        QCOMPARE(enY, !enElPrimero);
    }

    // Tab goes through the fields in the order shown, then to the buttons, also when a field
    // made later (a change of the field list) sits between earlier ones.
    void ordenDeTabulacion() {
        // "b" appears only after the form is built, so its control is created after that of "c".
        // Left to creation order, Tab would go a, c, b.
        QList<Campo> antes{campo("a", TipoCampo::texto), campo("c", TipoCampo::texto)};
        QList<Campo> despues{campo("a", TipoCampo::texto), campo("b", TipoCampo::texto),
                             campo("c", TipoCampo::texto)};
        OpcionesFormulario o;
        // The function captures both lists by reference. They are declared before the form and so
        // outlive it, which matters because the form calls the function on each change of the
        // list.
        o.camposDe = [&](const json::object& v) { return v.contains("mas") ? despues : antes; };
        auto f = abrir(std::move(o));
        f->activateWindow();
        // The application's focus widget, read after each Tab below, is only reliable while the
        // form is the active window.
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // Setting "mas" makes the function return the longer list, which inserts "b" between the
        // two existing rows.
        f->fijar("mas", true);
        QCoreApplication::processEvents();
        QStringList orden;
        QWidget* w = f->focusWidget();
        QVERIFY(w);
        // Five stops: three fields and two buttons. The loop also ends if the focus is lost, and
        // the comparison then shows where.
        for (int k = 0; k < 5 && w; ++k) {
            orden << w->objectName();
            QTest::keyClick(w, Qt::Key_Tab);
            w = QApplication::focusWidget();
        }
        QCOMPARE(orden, (QStringList{"ctl-a", "ctl-b", "ctl-c", "cancelar", "guardar"}));
    }

    // Uses a window of its own, since resizing the shared one would affect the cases that follow.
    void seAjustaALaVentana() {
        auto ventana = ventanaDePrueba(1100, 900);
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
        QList<Campo> muchos;
        for (int i = 0; i < 40; ++i)
            muchos << campo(QStringLiteral("c%1").arg(i), TipoCampo::texto);
        Formulario f(ventana.get(), kColor, "T", {muchos, {}, {}, false});
        f.show();
        auto* columna = f.findChild<QScrollArea*>();
        // The card leaves 24 pixels free above and below: at most 900 - 48 = 852 high, which forty
        // fields exceed, so the column has to scroll.
        QVERIFY(f.tarjeta()->height() <= 900 - 2 * 24);
        QVERIFY(columna->verticalScrollBar()->maximum() > 0);
        ventana->resize(560, 500);
        // The new size reaches the form through events, so these checks retry until it has
        // arrived: at most 500 - 48 = 452 high and 560 - 48 = 512 wide.
        QTRY_VERIFY(f.tarjeta()->height() <= 500 - 2 * 24);
        QTRY_VERIFY(f.tarjeta()->width() <= 560 - 2 * 24);
        // In a narrow window the card must also use the width there is, give or take 4 pixels:
        // from 508 to 512.
        QVERIFY(f.tarjeta()->width() >= 560 - 2 * 24 - 4);
    }

    // A form that fits shows all of it, with no scroll bar; one that does not fit scrolls down to
    // its last field whole.
    void columnaEntera_data() {
        QTest::addColumn<QList<int>>("tipos");
        QTest::addColumn<int>("alto");
        QTest::addColumn<bool>("cabe");
        const QList<int> todos = {
            int(TipoCampo::seccion), int(TipoCampo::texto),    int(TipoCampo::fecha),
            int(TipoCampo::hora),    int(TipoCampo::opciones), int(TipoCampo::check),
            int(TipoCampo::numero),  int(TipoCampo::multiple), int(TipoCampo::multilinea)};
        QTest::newRow("de cada tipo") << todos << 900 << true;
        QTest::newRow("lista al final")
            << QList<int>{int(TipoCampo::texto), int(TipoCampo::opciones)} << 900 << true;
        QTest::newRow("cita") << QList<int>{int(TipoCampo::texto), int(TipoCampo::fecha),
                                            int(TipoCampo::hora), int(TipoCampo::opciones),
                                            int(TipoCampo::multilinea)}
                              << 700 << true;
        // The same fields as in the first row, which fit in a height of 900; at 420 they do not,
        // so only the window makes the difference.
        QTest::newRow("de cada tipo, ventana baja") << todos << 420 << false;
    }
    // Checks the scroll range, whether the bar is visible, and that the last row lies wholly
    // inside the visible part, after scrolling to the end when the form does not fit.
    void columnaEntera() {
        QFETCH(QList<int>, tipos);
        QFETCH(int, alto);
        QFETCH(bool, cabe);
        auto ventana = ventanaDePrueba(1100, alto);
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
        QList<Campo> campos;
        for (int k = 0; k < tipos.size(); ++k)
            campos << campo(QStringLiteral("c%1").arg(k), TipoCampo(tipos[k]), false,
                            {QStringLiteral("Uno"), QStringLiteral("Dos")});
        Formulario f(ventana.get(), kColor, "T", {campos, {}, {}, false});
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCoreApplication::processEvents();
        auto* area = f.findChild<QScrollArea*>();
        QScrollBar* barra = area->verticalScrollBar();
        // A maximum of 0 means that there is nothing to scroll, that is, the whole column fits.
        QCOMPARE(barra->maximum() == 0, cabe);
        QCOMPARE(barra->isVisible(), !cabe);
        if (!cabe) barra->setValue(barra->maximum());
        FilaCampo* ultima = f.fila(campos.last().clave);
        QVERIFY(ultima);
        // The row's rectangle is translated to viewport coordinates, which already take the scroll
        // position into account.
        const QRect r(ultima->mapTo(area->viewport(), QPoint(0, 0)), ultima->size());
        QVERIFY2(
            area->viewport()->rect().contains(r),
            qPrintable(QStringLiteral("%1 fuera de %2").arg(r.bottom()).arg(area->viewport()->height())));
    }

    // Rows are named "campo-" plus the key, headings included. A heading has a row but no value,
    // so its key must not appear in the working copy or in the result.
    void filasPorClave() {
        auto f = abrir({{campo("_s", TipoCampo::seccion), campo("a", TipoCampo::texto)}, {}, {}, false});
        QVERIFY(f->findChild<QWidget*>("campo-_s"));
        QVERIFY(f->findChild<QWidget*>("campo-a"));
        QVERIFY(!f->valores().contains("_s"));
        boton(f.get(), "guardar")->click();
        QVERIFY(!f->resultado()->contains("_s"));
    }
};

// The class with Q_OBJECT is declared in a .cpp and not in a header, so the code that moc
// generates for it has to be included here, after the class.
QTEST_MAIN(TestFormulario)
#include "test_formulario.moc"
