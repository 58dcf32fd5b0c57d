/*
 * Checks the painted lists of clients, policies, letters, tabs and documents through the
 * accessible interfaces Qt gives to a screen reader, and drives them with the keyboard. These
 * widgets paint their rows and buttons, so each row must appear as an accessible child with a
 * name, and its buttons as children of that row. Tests usually open the desk on a tab, fetch a
 * widget's interface, read names and states, then press or type and look at the store or the
 * screen. Since the desk may answer later, they let it settle or wait with a QTRY check before
 * reading the result.
 */
#include "clientes_prueba.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "marco/nav.h"
#include "seccion_agenda/pantallas/agenda_prueba.h"
#include "seguros/pantallas/documentos_cliente.h"
#include "seguros/pantallas/ficha_cliente.h"
#include "seguros/pantallas/letras.h"
#include "seguros/pantallas/lista_polizas.h"
#include "seguros/pantallas/lista_renovaciones.h"
#include "seguros/pantallas/listado_clientes.h"
#include "seguros/pantallas/resumen.h"
#include "seguros/pantallas/seccion_clientes.h"
#include "seguros/pantallas/seguros_cliente.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>

// What a screen reader finds in the clients' and policies' painted lists, and their keys.
// Today is Friday 7 March 2025.
namespace {

// The interface belongs to Qt's accessibility cache and must not be deleted here. It lasts no
// longer than its widget, so fetch it again when the widget may have been replaced.
QAccessibleInterface* de(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
}

// Goes one level down: called on a list it gives the rows, called on a row it gives that row's
// painted buttons.
QStringList nombresHijos(QAccessibleInterface* i) {
    QStringList r;
    for (int k = 0; k < i->childCount(); ++k)
        r << i->child(k)->text(QAccessible::Name);
    return r;
}

// The first item of a list whose name holds `texto`; null when none.
QAccessibleInterface* itemCon(QAccessibleInterface* lista, const QString& texto) {
    for (int k = 0; k < lista->childCount(); ++k)
        if (lista->child(k)->text(QAccessible::Name).contains(texto)) return lista->child(k);
    return nullptr;
}

} // namespace

class TestSegurosAccesibles : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // The desk works over the environment's store, so it is released first, both in cleanup() and
    // by the order of these members.
    std::unique_ptr<MesaClientes> m_mesa;
    RegistroPtr m_ana;

    // Null when the desk is showing a tab of another class. It reads the desk directly, so m_mesa
    // must exist before the call.
    SeccionClientes* seccion() const { return qobject_cast<SeccionClientes*>(m_mesa->carpeta->pantalla()); }
    ListadoClientes* listado() const { return seccion() ? seccion()->listado() : nullptr; }
    // Replaces any earlier desk, moves to the tab and lets pending work finish, so that the
    // section can be read on return.
    void abrir(const QString& pestana = QStringLiteral("clientes")) {
        m_mesa = std::make_unique<MesaClientes>();
        Nav::yo().ir(pestana);
        m_mesa->asentar();
    }
    // A widget reports focus only while its window is active, hence the activation first. Key
    // tests go through here so that they start from a list that really has the focus.
    void enfocar(QWidget* w) {
        m_mesa->carpeta->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        QVERIFY(w->hasFocus());
    }

private slots:
    void initTestCase() {
        instalarTraducciones();
        cargarFuenteIconos();
    }
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        // The shared data: three clients, of whom the first has two policies and the others none.
        // Tests depend on these totals, on the order of the rows and on the details used as search
        // terms, such as the plate and the policy number.
        m_ana = nuevoCliente("Ana", "Álvarez Díaz",
                             {{"dni", "38195740K"}, {"movil", "671334525"}, {"poblacion", "León"}});
        nuevaPoliza(m_ana->id, {{"ramo", "Hogar"},
                                {"compania", "Mapfre"},
                                {"estado", "Vigente"},
                                {"numero", "H-77"},
                                {"vencimiento", "2024-03-20"},
                                {"renovacion", "Anual"}});
        nuevaPoliza(
            m_ana->id,
            {{"ramo", "Automóvil"}, {"compania", "Mapfre"}, {"estado", "Vigente"}, {"matricula", "1234ABC"}});
        nuevoCliente("Luis", "Zamora", {{"telefono", "987000111"}});
        nuevoCliente("Saúl", "Ñíguez");
    }
    void cleanup() {
        m_mesa.reset();
        m_entorno.reset();
    }

    void clientesPorNombre() {
        abrir();
        QAccessibleInterface* lista = de(listado()->lista());
        QCOMPARE(lista->role(), QAccessible::List);
        QCOMPARE(lista->text(QAccessible::Name), QStringLiteral("Clientes"));
        // Missing details are skipped and leave no empty gap between commas: the last client goes
        // straight from the name to the number of policies, which is read even when it is 0.
        QCOMPARE(nombresHijos(lista),
                 (QStringList{"Álvarez Díaz, Ana, 38195740K, 671334525, León, 2 seguros",
                              "Zamora, Luis, 987000111, 0 seguros", "Ñíguez, Saúl, 0 seguros"}));
        QAccessibleInterface* ana = lista->child(0);
        QCOMPARE(ana->role(), QAccessible::ListItem);
        QVERIFY(ana->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        // The row's painted menu button.
        QCOMPARE(nombresHijos(ana), QStringList{"Modificar o eliminar"});
        // Pressed, the row opens the client's file.
        ana->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The press may be answered on a later turn of the event loop, so this keeps processing
        // events until the file is there or the wait runs out.
        QTRY_VERIFY(seccion()->ficha());
        QCOMPARE(seccion()->ficha()->cliente()->id, m_ana->id);
    }

    void clientesPorLaPoliza() {
        abrir();
        // The plate belongs to a policy, not to the client's own data. The row found this way adds
        // the policy that matched, after a semicolon, and still gives the client's full count of
        // 2.
        listado()->busqueda()->setText(QStringLiteral("1234ABC"));
        QTRY_COMPARE(listado()->lista()->numeroFilas(), 1);
        QCOMPARE(de(listado()->lista())->child(0)->text(QAccessible::Name),
                 QStringLiteral(
                     "Álvarez Díaz, Ana, 38195740K, 671334525, León, 2 seguros; por Automóvil 1234ABC"));
    }

    void teclasDeLaListaDeClientes() {
        abrir();
        ListaClientes* l = listado()->lista();
        enfocar(l);
        // Typing goes to the client.
        QTest::keyClicks(l, QStringLiteral("zam"));
        // Row 1 is "Zamora, Luis": lower-case letters find the capitalised surname, and the
        // current row moves without filtering the list.
        QCOMPARE(l->filaActual(), 1);
        // The Menu key opens the row's menu.
        QStringList vistas;
        alAbrirseMenu(QString(), &vistas);
        QTest::keyClick(l, Qt::Key_Menu);
        QCOMPARE(vistas, (QStringList{"Abrir la ficha", "Modificar los datos", "Eliminar el cliente"}));
        // Delete asks first; "no" keeps the client.
        QStringList preguntas;
        // The answer is prepared before the key is pressed, because the question comes up while
        // the key is being handled.
        responder({QStringLiteral("no")}, &preguntas);
        QTest::keyClick(l, Qt::Key_Delete);
        QCOMPARE(preguntas.size(), 1);
        // The name in the question proves that Delete acts on the row reached by typing, not on
        // the first one.
        QVERIFY2(preguntas[0].contains(QStringLiteral("¿Eliminar a Zamora, Luis?")),
                 qPrintable(preguntas[0]));
        QCOMPARE(Almacen::yo().lista("cliente").size(), 3);
        // Enter opens the file.
        QTest::keyClick(l, Qt::Key_Home);
        QTest::keyClick(l, Qt::Key_Return);
        QTRY_VERIFY(seccion()->ficha());
        QCOMPARE(seccion()->ficha()->cliente()->id, m_ana->id);
    }

    void altYLetraFiltra() {
        abrir();
        enfocar(listado()->busqueda());
        // Sent to the search field on purpose: Alt with a letter has to filter even while the user
        // is in a text box, and must leave that text alone.
        QTest::keyClick(listado()->busqueda(), Qt::Key_Z, Qt::AltModifier);
        m_mesa->asentar();
        QCOMPARE(listado()->letra(), QStringLiteral("Z"));
        QCOMPARE(listado()->lista()->numeroFilas(), 1);
        // Ñ is a letter of its own.
        QTest::keyClick(listado()->busqueda(), Qt::Key_Ntilde, Qt::AltModifier);
        m_mesa->asentar();
        // The second letter replaces the first instead of adding to it, so the one row left is the
        // surname with Ñ.
        QCOMPARE(listado()->letra(), QStringLiteral("Ñ"));
        QCOMPARE(de(listado()->lista())->child(0)->text(QAccessible::Name),
                 QStringLiteral("Ñíguez, Saúl, 0 seguros"));
        // The search field kept what was typed in it (no "z" typed there).
        QVERIFY(listado()->busqueda()->text().isEmpty());
    }

    void indiceDeLetras() {
        abrir();
        Letras* letras = listado()->letras();
        QAccessibleInterface* i = de(letras);
        QCOMPARE(i->role(), QAccessible::List);
        // The 26 letters of the basic alphabet plus Ñ. A to N take positions 0 to 13, so Ñ is 14
        // and Z ends at 26.
        QCOMPARE(i->childCount(), 27);
        QCOMPARE(i->child(14)->text(QAccessible::Name), QStringLiteral("Ñ"));
        QCOMPARE(i->child(26)->text(QAccessible::Name), QStringLiteral("Z"));
        const QRect b = letras->rectLetra(QStringLiteral("B"));
        // Accessible rectangles are in screen coordinates, while rectLetra() answers in those of
        // the widget, so the corner is converted and the size kept.
        QCOMPARE(i->child(1)->rect(), QRect(letras->widget()->mapToGlobal(b.topLeft()), b.size()));
        // Tab from the list reaches it; the arrows move, Enter chooses.
        enfocar(listado()->lista());
        QTest::keyClick(listado()->lista(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), letras);
        QCOMPARE(letras->foco(), 0);
        QTest::keyClick(letras, Qt::Key_Down);
        QTest::keyClick(letras, Qt::Key_Down);
        // Focus and selection are separate states: the arrows move the first, and Enter sets the
        // second. Two steps down from A reach C at 2, and one up returns to B at 1, which Enter
        // then chooses.
        QVERIFY(i->child(2)->state().focused);
        QTest::keyClick(letras, Qt::Key_Up);
        QTest::keyClick(letras, Qt::Key_Return);
        m_mesa->asentar();
        QCOMPARE(listado()->letra(), QStringLiteral("B"));
        // Asked for again after the choice, so that the states are read from the index now on the
        // page.
        letras = listado()->letras();
        QVERIFY(de(letras)->child(1)->state().selected);
        QVERIFY(!de(letras)->child(0)->state().selected);
        // A press from the reader chooses the letter too.
        de(letras)->child(25)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Position 25 is Y, because Ñ moves the letters after N one place on.
        QTRY_COMPARE(listado()->letra(), QStringLiteral("Y"));
    }

    void tiraDePestanas() {
        abrir();
        Pestanas* tira = m_mesa->carpeta->pestanas();
        QAccessibleInterface* i = de(tira);
        QCOMPARE(i->role(), QAccessible::PageTabList);
        const QStringList nombres = nombresHijos(i);
        QVERIFY2(nombres.contains(QStringLiteral("Clientes")) && nombres.contains(QStringLiteral("Agenda")) &&
                     nombres.contains(QStringLiteral("Configuración")),
                 qPrintable(nombres.join(", ")));
        QAccessibleInterface* clientes = itemCon(i, QStringLiteral("Clientes"));
        QCOMPARE(clientes->role(), QAccessible::PageTab);
        QVERIFY(clientes->state().selected);
        // The reader's rectangle must match the painted tab, once its corner is converted to
        // screen coordinates.
        QCOMPARE(clientes->rect(), QRect(tira->mapToGlobal(tira->rectDe("clientes").topLeft()),
                                         tira->rectDe("clientes").size()));
        QAccessibleInterface* agenda = itemCon(i, QStringLiteral("Agenda"));
        QVERIFY(!agenda->state().selected);
        agenda->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(tira->mostrada(), QStringLiteral("agenda"));
        // Showing the other tab must move the selected state with it: gained by one, lost by the
        // other.
        QVERIFY(itemCon(de(tira), QStringLiteral("Agenda"))->state().selected);
        QVERIFY(!itemCon(de(tira), QStringLiteral("Clientes"))->state().selected);
    }

    void tarjetasDeSeguros() {
        // The client is opened before the desk exists, so the desk starts with that file already
        // on show and no click is needed.
        Nav::yo().abrirCliente(m_ana->id);
        m_mesa = std::make_unique<MesaClientes>();
        FichaCliente* ficha = seccion()->ficha();
        QVERIFY(ficha);
        SegurosCliente* s = ficha->seguros();
        QAccessibleInterface* i = de(s);
        // Found by the policy number, which therefore has to be part of the card's spoken name.
        QAccessibleInterface* hogar = itemCon(i, QStringLiteral("H-77"));
        QVERIFY2(hogar, qPrintable(nombresHijos(i).join(" | ")));
        QVERIFY(hogar->text(QAccessible::Name).contains(QStringLiteral("Mapfre")));
        QCOMPARE(nombresHijos(hogar),
                 (QStringList{"Abrir la web de Mapfre", "Modificar el seguro", "Eliminar el seguro"}));
        // The line with the total is an item of the same list, so a reader reaches it after the
        // cards.
        QVERIFY(itemCon(i, QStringLiteral("Total primas en vigor")));
        // Delete on a card asks before deleting the policy.
        enfocar(s);
        // Accessible children and rows share their numbering, which is why a child's index can be
        // used as the current row.
        const int fila = i->indexOfChild(hogar);
        s->fijarActual(fila);
        QStringList preguntas;
        responder({QStringLiteral("no")}, &preguntas);
        QTest::keyClick(s, Qt::Key_Delete);
        QCOMPARE(preguntas.size(), 1);
        // Both policies are still there after the "no".
        QCOMPARE(Almacen::yo().polizasDe(m_ana->id).size(), 2);
    }

    void listaDePolizas() {
        abrir(QStringLiteral("hogar"));
        auto* l = m_mesa->carpeta->findChild<ListaPolizas*>();
        QVERIFY(l);
        // The client has two policies, but this tab lists the "Hogar" one and leaves the car
        // policy out.
        QCOMPARE(de(l)->childCount(), 1);
        const QString nombre = de(l)->child(0)->text(QAccessible::Name);
        // The dot that separates details on screen must not reach the reader; the name uses the
        // row's spoken form.
        QVERIFY2(nombre.startsWith(QStringLiteral("Álvarez Díaz, Ana")) &&
                     nombre.contains(QStringLiteral("Mapfre")) && nombre.contains(QStringLiteral("H-77")) &&
                     !nombre.contains(QStringLiteral(" · ")),
                 qPrintable(nombre));
        QCOMPARE(nombre, l->texto(0).leido());
    }

    void lineasDelResumen() {
        abrir();
        auto* r = qobject_cast<Resumen*>(listado()->resumen());
        QVERIFY(r);
        ListaRenovaciones* l = r->lista();
        QAccessibleInterface* i = de(l);
        // One child per row, including headings and blank lines, so that an index means the same
        // in the list and for the reader.
        QCOMPARE(i->childCount(), l->numeroFilas());
        // Every line that shows something says it (without the indent of a group under its total).
        for (int k = 0; k < l->numeroFilas(); ++k) {
            const LineaRenovaciones& x = l->linea(k);
            // A figure is read as its label, a comma and the value, as in "Clientes, 3".
            if (x.tipo == LineaRenovaciones::Tipo::cifra && !x.valor.isEmpty())
                QCOMPARE(i->child(k)->text(QAccessible::Name),
                         x.texto.trimmed() + QStringLiteral(", ") + x.valor);
            QVERIFY(itemCon(i, QStringLiteral("Clientes, 3")));
            QVERIFY(itemCon(i, QStringLiteral("Seguros en vigor, 2")));
        }
    }

    void documentos() {
        // Used on its own, without the desk: the list reports through its two callbacks and the
        // test notes which document each one received.
        ListaDocumentos l;
        l.resize(500, 200);
        l.fijar({Documento{QStringLiteral("poliza.pdf"), QStringLiteral("/x/poliza.pdf"),
                           QDateTime(QDate(2025, 3, 1), QTime(10, 0)), 2048}});
        QList<QString> menus, quitados;
        l.alMenu = [&menus](const Documento& d) { menus << d.nombre; };
        l.alQuitar = [&quitados](const Documento& d) { quitados << d.nombre; };
        QAccessibleInterface* i = de(&l);
        // The date is read without the time, and 2048 bytes become 2 KB.
        QCOMPARE(i->child(0)->text(QAccessible::Name), QStringLiteral("poliza.pdf, 01/03/2025, 2 KB"));
        QCOMPARE(nombresHijos(i->child(0)), QStringList{"Más"});
        l.show();
        l.setFocus();
        // The keys act on the current row, so one is set before they are sent.
        l.fijarActual(0);
        // Shift+F10 is the usual alternative to the Menu key and must open the same menu.
        QTest::keyClick(&l, Qt::Key_F10, Qt::ShiftModifier);
        QTest::keyClick(&l, Qt::Key_Delete);
        QCOMPARE(menus, QList<QString>{"poliza.pdf"});
        // Delete hands the document to the callback once.
        QCOMPARE(quitados, QList<QString>{"poliza.pdf"});
    }
};

QTEST_MAIN(TestSegurosAccesibles)
#include "test_seguros_accesibles.moc"
