/*
 * Drives ListaPintada, a list that paints its rows instead of making a widget for each, by
 * keyboard, by mouse and through its accessibility interface. ListaDePrueba answers what the base
 * class asks about a row and notes what it is told to do, so a case sends events and then reads
 * those notes or the current row. Cases begin by calling lista(), which builds and shows the list
 * kept in m_lista; the later steps work on that object. The environment is made anew for each run,
 * and its clock, moved by hand, stands in for waiting in the type-ahead cases.
 */
#include "comun/estilo.h"
#include "comun/pantallas/lista_pintada.h"
#include "entorno_prueba.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

// A list of one-line rows named as given. Every row has two targets, its text and a button at
// the right end ("Más"), except those whose name starts with "—", which are inert headings.
// What the list is asked to do is noted.
class ListaDePrueba : public ListaPintada {
public:
    // Goes through fijar() in the body, once the base and m_nombres exist, so the first rows are
    // set the same way as later ones.
    explicit ListaDePrueba(QStringList nombres) { fijar(std::move(nombres)); }
    void fijar(QStringList nombres) {
        m_nombres = std::move(nombres);
        // One height per name, as the number of heights is the number of rows. The names are
        // replaced first, so a question about a row that comes up while the heights are set is
        // answered from the new list.
        fijarAltos(std::vector<int>(size_t(m_nombres.size()), estilo::renglon), false);
    }
    // The base knows nothing of headings: a row becomes one because the overrides below give it no
    // targets, no taps and no menu.
    bool inerte(int i) const { return m_nombres[i].startsWith(QStringLiteral("—")); }

    QString textoFila(int i) const override { return m_nombres[i]; }
    bool conMenu(int i) const override { return !inerte(i); }
    void abrirMenuFila(int i) override { menus << i; }
    // Row 1 is the one that refuses to be deleted, which sinBorrarNiMenuDondeNoHay relies on;
    // cases that do delete use another row.
    bool conEliminar(int i) const override { return i != 1; }
    void eliminarFila(int i) override { borradas << i; }

    QList<int> menus, borradas;
    // Target 0 is the row's text and 1 its button, the same order as in destinos().
    QList<QPair<int, int>> tocadas; // line, target

protected:
    // Relative to the row's own corner, the last 30 pixels of the width: with 300 it covers
    // columns 270 to 299. The width is passed in because the viewport narrows when a scroll bar
    // takes room.
    static QRect boton(int ancho) { return QRect(ancho - 30, 0, 30, estilo::renglon); }
    // Paints nothing: these cases look at positions and calls, not at pixels.
    void pintarFila(QPainter&, int, const QRect&, const QPoint&) const override {}
    bool tocable(int i, const QPoint&) const override { return !inerte(i); }
    void tocar(int i, const QPoint& enFila) override {
        // The point is relative to the row, so the button's rectangle can be tested without adding
        // the row's position.
        tocadas.append({i, boton(viewport()->width()).contains(enFila) ? 1 : 0});
    }
    // This text also becomes the accessible name of the button, as unElementoPorLinea checks.
    QString ayuda(int, const QPoint& enFila) const override {
        return boton(viewport()->width()).contains(enFila) ? QStringLiteral("Más") : QString();
    }
    QList<QRect> destinos(int i, int ancho) const override {
        // An empty list is what makes the keyboard pass over a heading.
        if (inerte(i)) return {};
        // The order matters: the first target stands for the row itself and the next one appears
        // as its child, the button. Up and Down also stop at them in this order. They do not
        // overlap, as the text ends where the button begins.
        return {QRect(0, 0, boton(ancho).left(), estilo::renglon), boton(ancho)};
    }

private:
    QStringList m_nombres;
};

// Numbers count from 0 and are padded to three digits, so nombres(30) ends in "Fila 029".
QStringList nombres(int n) {
    QStringList r;
    for (int i = 0; i < n; ++i)
        r << QStringLiteral("Fila %1").arg(i, 3, 10, QLatin1Char('0'));
    return r;
}

} // namespace

class TestListaPintada : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Declared after the environment, so it is destroyed before it, the same order that cleanup()
    // follows.
    std::unique_ptr<ListaDePrueba> m_lista;

    // A list shown with room for 10 lines, keyboard focus in it, no line chosen yet.
    ListaDePrueba* lista(const QStringList& filas) {
        m_lista = std::make_unique<ListaDePrueba>(filas);
        // Ten rows high: the page keys are expected to move by this many.
        m_lista->resize(300, 10 * estilo::renglon);
        m_lista->show();
        // A list that is not shown in time gives a warning and the case goes on, to fail at its
        // own checks.
        if (!QTest::qWaitForWindowExposed(m_lista.get())) qWarning() << "la lista no se ha mostrado";
        m_lista->activateWindow();
        // Focus comes after activation, as key events need an active window. The pointer returned
        // is still owned by m_lista.
        m_lista->setFocus(Qt::OtherFocusReason);
        return m_lista.get();
    }
    // Qt keeps and owns the interface it returns, so the cases do not delete it or its children.
    QAccessibleInterface* interfaz() const { return QAccessible::queryAccessibleInterface(m_lista.get()); }

private slots:
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() {
        // The list goes first, while the environment it was used in still exists.
        m_lista.reset();
        m_entorno.reset();
    }

    void unElementoPorLinea() {
        // Row 0 is a heading and rows 1 and 2 are ordinary, so Ana is child 1 and is also the row
        // that cannot be deleted.
        lista({QStringLiteral("— Hoy"), QStringLiteral("Ana"), QStringLiteral("Benito")});
        QAccessibleInterface* i = interfaz();
        QVERIFY(i);
        QCOMPARE(i->role(), QAccessible::List);
        QCOMPARE(i->childCount(), 3);
        QAccessibleInterface* ana = i->child(1);
        QVERIFY(ana);
        QCOMPARE(ana->role(), QAccessible::ListItem);
        QCOMPARE(ana->text(QAccessible::Name), QStringLiteral("Ana"));
        QCOMPARE(ana->parent(), i);
        QCOMPARE(i->indexOfChild(ana), 1);
        // Asked twice, the same item.
        QCOMPARE(i->child(1), ana);
        // Its button, named by its tooltip.
        QCOMPARE(ana->childCount(), 1);
        // The text target is the item itself; the second target of destinos() is its child number
        // 0.
        QAccessibleInterface* mas = ana->child(0);
        QCOMPARE(mas->role(), QAccessible::Button);
        QCOMPARE(mas->text(QAccessible::Name), QStringLiteral("Más"));
        QCOMPARE(mas->parent(), ana);
        QVERIFY(ana->rect().contains(mas->rect()));
        // Where the line is on the screen, and what is found there.
        const QRect r = ana->rect();
        QCOMPARE(r.size(), QSize(m_lista->viewport()->width(), estilo::renglon));
        // Accessible rectangles are in screen coordinates. Nothing has been scrolled, so row 1
        // starts one row height below the top of the viewport.
        QCOMPARE(r.topLeft(), m_lista->viewport()->mapToGlobal(QPoint(0, estilo::renglon)));
        QCOMPARE(i->childAt(r.center().x(), r.center().y()), ana);
        // A heading has nothing to press and no menu.
        QAccessibleInterface* titulo = i->child(0);
        QVERIFY(titulo->actionInterface()->actionNames().isEmpty());
        QVERIFY(!titulo->state().focusable);
        QCOMPARE(ana->actionInterface()->actionNames(),
                 QStringList({QAccessibleActionInterface::pressAction(),
                              QAccessibleActionInterface::showMenuAction()}));
        // Three rows take the indexes 0 to 2; one past the end gives null.
        QVERIFY(!i->child(3));
    }

    void lasAccionesLleganALaLinea() {
        lista(nombres(30));
        // Ten rows fit, so row 20 starts out of view and pressing it has to scroll the list.
        QAccessibleInterface* fila = interfaz()->child(20);
        fila->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Run from the event loop, not inside the reader's call.
        QVERIFY(m_lista->tocadas.isEmpty());
        // QTRY_COMPARE keeps the event loop turning until the values match, which is what lets the
        // deferred press run. The 0 says that the press landed on the text and not on the button.
        QTRY_COMPARE(m_lista->tocadas, (QList<QPair<int, int>>{{20, 0}}));
        // The line was brought into view and is the keyboard's.
        QCOMPARE(m_lista->filaActual(), 20);
        QVERIFY(m_lista->viewport()->rect().contains(m_lista->rectFila(20)));
        fila->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_COMPARE(m_lista->menus, QList<int>{20});
        fila->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Waits for the second entry before reading last(), which would otherwise still be the
        // first press.
        QTRY_COMPARE(m_lista->tocadas.size(), 2);
        QCOMPARE(m_lista->tocadas.last(), (QPair<int, int>{20, 1}));
    }

    void lineasNuevasOlvidanLasViejas() {
        lista(nombres(5));
        QAccessibleInterface* vieja = interfaz()->child(4);
        // Keeps the id and not the pointer, because fijar() destroys the item; asking by id is a
        // way to see that it has gone without touching it.
        const QAccessible::Id id = QAccessible::uniqueId(vieja);
        m_lista->fijar({QStringLiteral("Solo")});
        // The item made for the old fifth line is gone; the new one reads the new line.
        QVERIFY(!QAccessible::accessibleInterface(id));
        QCOMPARE(interfaz()->childCount(), 1);
        QCOMPARE(interfaz()->child(0)->text(QAccessible::Name), QStringLiteral("Solo"));
    }

    void elFocoDelTecladoSeLee() {
        // What a reader asks when told that the focus moved (the telling itself is seen on the
        // real desktop, by the program's accessibility test).
        lista(nombres(30));
        // With no row chosen yet there is no focused child, even though the list itself has the
        // keyboard.
        QVERIFY(!interfaz()->focusChild());
        QTest::keyClick(m_lista.get(), Qt::Key_Down);
        // The first Down chose row 0 and End goes to the last one, so row 0 must also have lost
        // its selection, as the final check asks.
        QTest::keyClick(m_lista.get(), Qt::Key_End);
        QAccessibleInterface* foco = interfaz()->focusChild();
        QVERIFY(foco);
        QCOMPARE(foco->text(QAccessible::Name), QStringLiteral("Fila 029"));
        QVERIFY(foco->state().focused && foco->state().selected);
        QVERIFY(!interfaz()->child(0)->state().selected);
    }

    // The first Down chooses row 0, and later ones stop at each target: text of 0, button of 0,
    // text of 1, so three of them end on row 1. Page keys move ten rows and stop at the ends: from
    // 99 a PageUp gives 89, and from 0 it stays at 0.
    void teclasDeMovimiento_data() {
        QTest::addColumn<QList<int>>("teclas");
        QTest::addColumn<int>("fila");
        QTest::addColumn<int>("titulo");
        // 100 lines, 10 in view; line `titulo` is a heading and nothing stops there.
        QTest::newRow("abajo") << QList<int>{Qt::Key_Down} << 0 << 7;
        QTest::newRow("abajo por los botones")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 1 << 7;
        QTest::newRow("fin") << QList<int>{Qt::Key_End} << 99 << 7;
        QTest::newRow("fin e inicio") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0 << 7;
        QTest::newRow("página abajo") << QList<int>{Qt::Key_Down, Qt::Key_PageDown} << 10 << 7;
        QTest::newRow("dos páginas") << QList<int>{Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageDown} << 20
                                     << 7;
        QTest::newRow("página arriba") << QList<int>{Qt::Key_End, Qt::Key_PageUp} << 89 << 7;
        QTest::newRow("página arriba al principio") << QList<int>{Qt::Key_Down, Qt::Key_PageUp} << 0 << 7;
        QTest::newRow("página abajo al final") << QList<int>{Qt::Key_End, Qt::Key_PageDown} << 99 << 7;
        // Rows 0 to 6 have two targets each, 14 stops in all. Starting on the first of them, the
        // fourteenth Down passes over heading 7 to the text of row 8, and the next one goes to its
        // button.
        QTest::newRow("salta el título")
            << QList<int>{Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                          Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                          Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}
            << 8 << 7;
        // Ten rows below 0 is the heading at 10, so the move goes on in the same direction to 11.
        QTest::newRow("página abajo que cae en el título")
            << QList<int>{Qt::Key_Down, Qt::Key_PageDown} << 11 << 10;
        // Nine pages up from 99 give 9, which is the heading here; going on upwards ends at 8.
        QTest::newRow("página arriba que cae en el título")
            << QList<int>{Qt::Key_End,    Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp,
                          Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp}
            << 8 << 9;
    }
    void teclasDeMovimiento() {
        QFETCH(QList<int>, teclas);
        QFETCH(int, fila);
        QFETCH(int, titulo);
        QStringList n = nombres(100);
        // The heading replaces a name and adds no row, so the other indexes stay as they were.
        n[titulo] = QStringLiteral("— Título");
        lista(n);
        for (int t : teclas)
            QTest::keyClick(m_lista.get(), Qt::Key(t));
        QCOMPARE(m_lista->filaActual(), fila);
        // The line chosen is in view.
        QVERIFY(m_lista->viewport()->rect().contains(m_lista->rectFila(fila)));
    }

    void paginaMueveLaVista() {
        lista(nombres(100));
        // Chooses row 0, at the top of the view; the page key then has a row to start from.
        QTest::keyClick(m_lista.get(), Qt::Key_Down);
        QTest::keyClick(m_lista.get(), Qt::Key_PageDown);
        // The chosen line keeps its place in the view, the view went down a page.
        QCOMPARE(m_lista->desplazamiento(), 10 * estilo::renglon);
        // Row 10 is at the top, where row 0 was, because the view moved by the same ten rows.
        QCOMPARE(m_lista->rectFila(m_lista->filaActual()).top(), 0);
    }

    // Typed letters form a prefix that is looked up without regard to case or accents, though ñ
    // and n remain different letters. When nothing matches, the current row stays.
    void letrasTecleadas_data() {
        QTest::addColumn<QStringList>("filas");
        QTest::addColumn<QStringList>("teclas"); // "+1000" advances the clock 1000 ms
        QTest::addColumn<int>("fila");
        // The expected numbers are indexes into this list: Ábalos 0, the two Álvarez 1 and 2,
        // Benito 3, the heading 4, Ñíguez 5, Núñez 6 and Zamora 7.
        const QStringList filas{QStringLiteral("Ábalos, Rosa"),  QStringLiteral("Álvarez, Ana"),
                                QStringLiteral("Álvarez, Luis"), QStringLiteral("Benito, Eva"),
                                QStringLiteral("— Ñ"),           QStringLiteral("Ñíguez, Saúl"),
                                QStringLiteral("Núñez, Eva"),    QStringLiteral("Zamora, Pedro")};
        // One letter goes to the first row that begins with it.
        QTest::newRow("una letra") << filas << QStringList{"b"} << 3;
        QTest::newRow("sin acento") << filas << QStringList{"a", "l"} << 1;
        // The comma and the space are part of the word: "alvarez, l" tells Luis from Ana, while in
        // the next row "alvarezl" matches nothing and leaves the list on Ana.
        QTest::newRow("palabra") << filas << QStringList{"a", "l", "v", "a", "r", "e", "z", ",", " ", "l"}
                                 << 2;
        QTest::newRow("palabra que sigue")
            << filas << QStringList{"a", "l", "v", "a", "r", "e", "z", "l"} << 1;
        // No name begins with "aa", so the same letter again moves to the next row with that
        // letter: 0, then 1, and 2 with a third press.
        QTest::newRow("misma letra otra vez") << filas << QStringList{"a", "a"} << 1;
        QTest::newRow("misma letra tres veces") << filas << QStringList{"a", "a", "a"} << 2;
        // The search wraps: from Zamora, the last row, an "a" typed after the pause finds row 0.
        QTest::newRow("vuelve al principio") << filas << QStringList{"z", "+2000", "a"} << 0;
        QTest::newRow("eñe no es ene") << filas << QStringList{"ñ"} << 5;
        QTest::newRow("ene no es eñe") << filas << QStringList{"n"} << 6;
        QTest::newRow("en mayúscula") << filas << QStringList{"Z"} << 7;
        // After 1500 ms the "z" begins a new word and finds row 7. After 500 ms, in the next row,
        // it makes "bz", which matches nothing, so row 3 stays.
        QTest::newRow("pausa empieza otra palabra") << filas << QStringList{"b", "+1500", "z"} << 7;
        QTest::newRow("sin pausa sigue la palabra") << filas << QStringList{"b", "+500", "z"} << 3;
        QTest::newRow("nada empieza así") << filas << QStringList{"b", "+2000", "x"} << 3;
    }
    void letrasTecleadas() {
        QFETCH(QStringList, filas);
        QFETCH(QStringList, teclas);
        QFETCH(int, fila);
        lista(filas);
        for (const QString& t : teclas) {
            if (t.startsWith(QLatin1Char('+'))) {
                // Moves the environment's clock by the number after the sign, without any real
                // wait. A "+" can therefore not be used as a typed letter in the table.
                m_entorno->reloj().avanzar(t.mid(1).toLongLong());
                continue;
            }
            // The key code is 0 and the letter goes in the text, so the search must read the text;
            // this also allows letters such as ñ whatever the keyboard.
            QKeyEvent pulsada(QEvent::KeyPress, 0, Qt::NoModifier, t);
            QApplication::sendEvent(m_lista.get(), &pulsada);
        }
        QCOMPARE(m_lista->filaActual(), fila);
    }

    // The two list columns say which rows must have been asked for their menu and which to be
    // deleted. F10 opens the menu with Shift and does nothing alone.
    void menuYBorrar_data() {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<QList<int>>("menus");
        QTest::addColumn<QList<int>>("borradas");
        QTest::newRow("tecla de menú")
            << int(Qt::Key_Menu) << int(Qt::NoModifier) << QList<int>{2} << QList<int>{};
        QTest::newRow("mayúsculas F10")
            << int(Qt::Key_F10) << int(Qt::ShiftModifier) << QList<int>{2} << QList<int>{};
        QTest::newRow("F10 sola no") << int(Qt::Key_F10) << int(Qt::NoModifier) << QList<int>{}
                                     << QList<int>{};
        QTest::newRow("suprimir") << int(Qt::Key_Delete) << int(Qt::NoModifier) << QList<int>{}
                                  << QList<int>{2};
    }
    void menuYBorrar() {
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(QList<int>, menus);
        QFETCH(QList<int>, borradas);
        lista(nombres(5));
        // Row 2, because the test list refuses to delete row 1.
        m_lista->fijarActual(2);
        QTest::keyClick(m_lista.get(), Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        QCOMPARE(m_lista->menus, menus);
        QCOMPARE(m_lista->borradas, borradas);
    }

    void sinBorrarNiMenuDondeNoHay() {
        QStringList n = nombres(3);
        n[0] = QStringLiteral("— Título");
        lista(n);
        // Line 1 cannot be deleted; the heading has no menu.
        m_lista->fijarActual(1);
        QTest::keyClick(m_lista.get(), Qt::Key_Delete);
        QVERIFY(m_lista->borradas.isEmpty());
        // The keyboard does not stop at a heading, but fijarActual() can choose one, so the menu
        // key has to ask whether the row has a menu.
        m_lista->fijarActual(0);
        QTest::keyClick(m_lista.get(), Qt::Key_Menu);
        QVERIFY(m_lista->menus.isEmpty());
        // Without a line chosen nothing happens.
        m_lista->fijar(nombres(3));
        // Row 0 is now an ordinary row with a menu that can be deleted, so if fijar() had kept it
        // chosen both lists would have an entry.
        QTest::keyClick(m_lista.get(), Qt::Key_Delete);
        QTest::keyClick(m_lista.get(), Qt::Key_Menu);
        QVERIFY(m_lista->borradas.isEmpty() && m_lista->menus.isEmpty());
    }

    void menuConElRaton() {
        lista(nombres(5));
        const QPoint p = m_lista->rectFila(3).center();
        // rectFila() is in viewport coordinates, so the point serves as the event's local position
        // and is mapped to the screen for the global one. The event goes to the viewport, the
        // widget under the mouse in a scroll area.
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, m_lista->viewport()->mapToGlobal(p));
        QApplication::sendEvent(m_lista->viewport(), &e);
        // Compared at once, with no wait: unlike the accessible actions, the mouse opens the menu
        // within the event. The row clicked also becomes the current one.
        QCOMPARE(m_lista->menus, QList<int>{3});
        QCOMPARE(m_lista->filaActual(), 3);
    }
};

QTEST_MAIN(TestListaPintada)
#include "test_lista_pintada.moc"
