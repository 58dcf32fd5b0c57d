/*
 * Drives the clients section of the desk as a user would: a test fills the store, opens the
 * section with abrir(), acts by mouse, keyboard, Nav or the store, lets the desk settle with
 * asentar(), and then checks the listing, the file, Nav and the saved records. Listing and file
 * take turns, so seccion()->listado() gives null while a client is open, and the helpers look both
 * up again on each call instead of keeping pointers. Menus, forms and questions are answered by
 * handlers that must be armed before the click that opens them. Environment and desk are made anew
 * for each test, so no record, search or letter passes from one to the next.
 */
#include "clientes_prueba.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/vacio.h"
#include "entorno_prueba.h"
#include "marco/nav.h"
#include "seguros/carpetas.h"
#include "seguros/clientes.h"
#include "seguros/pantallas/ficha_cliente.h"
#include "seguros/pantallas/letras.h"
#include "seguros/pantallas/lista_renovaciones.h"
#include "seguros/pantallas/listado_clientes.h"
#include "seguros/pantallas/resumen.h"
#include "seguros/pantallas/seccion_clientes.h"

#include <QDir>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

// Today is Friday 7 March 2025.
namespace {

// The names are picked for the hard cases of sorting and lettering: an accented initial, an Ñ as
// initial, an ñ inside a name, a digit first, and a company with no surname. They are saved out of
// alphabetical order, so a listing that merely kept the order of creation would fail.
void cincoClientes() {
    nuevoCliente("Pedro", "Zamora");
    nuevoCliente("Luis", "Álvarez");
    nuevoCliente("Saúl", "Ñíguez");
    nuevoCliente("Eva", "Núñez");
    nuevoCliente("1A Seguros SL", {}, {{"tipoCliente", "Empresa"}});
}

// Follows the order of the list's own clients, so comparing the result checks filter and sorting
// together. Names come out surname first, "Zamora, Pedro", and a company gives its name alone.
QStringList nombres(const ListaClientes* l) {
    QStringList r;
    for (const RegistroPtr& c : l->clientes())
        r << nombreCliente(*c);
    return r;
}

// The key must belong to a text row, because the cast to FilaTexto is not checked; the QVERIFY
// covers only the control inside it. When that check fails it leaves this helper alone: the test
// is marked as failed but its caller goes on.
void escribir(Formulario* f, const QString& clave, const QString& valor) {
    auto* linea = qobject_cast<QLineEdit*>(static_cast<FilaTexto*>(f->fila(clave))->control());
    QVERIFY(linea);
    linea->setText(valor);
}

// Chooses an entry of the next popup menu with the keyboard, noting all its entries.
void elegirEnMenu(const QString& entrada, QStringList* vistas, int intentos = 200) {
    // The look for the menu is put off to the event loop, so the caller can arm it first and click
    // afterwards. If no popup is up yet it queues itself again, up to 200 more times, and then
    // gives up silently. The pointer is copied into the lambda, so the list behind vistas must
    // outlive the menu.
    QTimer::singleShot(0, [=] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (intentos > 0) elegirEnMenu(entrada, vistas, intentos - 1);
            return;
        }
        // All the texts are noted before any entry is chosen, because the loop below returns at
        // the match and would leave the later entries out of the list.
        for (QAction* a : menu->actions())
            *vistas << a->text();
        for (QAction* a : menu->actions())
            if (a->text() == entrada) {
                // Return acts on the active entry of a menu, so the entry has to be made active
                // before the key is sent.
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        // With no entry of that text the menu is closed, so that it does not stay open holding up
        // the test; the texts already in vistas then show what was offered.
        menu->close();
    });
}

} // namespace

class TestSeccionClientes : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Null until abrir() makes it, so the helpers below that go through it may be used only after
    // that call. Tests that need a search or an open client from the start set them in Nav before
    // abrir().
    std::unique_ptr<MesaClientes> m_mesa;

    // Gives null when the screen now on the desk is of another kind, which is how abrir() knows
    // that the change of tab took place.
    SeccionClientes* seccion() const { return qobject_cast<SeccionClientes*>(m_mesa->carpeta->pantalla()); }
    ListadoClientes* listado() const { return seccion() ? seccion()->listado() : nullptr; }
    // The default size is wide enough for two pages; tests of the single page pass 700 or resize
    // later. The desk must settle after the change of tab, before the section is looked up.
    void abrir(int ancho = 1300, int alto = 820) {
        m_mesa = std::make_unique<MesaClientes>(ancho, alto);
        Nav::yo().ir(QStringLiteral("clientes"));
        m_mesa->asentar();
        QVERIFY(seccion());
    }
    // Letters are areas of one widget, so the click goes to the centre of the letter's rectangle.
    // Clicking the letter already lit puts it out, which makes two calls with the same letter
    // cancel each other.
    void clicLetra(const QString& letra) {
        Letras* l = listado()->letras();
        QTest::mouseClick(l->widget(), Qt::LeftButton, {}, l->rectLetra(letra).center());
        m_mesa->asentar();
    }
    // The point is counted from the row's top left corner, the same origin that rectMenu() and
    // rectCoche() use, so their centres can be passed as they are. It does not settle the desk:
    // callers do that once the click has had its effect.
    void clicFila(int i, const QPoint& enFila) {
        ListaClientes* l = listado()->lista();
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->rectFila(i).topLeft() + enFila);
    }

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    // The desk goes first because its screens work on the store and clock that the environment
    // provides. Qt Test calls this after a failed test too, and resetting a desk that was never
    // made does nothing.
    void cleanup() {
        m_mesa.reset();
        m_entorno.reset();
    }

    void listaEnOrdenConResumen() {
        cincoClientes();
        abrir();
        QVERIFY(listado());
        QVERIFY(listado()->ancho());
        // Á sorts with A and the ñ inside Núñez does not move it from N, while Ñ as initial comes
        // after Z here. The digit puts the company first, sorted by its only name.
        QCOMPARE(nombres(listado()->lista()), (QStringList{"1A Seguros SL", "Álvarez, Luis", "Núñez, Eva",
                                                           "Zamora, Pedro", "Ñíguez, Saúl"}));
        QCOMPARE(listado()->pagina()->titulo(), QStringLiteral("Clientes (5)"));
        QVERIFY(listado()->resumen() && listado()->resumen()->isVisible());
        QVERIFY(listado()->resumen()->width() > 300);
        // Rows are painted, not made: the list holds no widget per client.
        QVERIFY(listado()->lista()->viewport()->findChildren<QWidget*>().isEmpty());
        QCOMPARE(listado()->lista()->numeroFilas(), 5);
    }

    // The summary beside the list keeps its lines while only the search changes, and follows the
    // store and the day.
    void resumenAlDia() {
        cincoClientes();
        const RegistroPtr c = Almacen::yo().lista("cliente").first();
        // The due date lies a year back but the policy renews yearly, so the renewal that counts
        // is 20 March 2025, 13 days after today and within the 30 of the summary.
        nuevaPoliza(c->id, {{"ramo", "Hogar"},
                            {"estado", "Vigente"},
                            {"vencimiento", "2024-03-20"},
                            {"renovacion", "Anual"}});
        abrir();
        auto* r = qobject_cast<Resumen*>(listado()->resumen());
        QVERIFY(r);
        // Looks a figure up by its label, so the test does not depend on the line's position. A
        // missing label gives "?", which makes the comparison fail with a readable value.
        const auto cifra = [r](const QString& texto) {
            for (int i = 0; i < r->lista()->numeroFilas(); ++i)
                if (const LineaRenovaciones& l = r->lista()->linea(i);
                    l.tipo == LineaRenovaciones::Tipo::cifra && l.texto == texto)
                    return l.valor;
            return QStringLiteral("?");
        };
        const auto titulo = [r] {
            for (int i = 0; i < r->lista()->numeroFilas(); ++i)
                if (const LineaRenovaciones& l = r->lista()->linea(i);
                    l.tipo == LineaRenovaciones::Tipo::titulo)
                    return l.texto;
            return QStringLiteral("?");
        };
        QCOMPARE(cifra("Clientes"), QStringLiteral("5"));
        QCOMPARE(titulo(), QStringLiteral("RENOVACIONES DE LOS PRÓXIMOS 30 DÍAS (1)"));
        listado()->busqueda()->setText(QStringLiteral("zam"));
        m_mesa->asentar();
        QCOMPARE(listado()->lista()->clientes().size(), 1);
        // The same object must still be there: a search that rebuilt the summary would also leave
        // the lambdas above with a dangling pointer.
        QCOMPARE(listado()->resumen(), r);
        QCOMPARE(cifra("Clientes"), QStringLiteral("5"));
        // "Zamorano" matches the search "zam" as well, so the one new client shows in both places:
        // the filtered list goes from 1 to 2 and the summary, which ignores the search, from 5 to
        // 6.
        nuevoCliente("Rosa", "Zamorano");
        m_mesa->asentar();
        QCOMPARE(listado()->lista()->clientes().size(), 2);
        QCOMPARE(cifra("Clientes"), QStringLiteral("6"));
        // Two weeks later the renewal of the 20th is past and the next one is a year away.
        m_entorno->reloj().avanzar(14LL * 24 * 3600 * 1000);
        // Today is now 21 March, one day past the renewal. Only the clock has moved and the store
        // has not changed, so the test asks for the refresh itself.
        listado()->refrescar();
        QCOMPARE(titulo(), QStringLiteral("RENOVACIONES DE LOS PRÓXIMOS 30 DÍAS (0)"));
    }

    // At 700 wide there is one page: the summary is not just hidden but absent, and the page takes
    // over its room, more than 600 of the 700. The clients listed are the same five.
    void estrechoSinResumen() {
        cincoClientes();
        abrir(700, 700);
        QVERIFY(!listado()->ancho());
        QVERIFY(!listado()->resumen());
        QVERIFY(listado()->pagina()->width() > 600);
        QCOMPARE(listado()->lista()->clientes().size(), 5);
    }

    // Each row gives the letters clicked in order, the names left in the list and the letter lit
    // at the end. N and Ñ must stay apart, the same letter twice must bring back all five, and a
    // second letter must replace the first, not add to it.
    void indiceDeLetras_data() {
        QTest::addColumn<QStringList>("toques");
        QTest::addColumn<QStringList>("listados");
        QTest::addColumn<QString>("encendida");
        QTest::newRow("Ñ") << QStringList{"Ñ"} << QStringList{"Ñíguez, Saúl"} << "Ñ";
        QTest::newRow("Ñ dos veces") << QStringList{"Ñ", "Ñ"}
                                     << QStringList{"1A Seguros SL", "Álvarez, Luis", "Núñez, Eva",
                                                    "Zamora, Pedro", "Ñíguez, Saúl"}
                                     << "";
        QTest::newRow("N") << QStringList{"N"} << QStringList{"Núñez, Eva"} << "N";
        QTest::newRow("Ñ y luego A") << QStringList{"Ñ", "A"} << QStringList{"Álvarez, Luis"} << "A";
    }
    void indiceDeLetras() {
        QFETCH(QStringList, toques);
        QFETCH(QStringList, listados);
        QFETCH(QString, encendida);
        cincoClientes();
        abrir();
        for (const QString& l : toques)
            clicLetra(l);
        QCOMPARE(nombres(listado()->lista()), listados);
        QCOMPARE(listado()->letras()->seleccion(), encendida);
        // The title counts the clients shown, not those stored: "Clientes (1)" under Ñ and
        // "Clientes (5)" once the letter is out.
        QCOMPARE(listado()->pagina()->titulo(), QStringLiteral("Clientes (%1)").arg(listados.size()));
    }

    // None of the five files under B. The notice takes the place of the list, so one is visible
    // and the other is not, and the title counts 0 even though the store is not empty.
    void letraSinClientes() {
        cincoClientes();
        abrir();
        clicLetra(QStringLiteral("B"));
        QVERIFY(listado()->vacio()->isVisible());
        QVERIFY(!listado()->lista()->isVisible());
        QCOMPARE(
            listado()->vacio()->mensaje(),
            QStringLiteral("Todavía no hay clientes. Pulsa el botón de arriba para dar de alta el primero."));
        QCOMPARE(listado()->pagina()->titulo(), QStringLiteral("Clientes (0)"));
    }

    // A search looks through all clients and sets the letter aside without putting it out: with A
    // lit, "zamora" still finds a client under Z. The letter must stay stored meanwhile, since
    // clearing the field brings its filter back.
    void buscarConLetraEncendida() {
        cincoClientes();
        abrir();
        clicLetra(QStringLiteral("A"));
        QTest::keyClicks(listado()->busqueda(), QStringLiteral("zamora"));
        m_mesa->asentar();
        QCOMPARE(Nav::yo().busqueda(), QStringLiteral("zamora"));
        QCOMPARE(nombres(listado()->lista()), QStringList{"Zamora, Pedro"});
        QCOMPARE(listado()->letras()->seleccion(), QStringLiteral("A"));
        QCOMPARE(listado()->pagina()->titulo(), QStringLiteral("Clientes (1)"));
        // Cleared: the letter filters again.
        listado()->busqueda()->clear();
        m_mesa->asentar();
        QCOMPARE(Nav::yo().busqueda(), QString());
        QCOMPARE(nombres(listado()->lista()), QStringList{"Álvarez, Luis"});
    }

    void elCampoReflejaLaBusqueda() {
        cincoClientes();
        Nav::yo().buscar(QStringLiteral("eva"));
        abrir();
        QLineEdit* campo = listado()->busqueda();
        QCOMPARE(campo->text(), QStringLiteral("eva"));
        // Shown with a search already set: the field has the focus.
        QVERIFY(campo->hasFocus());
        // A search from the top bar appears here.
        Nav::yo().buscar(QStringLiteral("pedro"));
        m_mesa->asentar();
        QCOMPARE(campo->text(), QStringLiteral("pedro"));
        QCOMPARE(nombres(listado()->lista()), QStringList{"Zamora, Pedro"});
        // Blanks go trimmed to the search; the one typed between two words survives in the field.
        campo->setText(QString());
        // Nav gets "eva nu" without the leading blank, but the field must not be rewritten with
        // that trimmed text, or blanks would vanish under the user's fingers. The match takes the
        // words in either order and ignores accents, so "nu" finds Núñez.
        QTest::keyClicks(campo, QStringLiteral(" eva nu"));
        m_mesa->asentar();
        QCOMPARE(Nav::yo().busqueda(), QStringLiteral("eva nu"));
        QCOMPARE(campo->text(), QStringLiteral(" eva nu"));
        QCOMPARE(nombres(listado()->lista()), QStringList{"Núñez, Eva"});
        // Two blanks at the end trim to the same "eva nu", so the search in Nav stays as it was.
        QTest::keyClicks(campo, QStringLiteral("  "));
        m_mesa->asentar();
        QCOMPARE(Nav::yo().busqueda(), QStringLiteral("eva nu"));
    }

    // Found by keyboard alone: Enter in the field opens the first client found; Down goes into
    // the list on it, where Enter opens it too.
    void delCampoALaFicha_data() {
        QTest::addColumn<bool>("bajando");
        QTest::newRow("Intro en el campo") << false;
        QTest::newRow("flecha abajo e Intro") << true;
    }
    void delCampoALaFicha() {
        QFETCH(bool, bajando);
        cincoClientes();
        abrir();
        QTest::keyClicks(listado()->busqueda(), QStringLiteral("zamora"));
        m_mesa->asentar();
        // value(0) gives a null pointer for an empty list, where an index would abort the program,
        // so a search that finds nothing is reported by the QVERIFY below.
        const RegistroPtr zamora = listado()->lista()->clientes().value(0);
        QVERIFY(zamora);
        if (bajando) {
            QTest::keyClick(listado()->busqueda(), Qt::Key_Down);
            QVERIFY(listado()->lista()->hasFocus());
            QCOMPARE(listado()->lista()->filaActual(), 0);
            // Down only moves the focus to the first row; nothing may open before Enter is pressed
            // there.
            QVERIFY(!Nav::yo().clienteAbierto());
            QTest::keyClick(listado()->lista(), Qt::Key_Return);
        } else {
            QTest::keyClick(listado()->busqueda(), Qt::Key_Return);
        }
        m_mesa->asentar();
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>(zamora->id));
    }

    void sinResultados() {
        cincoClientes();
        abrir();
        QTest::keyClicks(listado()->busqueda(), QStringLiteral("xyzzy"));
        m_mesa->asentar();
        QVERIFY(listado()->vacio()->isVisible());
        // The notice quotes the text searched for, so an unsuccessful search reads differently
        // from a store with no clients.
        QCOMPARE(listado()->vacio()->mensaje(), QStringLiteral("No hay ningún cliente con «xyzzy»."));
    }

    void matriculaConFlechaYCoche() {
        const RegistroPtr c = nuevoCliente("Ana", "Gil", {{"movil", "600111222"}, {"poblacion", "Toledo"}});
        // Of the three policies, the one in force and the one in progress count as active and the
        // cancelled one does not, hence activas is 2. Both active ones are motor policies, so both
        // plates belong in the car's tooltip.
        nuevaPoliza(c->id, {{"ramo", "Automóvil"}, {"matricula", "1234ABC"}, {"estado", "Vigente"}});
        nuevaPoliza(c->id, {{"ramo", "Moto"}, {"matricula", "5678XYZ"}, {"estado", "En trámite"}});
        nuevaPoliza(c->id, {{"ramo", "Hogar"}, {"estado", "Anulada"}});
        nuevoCliente("Luis", "Gil");
        abrir();
        QTest::keyClicks(listado()->busqueda(), QStringLiteral("1234ABC"));
        m_mesa->asentar();
        ListaClientes* l = listado()->lista();
        QCOMPARE(nombres(l), QStringList{"Gil, Ana"});
        const FilaCliente& f = l->fila(0);
        // The row says why it was found: the search matched a policy's plate, not the client's
        // name, so that policy's branch and plate are shown. The motorbike, which did not match,
        // is left out.
        QCOMPARE(f.via, QStringLiteral("   ⟶ Automóvil 1234ABC"));
        QCOMPARE(f.contacto, QStringLiteral("600111222  ·  Toledo"));
        QCOMPARE(f.activas, 2);
        // The car's tooltip lists the plates of the active motor policies.
        const QRect fila = l->rectFila(0);
        const QPoint enCoche = fila.topLeft() + ListaClientes::rectCoche(fila.width()).center();
        // The help event is sent straight to the viewport, so the test need not wait for the
        // pointer to rest. The rectangle is relative to the row, hence the row's top left is
        // added, and the event takes the point in screen coordinates too.
        QHelpEvent ayuda(QEvent::ToolTip, enCoche, l->viewport()->mapToGlobal(enCoche));
        QApplication::sendEvent(l->viewport(), &ayuda);
        QCOMPARE(QToolTip::text(), QStringLiteral("1234ABC, 5678XYZ"));
        const QPoint enMenu = fila.topLeft() + ListaClientes::rectMenu(fila.width()).center();
        QHelpEvent ayudaMenu(QEvent::ToolTip, enMenu, l->viewport()->mapToGlobal(enMenu));
        QApplication::sendEvent(l->viewport(), &ayudaMenu);
        QCOMPARE(QToolTip::text(), QStringLiteral("Modificar o eliminar"));
    }

    void clicEnFilaAbreLaFicha() {
        cincoClientes();
        abrir();
        // Kept before the click, because listado() is null once the file is open. Index 3 is
        // Zamora: the order is 1A Seguros, Álvarez, Núñez, Zamora, Ñíguez.
        const RegistroPtr zamora = listado()->lista()->clientes()[3];
        clicFila(3, QPoint(150, 20));
        m_mesa->asentar();
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>(zamora->id));
        QVERIFY(seccion()->ficha());
        QCOMPARE(seccion()->ficha()->id(), zamora->id);
        QVERIFY(!seccion()->listado());
        // Back to the list: without the letter of before.
        seccion()->ficha()->accion(QStringLiteral("Volver al listado"))->click();
        m_mesa->asentar();
        QVERIFY(listado());
    }

    // The list waits hidden behind an open file: back, it is the same one, scrolled where it was,
    // and shows what changed meanwhile.
    void volverDeLaFichaMuestraElMismoListado() {
        // Sixty clients are enough to make the list scroll, as checked below. Numbers are padded
        // to two digits, "Cliente07", so that sorting by text gives the order of creation, and
        // "Zoe", added later, falls at the end.
        for (int k = 0; k < 60; ++k)
            nuevoCliente(QStringLiteral("Cliente%1").arg(k, 2, 10, QLatin1Char('0')), QStringLiteral("Gil"));
        abrir();
        // A QPointer turns null when its object is deleted, so it can tell a listing that waits
        // hidden from one that was destroyed and made again.
        const QPointer<ListadoClientes> antes = listado();
        QScrollBar* barra = antes->lista()->verticalScrollBar();
        QVERIFY(barra->maximum() > 0);
        barra->setValue(barra->maximum() / 2);
        const int desplazado = barra->value();
        const RegistroPtr c = antes->lista()->clientes()[30];
        Nav::yo().abrirCliente(c->id);
        m_mesa->asentar();
        QVERIFY(seccion()->ficha());
        QVERIFY(!listado());
        QVERIFY(antes);
        QVERIFY(!antes->isVisible());
        nuevoCliente(QStringLiteral("Zoe"), QStringLiteral("Gil"));
        m_mesa->asentar();
        seccion()->ficha()->accion(QStringLiteral("Volver al listado"))->click();
        m_mesa->asentar();
        QVERIFY(antes);
        QCOMPARE(listado(), antes.data());
        QVERIFY(antes->isVisible());
        QVERIFY(!seccion()->ficha());
        // The new client sorts after all the others, so the rows above have not moved and the same
        // scroll value shows the same clients. The bar may be read because the listing was just
        // found to be the same object.
        QCOMPARE(barra->value(), desplazado);
        QCOMPARE(antes->pagina()->titulo(), QStringLiteral("Clientes (61)"));
        QCOMPARE(nombres(antes->lista()).last(), QStringLiteral("Gil, Zoe"));

        // A letter chosen before the file is gone when the list comes back.
        clicLetra(QStringLiteral("G"));
        // All the surnames are Gil, so G filters nobody out; what matters is that the letter is
        // set. On the way back both the filter and the lit letter must be empty.
        QCOMPARE(listado()->letra(), QStringLiteral("G"));
        Nav::yo().abrirCliente(c->id);
        m_mesa->asentar();
        Nav::yo().cerrarCliente();
        m_mesa->asentar();
        QCOMPARE(listado(), antes.data());
        QCOMPARE(listado()->letra(), QString());
        QCOMPARE(listado()->letras()->seleccion(), QString());

        // Made again for another width while the file is open.
        Nav::yo().abrirCliente(c->id);
        m_mesa->asentar();
        // The listing is hidden when the width changes, so the one that comes back must suit a
        // single page. The count at the end proves that the wide one was not left behind under the
        // desk.
        m_mesa->carpeta->resize(700, 700);
        m_mesa->asentar();
        Nav::yo().cerrarCliente();
        m_mesa->asentar();
        QVERIFY(listado());
        QVERIFY(!listado()->ancho());
        QCOMPARE(m_mesa->carpeta->findChildren<ListadoClientes*>().size(), 1);
    }

    // Whatever the width and the way there, only one of list and file is on the desk.
    void unaSolaCosaALaVez_data() {
        QTest::addColumn<int>("ancho");
        QTest::newRow("dos páginas") << 1300;
        QTest::newRow("una página") << 560;
    }
    void unaSolaCosaALaVez() {
        QFETCH(int, ancho);
        cincoClientes();
        const RegistroPtr c = Almacen::yo().lista(QStringLiteral("cliente")).first();
        abrir(1300, 820);
        // Adds up isVisible() as 0 or 1 over all the listings and files below the desk folder, not
        // only those the section knows, so a forgotten one still on show would raise the count to
        // 2.
        const auto visibles = [this] {
            int n = 0;
            for (QWidget* w : m_mesa->carpeta->findChildren<ListadoClientes*>())
                n += w->isVisible();
            for (QWidget* w : m_mesa->carpeta->findChildren<FichaCliente*>())
                n += w->isVisible();
            return n;
        };
        Nav::yo().abrirCliente(c->id);
        m_mesa->asentar();
        // Closing, resizing and searching follow one another with no settling in between, so the
        // section has to deal with all three changes pending at once.
        Nav::yo().cerrarCliente();
        m_mesa->carpeta->resize(ancho, 700);
        Nav::yo().buscar(QString());
        m_mesa->asentar();
        QCOMPARE(visibles(), 1);
        Nav::yo().buscar(QStringLiteral("eva"));
        m_mesa->asentar();
        Nav::yo().abrirCliente(c->id);
        m_mesa->asentar();
        QCOMPARE(visibles(), 1);
        QVERIFY(seccion()->ficha() && seccion()->ficha()->isVisible());
    }

    void menuDeLaFila() {
        cincoClientes();
        abrir();
        const RegistroPtr nunez = listado()->lista()->clientes()[2];
        QStringList vistas;
        // Armed before the click, since the menu opens as a result of it. Afterwards vistas holds
        // the entries in menu order, which pins the menu's whole content.
        elegirEnMenu(QStringLiteral("Abrir la ficha"), &vistas);
        const QRect fila = listado()->lista()->rectFila(2);
        clicFila(2, ListaClientes::rectMenu(fila.width()).center());
        m_mesa->asentar();
        QCOMPARE(vistas, (QStringList{"Abrir la ficha", "Modificar los datos", "Eliminar el cliente"}));
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>(nunez->id));
    }

    void nuevoClienteAbreSuFicha() {
        abrir();
        QCOMPARE(
            listado()->vacio()->mensaje(),
            QStringLiteral("Todavía no hay clientes. Pulsa el botón de arriba para dar de alta el primero."));
        QString titulo;
        QStringList campos;
        // Starts as true so that a form that never opened cannot pass the later check that there
        // is no delete button.
        bool conBorrar = true;
        // The handler captures locals by reference, which holds because the form opens and is
        // accepted while the test is still inside click() or asentar().
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            conBorrar = f->findChild<QPushButton*>(QStringLiteral("borrar")) != nullptr;
            for (const Campo& c : f->campos())
                campos << c.clave;
            escribir(f, QStringLiteral("nombre"), QStringLiteral("Ana"));
            escribir(f, QStringLiteral("apellidos"), QStringLiteral("Gil"));
            escribir(f, QStringLiteral("dni"), QStringLiteral("12 345 678 z"));
            f->aceptar();
        });
        listado()->botonNuevo()->click();
        m_mesa->asentar();
        QCOMPARE(titulo, QStringLiteral("Nuevo cliente"));
        QVERIFY(!conBorrar);
        QCOMPARE(campos, (QStringList{"tipoCliente", "nombre", "apellidos", "dni", "fechaNacimiento",
                                      "fechaCarnet", "telefono", "movil", "email", "direccion", "cp",
                                      "poblacion", "provincia", "iban", "profesion", "notas"}));
        const QList<RegistroPtr> clientes = Almacen::yo().lista(QStringLiteral("cliente"));
        QCOMPARE(clientes.size(), 1);
        const RegistroPtr c = clientes[0];
        // Blanks are dropped and the letter is raised: "12 345 678 z" is stored as "12345678Z".
        // The client type was not touched, so its default is saved, and the date of creation is
        // the test clock's today.
        QCOMPARE(c->s("dni"), QStringLiteral("12345678Z"));
        QCOMPARE(c->s("tipoCliente"), QStringLiteral("Particular"));
        QCOMPARE(c->s("alta"), QStringLiteral("2025-03-07"));
        // Its folder is made and named in the record.
        QCOMPARE(c->s("carpeta"), QStringLiteral("GIL, ANA - 12345678Z"));
        QVERIFY(QDir(rutaCarpeta(*c)).exists());
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>(c->id));
        QVERIFY(seccion()->ficha());
    }

    void nuevoSinNombreNoSeGuarda() {
        abrir();
        QString error;
        alAbrirse<Formulario>([&](Formulario* f) {
            f->aceptar();
            // The refused form stays open, so its message can be read before reject() closes it.
            // Without the reject the form would wait for an answer that nobody gives.
            error = f->error();
            f->reject();
        });
        listado()->botonNuevo()->click();
        m_mesa->asentar();
        QCOMPARE(error, QStringLiteral("Falta: Nombre (o razón social si es empresa)"));
        QVERIFY(Almacen::yo().lista(QStringLiteral("cliente")).isEmpty());
        QVERIFY(listado());
        QVERIFY(!Nav::yo().clienteAbierto());
    }

    void modificarConservaLoQueNoSeVe() {
        const RegistroPtr c = nuevoCliente("Ana", "Gil", {{"alta", "2020-01-01"}, {"carpeta", "ANA"}});
        abrir();
        QStringList vistas;
        // Two handlers are armed in the order in which they are needed: the menu's entry opens the
        // form, and both happen after the single click below.
        elegirEnMenu(QStringLiteral("Modificar los datos"), &vistas);
        QString titulo;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            escribir(f, QStringLiteral("poblacion"), QStringLiteral("Toledo"));
            f->aceptar();
        });
        clicFila(0, ListaClientes::rectMenu(listado()->lista()->rectFila(0).width()).center());
        m_mesa->asentar();
        QCOMPARE(titulo, QStringLiteral("Datos del cliente"));
        // The date of creation and the folder are not among the form's fields, so saving must
        // carry them over from the old record. The folder in particular keeps its name "ANA" and
        // is not renamed after the client.
        const RegistroPtr g = Almacen::yo().porId(c->id);
        QCOMPARE(g->s("poblacion"), QStringLiteral("Toledo"));
        QCOMPARE(g->s("alta"), QStringLiteral("2020-01-01"));
        QCOMPARE(g->s("carpeta"), QStringLiteral("ANA"));
        QCOMPARE(g->s("dni"), QString());
        // Editing opens nothing.
        QVERIFY(!Nav::yo().clienteAbierto());
    }

    // The number of answers is also the number of questions expected: one for a client without
    // policies, two when there are policies to lose. A "no" to the second must leave client and
    // policies untouched.
    void borrarDesdeElFormulario_data() {
        QTest::addColumn<int>("polizas");
        QTest::addColumn<QStringList>("respuestas");
        QTest::addColumn<bool>("borrado");
        QTest::newRow("sin seguros: una pregunta") << 0 << QStringList{"si"} << true;
        QTest::newRow("con dos: dos preguntas") << 2 << QStringList{"si", "si"} << true;
        QTest::newRow("con dos: no a la segunda") << 2 << QStringList{"si", "no"} << false;
    }
    void borrarDesdeElFormulario() {
        QFETCH(int, polizas);
        QFETCH(QStringList, respuestas);
        QFETCH(bool, borrado);
        const RegistroPtr c = nuevoCliente("Ana", "Gil");
        QList<RegistroPtr> ps;
        for (int i = 0; i < polizas; ++i)
            ps << nuevaPoliza(c->id, {{"ramo", "Hogar"}});
        const RegistroPtr cita = Almacen::yo().guardar(QStringLiteral("cita"),
                                                       {{"clienteId", aJ(c->id)}, {"fecha", "2025-03-10"}});
        Nav::yo().abrirCliente(c->id);
        abrir();
        QVERIFY(seccion()->ficha());
        QVERIFY(!asegurarCarpeta(*Almacen::yo().porId(c->id)).isEmpty());
        // The path is worked out before anything is deleted, so that the folder can be looked for
        // afterwards.
        const QString carpeta = rutaCarpeta(*Almacen::yo().porId(c->id));
        QStringList vistas;
        alAbrirse<Formulario>([&](Formulario* f) {
            // The answers are armed inside the form's handler, right before pedirBorrar() asks the
            // first question.
            responder(respuestas, &vistas);
            f->pedirBorrar();
        });
        seccion()->ficha()->accion(QStringLiteral("Modificar los datos"))->click();
        m_mesa->asentar();
        QCOMPARE(vistas.size(), respuestas.size());
        QVERIFY(vistas[0].contains(QStringLiteral("¿Borrar esta entrada?")));
        if (vistas.size() > 1)
            QVERIFY(
                vistas[1].contains(QStringLiteral("¿Eliminar a Gil, Ana?\nTiene 2 seguros, que también se "
                                                  "eliminarán.\nLa carpeta de documentos NO se borra.")));
        // A deleted record can still be fetched by its id and carries the borrado mark, so
        // deletion is checked by the flag, not by absence. The policies must share the client's
        // fate.
        QCOMPARE(Almacen::yo().porId(c->id)->borrado, borrado);
        for (const RegistroPtr& p : ps)
            QCOMPARE(Almacen::yo().porId(p->id)->borrado, borrado);
        // The folder and the appointments stay.
        QVERIFY(QDir(carpeta).exists());
        QCOMPARE(Almacen::yo().porId(cita->id)->s("clienteId"), c->id);
        QCOMPARE(bool(seccion()->listado()), borrado);
        QCOMPARE(bool(Nav::yo().clienteAbierto()), !borrado);
    }

    void borrarElClienteAbierto_data() {
        QTest::addColumn<QString>("respuesta");
        QTest::newRow("sí") << "si";
        QTest::newRow("no") << "no";
    }
    // From the file itself there is a single question, even though the client has a policy; the
    // form's general question does not come first. With "no" the file stays open and nothing is
    // marked.
    void borrarElClienteAbierto() {
        QFETCH(QString, respuesta);
        const RegistroPtr c = nuevoCliente("Ana", "Gil");
        const RegistroPtr p = nuevaPoliza(c->id, {{"ramo", "Hogar"}});
        Nav::yo().abrirCliente(c->id);
        abrir();
        QStringList vistas;
        responder({respuesta}, &vistas);
        seccion()->ficha()->accion(QStringLiteral("Eliminar el cliente"))->click();
        m_mesa->asentar();
        QCOMPARE(vistas.size(), 1);
        QVERIFY(vistas[0].contains(QStringLiteral("¿Eliminar a Gil, Ana?\nTiene 1 seguros")));
        const bool si = respuesta == QLatin1String("si");
        QCOMPARE(Almacen::yo().porId(c->id)->borrado, si);
        QCOMPARE(Almacen::yo().porId(p->id)->borrado, si);
        QCOMPARE(bool(seccion()->listado()), si);
        QCOMPARE(bool(seccion()->ficha()), !si);
    }

    void clienteBorradoDesdeOtroEquipo() {
        const RegistroPtr c = nuevoCliente("Ana", "Gil");
        Nav::yo().abrirCliente(c->id);
        abrir();
        QVERIFY(seccion()->ficha());
        // Deleted straight in the store, with no action on the screen: the section has to notice
        // by itself that its open client is gone and go back to the listing.
        Almacen::yo().borrar(c->id);
        m_mesa->asentar();
        QVERIFY(seccion()->listado());
        QCOMPARE(listado()->pagina()->titulo(), QStringLiteral("Clientes (0)"));
    }

    void cruzarElAnchoConservaLaLetra() {
        cincoClientes();
        abrir();
        clicLetra(QStringLiteral("N"));
        // Crossing to one page keeps the letter, unlike opening a file, which drops it. The
        // listing is looked up again after the resize because it may be another object.
        m_mesa->carpeta->resize(700, 700);
        m_mesa->asentar();
        QVERIFY(listado());
        QVERIFY(!listado()->ancho());
        QCOMPARE(listado()->letra(), QStringLiteral("N"));
        QCOMPARE(nombres(listado()->lista()), QStringList{"Núñez, Eva"});
    }
};

QTEST_MAIN(TestSeccionClientes)
#include "test_seccion_clientes.moc"
