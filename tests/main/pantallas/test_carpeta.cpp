/*
 * Shows a desk in a test environment and checks what its user would see: layout by width, the tab
 * strip, the search field, the sync indicator, the shortcuts and the answer to changes in the
 * store. A spy screen stands in for the "agenda" and "clientes" tabs and records how it was built
 * and refreshed. A case typically acts through Nav, Almacen or mouse and key events, calls
 * asentar() and then reads the desk. Nav, Almacen and the registered screens are shared by all
 * cases, so init() and cleanup() must set them up and undo them in order. Delays of the store and
 * the desk run on the environment's clock, moved by avanzar(); network answers and animations take
 * real time.
 */
#include "comun/estilo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/modal.h"
#include "comun/pantallas/pagina.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "escritorio/escritorio.h"
#include "main/pantallas/barra.h"
#include "main/pantallas/carpeta.h"
#include "main/pantallas/pestanas.h"
#include "marco/catalogo_pestanas.h"
#include "marco/nav.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "mesa_prueba.h"
#include "secciones/direcciones.h"
#include "seguros/clientes.h"
#include "seguros/indice_busqueda.h"
#include "seguros/indice_polizas.h"
#include "seguros/listado_clientes.h"
#include "seguros/pantallas/dialogo_renovaciones.h"
#include "servidor_falso.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// A tab screen that remembers how it was made and how often it was asked to refresh.
class PantallaEspia : public PantallaPestana {
public:
    // Counts screens built, not screens alive: destroying one takes nothing off, so a rebuild
    // shows as a higher total. init() puts the count back to zero.
    explicit PantallaEspia(bool ancho) : ancho(ancho) { ++creadas; }
    // Only counts, and building a screen does not count as a refresh. This lets a case tell a
    // screen refreshed in place from one built anew.
    void refrescar() override { ++refrescos; }
    // Fixed when the screen is built, so showing the other layout takes a new screen.
    const bool ancho;
    int refrescos = 0;
    // One total for both spied tabs: agenda, then clientes, then agenda again gives 3.
    static inline int creadas = 0;
};

// Whole in view and answering a click: the settings tab where it is pinned, any other one in the
// part of the strip that scrolls.
bool aLaVista(const Pestanas* tira, const QString& id) {
    // A tab that is not in the strip has an empty rectangle, which counts as out of view.
    const QRect r = tira->rectDe(id);
    const bool fija = id == QLatin1String("configuracion") && tira->configuracionFija();
    // The whole rectangle must lie inside its zone, so a half-scrolled tab fails. Asking the strip
    // what is at the centre also proves that a click there would reach this tab and nothing else.
    return !r.isEmpty() && (fija ? tira->zonaPestanas() : tira->zonaDesplazable()).contains(r) &&
           tira->pestanaEn(r.center()) == id;
}

// Sorts the ids by where their tabs stand on screen, leaving out those with no rectangle. Two tabs
// with the same left edge would share a key and one would be lost, so a caller that checks the
// size notices tabs placed on top of each other.
QStringList idsEnOrden(const Pestanas* tira, const QStringList& ids) {
    QMap<int, QString> porX;
    for (const QString& id : ids)
        if (!tira->rectDe(id).isEmpty()) porX.insert(tira->rectDe(id).x(), id);
    // QMap keeps its keys in ascending order, so the values come out from left to right.
    return porX.values();
}

} // namespace

class TestCarpeta : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Held by the class and not by each case, so that cleanup() can destroy the desk before the
    // environment, also after a check that failed halfway through a case.
    std::unique_ptr<Carpeta> m_carpeta;
    // The factory "agenda" had before init() put the spy there; cleanup() registers it again.
    FabricaPantalla m_agendaPrevia;

    // Gives a desk already shown. The reference is good until the next mesa() or cleanup(), which
    // destroy the desk. The default width, 1200, is past the 980 limit and so gives two pages. The
    // window is not made active here: cases about shortcuts do that themselves.
    Carpeta& mesa(int ancho = 1200, int alto = 800) {
        m_carpeta = std::make_unique<Carpeta>();
        m_carpeta->resize(ancho, alto);
        m_carpeta->show();
        // qFail() records the failure but does not leave the function, so the caller still gets a
        // desk. QVERIFY would not compile here, as it returns without a value.
        if (!QTest::qWaitForWindowExposed(m_carpeta.get()))
            QTest::qFail("la mesa no se ha mostrado", __FILE__, __LINE__);
        return *m_carpeta;
    }
    // Hands out the queued events, among them the refresh the desk has pending, and then jumps to
    // the end of the animation so that the tabs' rectangles are final. Unlike asentarMesa() it
    // does not call refrescar() itself: the cases here must see the desk do it. It may run before
    // there is a desk, as when a case sets the optional tabs first.
    void asentar() {
        QCoreApplication::processEvents();
        if (m_carpeta) m_carpeta->pestanas()->terminarAnimacion();
    }
    // Null when there is no screen yet or the one shown is not a spy, so a case that is not sure
    // of its tab checks the pointer before using it.
    PantallaEspia* espia() const { return dynamic_cast<PantallaEspia*>(m_carpeta->pantalla()); }
    // A click on a tab as a user makes it: first the strip's arrows until the tab is in view.
    void clic(const QString& id) {
        Pestanas* tira = m_carpeta->pestanas();
        // A check that fails here leaves only clic(): the calling case goes on, with the failure
        // already recorded.
        QVERIFY2(!tira->rectDe(id).isEmpty(), qPrintable(id));
        // At most 20 clicks, so that an arrow that stopped moving the strip ends in a failed check
        // and not in an endless loop.
        for (int k = 0; k < 20 && !aLaVista(tira, id); ++k) {
            // A tab whose right edge lies beyond the scrolling zone is reached with the right
            // arrow; one out of view in any other way lies to the left.
            const bool aLaDerecha = tira->rectDe(id).right() > tira->zonaDesplazable().right();
            QToolButton* flecha = aLaDerecha ? tira->flechaDerecha() : tira->flechaIzquierda();
            QVERIFY2(flecha->isVisible() && flecha->isEnabled(), qPrintable(id));
            QTest::mouseClick(flecha, Qt::LeftButton);
        }
        // Read again because the arrows have moved the tab since the first look. The loop may also
        // have used up its clicks, hence the second check of the view.
        const QRect r = tira->rectDe(id);
        QVERIFY2(aLaVista(tira, id), qPrintable(id));
        QTest::mouseClick(tira, Qt::LeftButton, {}, r.center());
        asentar();
    }
    // A client whose yearly policy renews in two days (today is 2025-03-07).
    // A client with a policy that renews soon; gives the client's id.
    QString renovacionPendiente() {
        // The id is copied out before the second guardar(), so nothing here depends on the
        // returned record once the store changes again.
        const QString id = Almacen::yo().guardar("cliente", {{"nombre", "Ana"}})->id;
        // The stored date is five years back, and it is its day and month that come round:
        // 2020-03-09 falls next on 2025-03-09.
        Almacen::yo().guardar("poliza",
                              {{"clienteId", aJ(id)}, {"ramo", "Hogar"}, {"vencimiento", "2020-03-09"}});
        return id;
    }
    // Replaces the whole list of optional tabs, so an empty list hides them all. It then settles
    // the desk, if there is one, so that the strip already shows the change.
    void fijarExtra(const QStringList& extra) {
        fijarPestanasExtra(extra);
        asentar();
    }

private slots:
    void init() {
        // The environment comes first, because cargar() reads the agenda that belongs to it.
        m_entorno = std::make_unique<EntornoPrueba>();
        Almacen::yo().cargar();
        PantallaEspia::creadas = 0;
        // registrarPantalla() gives back the factory it replaces. The spies must be registered
        // before mesa(), as a desk builds its screen from whatever is registered at its first
        // layout.
        m_agendaPrevia = registrarPantalla("agenda", [](bool ancho) { return new PantallaEspia(ancho); });
        registrarPantalla("clientes", [](bool ancho) { return new PantallaEspia(ancho); });
    }
    void cleanup() {
        // The desk goes first, while the store it follows and the environment are still there. The
        // spies are taken out next, and the environment ends last.
        m_carpeta.reset();
        registrarPantalla("agenda", m_agendaPrevia);
        registrarPantalla("clientes", {});
        m_entorno.reset();
    }

    // Each pair of widths sits on the two sides of a limit: below 600 the desk is compact, and
    // from 980 on it shows two pages.
    void anchuras_data() {
        QTest::addColumn<int>("anchura");
        QTest::addColumn<bool>("dosPaginas");
        QTest::addColumn<bool>("compacta");
        QTest::newRow("599") << 599 << false << true;
        QTest::newRow("600") << 600 << false << false;
        QTest::newRow("979") << 979 << false << false;
        QTest::newRow("980") << 980 << true << false;
    }

    void anchuras() {
        QFETCH(int, anchura);
        QFETCH(bool, dosPaginas);
        QFETCH(bool, compacta);
        Carpeta& c = mesa(anchura, 700);
        asentar();
        // The width is read through espia() next, which would be a null pointer if another screen
        // were shown.
        QVERIFY(espia());
        QCOMPARE(espia()->ancho, dosPaginas);
        QCOMPARE(c.barra()->estrecho(), compacta);
        QCOMPARE(c.barra()->campoBusqueda()->isVisible(), !compacta);
        QCOMPARE(c.pestanas()->height(), compacta ? 34 : 40);
        QCOMPARE(c.barra()->indicador()->toolButtonStyle(),
                 compacta ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        // With only the icon in view the state has to be told by the tooltip; with the text beside
        // the icon the tooltip has nothing to add.
        QCOMPARE(c.barra()->indicador()->toolTip().isEmpty(), !compacta);
        // The screen fills the rest, 18 from the sides and 16 from the bottom (6 and 6 when narrow).
        const QRect r = c.pantalla()->geometry();
        QCOMPARE(r.left(), compacta ? 6 : 18);
        // QRect::right() is the last column inside, left + width - 1, hence the extra 1. At 980
        // wide, a screen from 18 with width 944 has right() = 961, and 980 - 961 - 1 = 18.
        QCOMPARE(c.width() - r.right() - 1, compacta ? 6 : 18);
        QCOMPARE(c.height() - r.bottom() - 1, compacta ? 6 : 16);
        // bottom() is likewise the last row of the strip, so the screen starts on the very next
        // one, with no gap and no overlap.
        QCOMPARE(r.top(), c.pestanas()->geometry().bottom() + 1);
    }

    // Where the bar is short of room the title gives way, whole (the book stays, naming the
    // program in its tooltip): never a cut "Agend…". The search field keeps a usable width and
    // nothing overlaps.
    void barraConPocoSitio_data() {
        // The title gives way somewhere between 700 and 900; the exact width is left open here, so
        // the bar's contents may change a little without breaking the case.
        QTest::addColumn<int>("anchura");
        QTest::addColumn<bool>("tituloEntero");
        QTest::newRow("600") << 600 << false;
        QTest::newRow("700") << 700 << false;
        QTest::newRow("900") << 900 << true;
        QTest::newRow("1360") << 1360 << true;
    }
    void barraConPocoSitio() {
        QFETCH(int, anchura);
        QFETCH(bool, tituloEntero);
        Carpeta& c = mesa(anchura, 700);
        asentar();
        Barra* b = c.barra();
        QWidget* titulo = b->titulo();
        QLineEdit* campo = b->campoBusqueda();
        QVERIFY(campo->isVisible());
        // The least width the field must keep at every size tried, also where the title has gone.
        QVERIFY2(campo->width() >= 220, qPrintable(QString::number(campo->width())));
        QCOMPARE(titulo->isVisible(), tituloEntero);
        if (tituloEntero) {
            // A title that is in view must have at least the width it asks for, or its text would
            // be cut.
            QVERIFY(titulo->width() >= titulo->sizeHint().width());
            QVERIFY(titulo->geometry().right() < campo->geometry().left());
        }
        QVERIFY(campo->geometry().right() < b->indicador()->geometry().left());
        QVERIFY(b->indicador()->geometry().right() < b->width());
        QVERIFY(b->indicador()->width() >= b->indicador()->sizeHint().width());
    }

    // Only crossing the 980 limit builds a new screen. From 1000 to 990 the same object stays; 979
    // brings a one-page screen and 980 a two-page one again, so three are built in all.
    void laPantallaSeRehaceSoloAlCambiarAncho() {
        Carpeta& c = mesa(1000, 700);
        asentar();
        PantallaEspia* antes = espia();
        QVERIFY(antes && antes->ancho);
        c.resize(990, 700);
        asentar();
        QCOMPARE(espia(), antes);
        c.resize(979, 700);
        asentar();
        QVERIFY(espia() != antes);
        QVERIFY(!espia()->ancho);
        c.resize(980, 700);
        asentar();
        QVERIFY(espia()->ancho);
        QCOMPARE(PantallaEspia::creadas, 3);
    }

    // The program makes the desk while the agenda is still being read: the load's changes come
    // before its first layout, which makes the one screen from the store as it then is.
    void cambiosAntesDeLaPrimeraDisposicion() {
        // mesa() is not used, because it shows the desk at once and this case needs the store to
        // change between the desk's construction and its first layout.
        m_carpeta = std::make_unique<Carpeta>();
        Almacen::yo().guardar("cita", {{"titulo", "a"}});
        Almacen::yo().sincronizar();
        // Without a screen there is nothing to refresh, so the changes must leave no refresh
        // waiting.
        QVERIFY(!m_carpeta->refrescoPendiente());
        QVERIFY(!m_carpeta->pantalla());
        m_carpeta->resize(1200, 800);
        m_carpeta->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_carpeta.get()));
        asentar();
        QVERIFY(espia());
        QCOMPARE(PantallaEspia::creadas, 1);
        // The screen was built from the store as it already stood, so a refresh on top would do
        // the same work twice.
        QCOMPARE(espia()->refrescos, 0);
        // From then on it follows the store.
        Almacen::yo().guardar("cita", {{"titulo", "b"}});
        QVERIFY(m_carpeta->refrescoPendiente());
        asentar();
        QCOMPARE(espia()->refrescos, 1);
        QCOMPARE(PantallaEspia::creadas, 1);
    }

    // The indexes that the clients and policy tabs need are started on other threads as soon as
    // the first frame is out, and the first use takes them.
    void indicesEnOtroHiloTrasElPrimerFotograma() {
        // How many of the four preparations are started and not yet taken. The first use of each
        // one takes it, so the count goes back to 0 through the queries and not by itself.
        const auto empezados = [] {
            return int(indiceBusqueda().enPreparacion()) + int(indicePolizas().enPreparacion()) +
                   int(listadoEnPreparacion()) + int(contactosEnPreparacion());
        };
        // Whatever an earlier desk left started is taken first.
        buscarClientes(QString());
        indicePolizas().enVigor();
        clientesListados(QString(), QString());
        Almacen::yo().polizasDe(QString());
        contactosListados(QString(), QString());
        QCOMPARE(empezados(), 0);
        const QString cliente = renovacionPendiente();
        // One contact besides the client, so that each list asked for below has exactly one entry
        // to find.
        Almacen::yo().guardar("contacto", {{"apellidos", "Peña"}});
        mesa();
        // Started only once the first frame is out, which mesa() does not wait for by itself, so
        // the count is polled.
        QTRY_COMPARE(empezados(), 4);
        // The store's policies by client were asked for above and follow every change since: up
        // to date, there is nothing to start (test_busqueda_preparada starts it on a fresh load).
        QVERIFY(!Almacen::yo().polizasPorClienteEnPreparacion());
        // These queries take what was prepared, and finding the client, policy and contact saved
        // above shows that the preparation saw them.
        QCOMPARE(buscarClientes(QStringLiteral("ana")).size(), 1);
        QCOMPARE(indicePolizas().enVigor().total, 1);
        QCOMPARE(clientesListados(QString(), QString()).size(), 1);
        QCOMPARE(Almacen::yo().polizasDe(cliente).size(), 1);
        QCOMPARE(contactosListados(QString(), QString()).size(), 1);
        QCOMPARE(empezados(), 0);
    }

    // Changes are gathered: two saves and a move to the tab already shown leave one refresh
    // pending, so the count rises by 1 and not by 3. The screen stays the same object.
    void cambiosRefrescanLaPantallaUnaVez() {
        Carpeta& c = mesa();
        asentar();
        PantallaEspia* p = espia();
        const int antes = p->refrescos;
        Almacen::yo().guardar("cita", {{"titulo", "a"}});
        Almacen::yo().guardar("cita", {{"titulo", "b"}});
        Nav::yo().ir("agenda");
        QVERIFY(c.refrescoPendiente());
        asentar();
        QCOMPARE(espia(), p);
        QCOMPARE(p->refrescos, antes + 1);
        QVERIFY(!c.refrescoPendiente());
    }

    // Screens are not kept when their tab is left. Agenda, clientes and agenda again build three,
    // so a screen must not hold state that has to outlive its tab.
    void otraPestanaEsOtraPantalla() {
        Carpeta& c = mesa();
        asentar();
        PantallaEspia* agenda = espia();
        Nav::yo().ir("clientes");
        asentar();
        QCOMPARE(c.idPantalla(), QStringLiteral("clientes"));
        QVERIFY(espia() && espia() != agenda);
        Nav::yo().ir("agenda");
        asentar();
        QCOMPARE(PantallaEspia::creadas, 3);
        // A tab whose section is not registered (the policy tabs have theirs: taken away here).
        const FabricaPantalla vida = registrarPantalla(QStringLiteral("vida"), {});
        Nav::yo().ir("vida");
        asentar();
        // Put back as soon as the screen is built and before the checks: one that fails leaves the
        // case at once, and later cases would find the tab without its section.
        registrarPantalla(QStringLiteral("vida"), vida);
        QCOMPARE(c.idPantalla(), QStringLiteral("vida"));
        // A screen is there, but not a spy: the desk fills the gap itself when no factory is
        // registered.
        QVERIFY(c.pantalla() && !espia());
        // A tab without its section yet: one page with the tab's title, in the tab's colour.
        const QList<Pagina*> paginas = c.pantalla()->findChildren<Pagina*>();
        QCOMPARE(paginas.size(), 1);
        QCOMPARE(paginas.front()->titulo(), QStringLiteral("Vida"));
        QCOMPARE(paginas.front()->color(), QColor(0xAD1457));
    }

    void escribirMuestraClientesAlPrimerCaracter() {
        Carpeta& c = mesa();
        asentar();
        QLineEdit* campo = c.barra()->campoBusqueda();
        QVERIFY(!c.barra()->accionBorrar()->isVisible());
        QTest::keyClick(campo, Qt::Key_G);
        // Nav changes within the key press, so it is checked before settling; the desk's screen
        // follows only after asentar().
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("clientes"));
        QCOMPARE(Nav::yo().busqueda(), QStringLiteral("g"));
        QVERIFY(c.barra()->accionBorrar()->isVisible());
        asentar();
        QCOMPARE(c.idPantalla(), QStringLiteral("clientes"));
        QCOMPARE(c.pestanas()->mostrada(), QStringLiteral("clientes"));
        // Blanks at either end never reach the search; the field keeps what was typed.
        QTest::keyClicks(campo, "ar ");
        // "g" and then "ar " make "gar " in the field and "gar" in Nav. Writing the trimmed text
        // back would eat the blank between two words while the user is still typing.
        QCOMPARE(Nav::yo().busqueda(), QStringLiteral("gar"));
        QCOMPARE(campo->text(), QStringLiteral("gar "));
    }

    void laCruzCierraLaFichaYVaciaLaBusqueda() {
        Carpeta& c = mesa();
        QTest::keyClicks(c.barra()->campoBusqueda(), "ana");
        Nav::yo().abrirCliente("c1");
        asentar();
        // One press undoes both the search and the open file but stays on the clients tab. The
        // checks follow without settling, so all of it must happen within the call.
        c.barra()->accionBorrar()->trigger();
        QVERIFY(c.barra()->campoBusqueda()->text().isEmpty());
        QVERIFY(!c.barra()->accionBorrar()->isVisible());
        QCOMPARE(Nav::yo().busqueda(), QString());
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("clientes"));
        QVERIFY(!Nav::yo().clienteAbierto());
    }

    void escapeVaciaLaBusqueda() {
        Carpeta& c = mesa();
        QLineEdit* campo = c.barra()->campoBusqueda();
        QTest::keyClicks(campo, "perez");
        Nav::yo().abrirCliente("c1");
        // Esc in a field with text does what the clearing cross does: it empties the search and
        // closes the client's file in one press.
        QTest::keyClick(campo, Qt::Key_Escape);
        QVERIFY(campo->text().isEmpty());
        QCOMPARE(Nav::yo().busqueda(), QString());
        QVERIFY(!Nav::yo().clienteAbierto());
        // An empty field has nothing to clear: Esc leaves the tab alone.
        Nav::yo().ir("agenda");
        QTest::keyClick(campo, Qt::Key_Escape);
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("agenda"));
    }

    void elBuscadorConservaSuTextoOculto() {
        Carpeta& c = mesa(900, 700);
        QTest::keyClicks(c.barra()->campoBusqueda(), "luis");
        // Below 600 the field is hidden, not destroyed, so its text comes back with the width.
        c.resize(500, 700);
        asentar();
        QVERIFY(!c.barra()->campoBusqueda()->isVisible());
        c.resize(900, 700);
        asentar();
        QCOMPARE(c.barra()->campoBusqueda()->text(), QStringLiteral("luis"));
    }

    void indicadorSinServidor() {
        Carpeta& c = mesa();
        asentar();
        // The load's first pass found no server.
        QCOMPARE(c.barra()->indicador()->text(), QStringLiteral("Sin conexión"));
        QCOMPARE(c.barra()->colorIndicador(), QColor(estilo::naranjaClaro));
        // An unsent change must not turn the text into "Pendiente de enviar": with no server, the
        // missing connection is what the indicator tells.
        Almacen::yo().guardar("cita", {{"titulo", "a"}});
        asentar();
        QCOMPARE(c.barra()->indicador()->text(), QStringLiteral("Sin conexión"));
    }

    void indicadorConServidor() {
        ServidorFalso servidor;
        servidor.porDefecto(200, R"({"ok":true,"registros":[],"cursor":1})");
        Carpeta& c = mesa();
        // Listens before the server is set, so that the end of the pass this starts cannot be
        // missed.
        QSignalSpy fin(&Almacen::yo(), &Almacen::sincronizado);
        Almacen::yo().cambiarServidor(servidor.url(), QStringLiteral("clave"));
        // The answer comes over a real connection, so this wait is in real time, while the store's
        // own delays follow the test clock.
        QTRY_COMPARE_WITH_TIMEOUT(fin.count(), 1, 10000);
        asentar();
        QCOMPARE(c.barra()->indicador()->text(), QStringLiteral("Sincronizada"));
        QCOMPARE(c.barra()->colorIndicador(), QColor(estilo::verdeClaro));

        // A change waits for the pass 3 seconds later.
        Almacen::yo().guardar("cita", {{"titulo", "a"}});
        asentar();
        QCOMPARE(c.barra()->indicador()->text(), QStringLiteral("Pendiente de enviar"));
        QCOMPARE(c.barra()->colorIndicador(), QColor(estilo::verdeClaro));
        // One millisecond short of the delay: 2999 must start nothing, and the 1 added below
        // completes the 3000.
        m_entorno->reloj().avanzar(2999);
        asentar();
        QCOMPARE(c.barra()->indicador()->text(), QStringLiteral("Pendiente de enviar"));
        servidor.callar(); // the next answer never comes: the pass stays running
        m_entorno->reloj().avanzar(1);
        asentar();
        QCOMPARE(c.barra()->indicador()->text(), QStringLiteral("Sincronizando…"));
        QCOMPARE(c.barra()->colorIndicador(), QColor(estilo::verdeClaro));
        // Past the time limit the service counts as unreachable, in orange also during the next pass.
        m_entorno->reloj().avanzar(40000);
        // A pass that fails announces its end too, so the count goes from 1 to 2 here.
        QTRY_COMPARE_WITH_TIMEOUT(fin.count(), 2, 10000);
        asentar();
        QCOMPARE(c.barra()->indicador()->text(), QStringLiteral("Sin conexión"));
        QCOMPARE(c.barra()->colorIndicador(), QColor(estilo::naranjaClaro));
        // Silences the next answer as well, which keeps the following pass running long enough to
        // look at the indicator.
        servidor.callar();
        Almacen::yo().sincronizar();
        asentar();
        QCOMPARE(c.barra()->indicador()->text(), QStringLiteral("Sincronizando…"));
        // During a pass the colour still tells how the last one ended: green above, after one that
        // succeeded, and orange here, after one that ran out of time.
        QCOMPARE(c.barra()->colorIndicador(), QColor(estilo::naranjaClaro));
        // Lets the unanswered pass reach its limit, so that the case does not end with a request
        // still waiting.
        m_entorno->reloj().avanzar(40000);
        QTRY_COMPARE_WITH_TIMEOUT(fin.count(), 3, 10000);
    }

    // A service whose clock is 61 minutes ahead: the indicator's tooltip tells, wide or narrow.
    void indicadorAvisaDeUnRelojQueVaMal() {
        ServidorFalso servidor;
        // 61 minutes are 61 * 60000 = 3660000 ms ahead of the test clock. Seen from this computer
        // the service is ahead, so the warning says that the computer is behind.
        const qint64 ahora = m_entorno->reloj().ahoraMs() + 61 * 60000;
        servidor.porDefecto(200, R"({"ok":true,"registros":[],"cursor":1,"ahora":)" +
                                     QByteArray::number(ahora) + "}");
        Carpeta& c = mesa();
        asentar();
        QVERIFY(c.barra()->indicador()->toolTip().isEmpty());
        QSignalSpy fin(&Almacen::yo(), &Almacen::sincronizado);
        Almacen::yo().cambiarServidor(servidor.url(), QStringLiteral("clave"));
        QTRY_COMPARE_WITH_TIMEOUT(fin.count(), 1, 10000);
        asentar();
        const QString aviso = QStringLiteral("El reloj de este equipo va 61 minutos atrasado");
        QCOMPARE(c.barra()->indicador()->text(), QStringLiteral("Sincronizada"));
        QCOMPARE(c.barra()->indicador()->toolTip(), aviso);
        // Narrow, the indicator loses its text, so the tooltip carries the state on a first line
        // and the warning below it.
        c.resize(500, 700);
        asentar();
        QCOMPARE(c.barra()->indicador()->toolTip(), QStringLiteral("Sincronizada\n") + aviso);
    }

    void indicadorLlevaAConfiguracion() {
        Carpeta& c = mesa();
        asentar();
        QTest::mouseClick(c.barra()->indicador(), Qt::LeftButton);
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("configuracion"));
        // Nav already names the new tab after the click; the desk changes its screen only once
        // settled.
        asentar();
        QCOMPARE(c.idPantalla(), QStringLiteral("configuracion"));
    }

    void ordenConNotasYTareas() {
        // Wide enough for the whole row: the order is the strip's own, nothing pinned.
        Carpeta& c = mesa(1900, 860);
        // Given in the opposite order to the strip's: the check below finds "tareas" before
        // "notas", so the setting decides which tabs show and not where.
        fijarExtra({"notas", "tareas"});
        QStringList todas;
        for (const Pestana& p : todasLasPestanas())
            todas << p.id;
        // All tabs are asked for, also the hidden ones, which have no rectangle and drop out. The
        // 12 permanent tabs and the two optional ones make 14.
        const QStringList orden = idsEnOrden(c.pestanas(), todas);
        QCOMPARE(orden.size(), 14);
        // Positions 10 to 13, the last four of the row.
        QCOMPARE(orden.mid(10), (QStringList{"renovaciones", "tareas", "notas", "configuracion"}));
        // The settings tab stands apart from the rest.
        const auto hueco = [&](const QString& a, const QString& b) {
            return c.pestanas()->rectDe(b).left() - c.pestanas()->rectDe(a).right();
        };
        // Wider than the gap between two ordinary neighbours by more than 8 pixels.
        QVERIFY(hueco("notas", "configuracion") > hueco("tareas", "notas") + 8);
    }

    void ocultarLaPestanaActual() {
        Carpeta& c = mesa();
        fijarExtra({"tareas"});
        Nav::yo().ir("tareas");
        asentar();
        QCOMPARE(c.idPantalla(), QStringLiteral("tareas"));
        fijarExtra({});
        QCOMPARE(c.idPantalla(), QStringLiteral("agenda"));
        QCOMPARE(c.pestanas()->mostrada(), QStringLiteral("agenda"));
        QVERIFY(c.pestanas()->rectDe("tareas").isEmpty());
        // Hiding the tab changes what the desk shows but not what Nav holds. That is why the desk
        // returns to "tareas" by itself when the tab is shown again.
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("tareas"));
        fijarExtra({"tareas"});
        QCOMPARE(c.idPantalla(), QStringLiteral("tareas"));
    }

    void pestanaActivaMasAltaYAnimada() {
        Carpeta& c = mesa();
        asentar();
        Pestanas* tira = c.pestanas();
        QCOMPARE(tira->rectDe("agenda").height(), 40);
        QCOMPARE(tira->rectDe("clientes").height(), 34);
        // The bottoms are level, so the active tab's 6 extra pixels rise above the others.
        QCOMPARE(tira->rectDe("agenda").bottom(), tira->rectDe("clientes").bottom());
        Nav::yo().ir("clientes");
        // Not asentar(), which would end the very animation this case has to see running.
        QCoreApplication::processEvents();
        QVERIFY(tira->animando());
        QTRY_VERIFY_WITH_TIMEOUT(!tira->animando(), 1000);
        QCOMPARE(tira->rectDe("agenda").height(), 34);
        QCOMPARE(tira->rectDe("clientes").height(), 40);
    }

    // The click means two things: on the tab already shown it closes the open file, and from
    // another tab it only brings "Clientes" back with its file. Leaving for another tab does not
    // close the file either.
    void clicsEnClientes() {
        mesa();
        asentar();
        // From a client's file, a click on "Clientes" goes back to the list.
        Nav::yo().abrirCliente("c1");
        asentar();
        clic("clientes");
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("clientes"));
        QVERIFY(!Nav::yo().clienteAbierto());
        // From another tab it keeps the file that was open.
        Nav::yo().abrirCliente("c2");
        Nav::yo().ir("agenda");
        asentar();
        clic("clientes");
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("clientes"));
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>("c2"));
        clic("renovaciones");
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("renovaciones"));
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>("c2"));
    }

    void manoSobreLasPestanas() {
        Carpeta& c = mesa();
        asentar();
        Pestanas* tira = c.pestanas();
        QTest::mouseMove(tira, tira->rectDe("hogar").center());
        QTRY_COMPARE(tira->cursor().shape(), Qt::PointingHandCursor);
        // Above a lowered tab there is no tab.
        QTest::mouseMove(tira, QPoint(tira->zonaPestanas().right() - 4, 1));
        // The lowered tabs are 34 high in a strip of 40 and stand at its bottom, so the top 6 rows
        // over them are free and y = 1 falls there.
        QTRY_COMPARE(tira->cursor().shape(), Qt::ArrowCursor);
    }

    // The notice is left out only when a client's file is in view. The last row is the telling
    // one: a file is open in Nav, but another tab covers it.
    void soltarFueraDeUnaFicha_data() {
        QTest::addColumn<QString>("pestana");
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<bool>("aviso");
        QTest::newRow("agenda") << "agenda"
                                << "" << true;
        QTest::newRow("lista de clientes") << "clientes"
                                           << "" << true;
        QTest::newRow("ficha abierta") << "clientes"
                                       << "c1" << false;
        QTest::newRow("ficha abierta en otra pestaña") << "renovaciones"
                                                       << "c1" << true;
    }

    void soltarFueraDeUnaFicha() {
        QFETCH(QString, pestana);
        QFETCH(QString, cliente);
        QFETCH(bool, aviso);
        Carpeta& c = mesa();
        // Opening a client also moves to the clients tab, so the wanted tab is set afterwards; the
        // other way round, the last row would test the wrong tab.
        if (!cliente.isEmpty()) Nav::yo().abrirCliente(cliente);
        Nav::yo().ir(pestana);
        asentar();
        emit Escritorio::yo().soltados({QStringLiteral("/tmp/poliza.pdf")});
        QCoreApplication::processEvents();
        // Only notices in view count: one that exists but is hidden tells the user nothing.
        QStringList textos;
        for (Aviso* a : c.window()->findChildren<Aviso*>())
            if (a->isVisible()) textos << a->texto();
        const QString esperado =
            QStringLiteral("Para guardar documentos, abre primero la ficha del cliente y suéltalos allí.");
        QCOMPARE(textos.contains(esperado), aviso);
    }

    // The three states in which the program is no longer in front; each of them must write at
    // once.
    void pausaEscribeEnSeguida_data() {
        QTest::addColumn<int>("estado");
        QTest::newRow("inactiva") << int(Qt::ApplicationInactive);
        QTest::newRow("oculta") << int(Qt::ApplicationHidden);
        QTest::newRow("suspendida") << int(Qt::ApplicationSuspended);
    }

    void pausaEscribeEnSeguida() {
        QFETCH(int, estado);
        Carpeta& c = mesa();
        Almacen::yo().guardar("cita", {{"titulo", "Visita a Peña"}});
        // No clock advance: the 400 ms save has not come due.
        QVERIFY(!QFile::exists(m_entorno->ficheroAgenda()));
        c.cambioDeEstado(Qt::ApplicationState(estado));
        // Waits for the write that the change of state started, since the file is read straight
        // after.
        QVERIFY(Almacen::yo().esperarGuardado());
        QFile f(m_entorno->ficheroAgenda());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Visita a Peña")));
    }

    void primerPlanoArrancaUnaPasada() {
        Carpeta& c = mesa();
        // Read after the desk is shown, so that passes asked for by the load do not count; the
        // checks below compare against this number.
        const int antes = Almacen::yo().pasosPedidos();
        // Becoming active as the window first shows is not a return: the load already started a pass.
        c.cambioDeEstado(Qt::ApplicationActive);
        QCOMPARE(Almacen::yo().pasosPedidos(), antes);
        // A return needs a departure first: each Inactive followed by Active adds one pass, so two
        // rounds give antes + 2.
        c.cambioDeEstado(Qt::ApplicationInactive);
        c.cambioDeEstado(Qt::ApplicationActive);
        QCOMPARE(Almacen::yo().pasosPedidos(), antes + 1);
        c.cambioDeEstado(Qt::ApplicationInactive);
        c.cambioDeEstado(Qt::ApplicationActive);
        QCOMPARE(Almacen::yo().pasosPedidos(), antes + 2);
    }

    void avisoDeRenovacionesTresSegundosTrasElPrimerFotograma() {
        renovacionPendiente();
        Carpeta& c = mesa();
        asentar();
        // One millisecond before the 3 seconds are up: nothing may have been noted yet.
        m_entorno->reloj().avanzar(2999);
        QVERIFY(!Almacen::yo().local().contains("ultimoAviso"));
        int abiertos = 0;
        // Set before the clock moves, because the dialog opens inside avanzar(1) and has already
        // been answered when that call returns.
        alAbrirse<DialogoRenovaciones>([&](DialogoRenovaciones* d) {
            ++abiertos;
            d->findChild<QPushButton*>("verRenovaciones")->click();
        });
        m_entorno->reloj().avanzar(1);
        QCOMPARE(abiertos, 1);
        // The day is noted in the store's local data, as today's date on the test clock.
        QCOMPARE(textoDe(Almacen::yo().local().at("ultimoAviso")), QStringLiteral("2025-03-07"));
        asentar();
        QCOMPARE(c.idPantalla(), QStringLiteral("renovaciones"));
        // Once only.
        m_entorno->reloj().avanzar(60000);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void sinAvisoSiLaMesaYaNoSeVe() {
        renovacionPendiente();
        Carpeta& c = mesa();
        asentar();
        c.hide();
        // The 3 seconds pass with the desk hidden. Neither the dialog nor the note of the day may
        // appear, so a notice nobody saw does not count as given.
        m_entorno->reloj().avanzar(3000);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!Almacen::yo().local().contains("ultimoAviso"));
    }

    void atajosDeTeclado() {
        Carpeta& c = mesa();
        c.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c));
        // Takes the keyboard away from the search field, so that Ctrl+F at the end has something
        // to change.
        c.setFocus();
        asentar();
        // The digit is the tab's place in the strip counted from 1: 1 is "agenda", 3 "polizas" and
        // 9 "salud".
        QTest::keyClick(&c, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("polizas"));
        QTest::keyClick(&c, Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("salud"));
        QTest::keyClick(&c, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("agenda"));
        QVERIFY(!c.barra()->campoBusqueda()->hasFocus());
        QTest::keyClick(&c, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(c.barra()->campoBusqueda()->hasFocus());
    }

    // "paso" is the move along the strip, 1 for the next tab and -1 for the previous one. Qt
    // reports Shift+Tab as Key_Backtab, so that row names this key and not Key_Tab.
    void atajosEntrePestanas_data() {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<int>("paso");
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+AvPág") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+Mayús+Tab")
            << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << -1;
        QTest::newRow("Ctrl+RePág") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << -1;
    }
    void atajosEntrePestanas() {
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(int, paso);
        // Set before there is a desk, so the strip has the tab from its first layout.
        fijarExtra({"notas"});
        Carpeta& c = mesa();
        c.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c));
        c.setFocus();
        asentar();
        QStringList ids;
        for (const Pestana& p : pestanasVisibles())
            ids << p.id;
        QCOMPARE(ids.first(), QStringLiteral("agenda"));
        QCOMPARE(ids.last(), QStringLiteral("configuracion"));
        // Once round the whole strip, in its order (backwards for the previous tab), wrapping at
        // the ends, with the search field keeping the keys from nobody.
        c.barra()->campoBusqueda()->setFocus();
        QStringList recorridas;
        for (qsizetype k = 0; k < ids.size(); ++k) {
            // Keys go to the widget that has the focus at that moment, as real ones do, since a
            // change of tab may move it; with no focus anywhere they go to the desk.
            QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : &c;
            QTest::keyClick(foco, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
            asentar();
            recorridas << Nav::yo().pestana();
        }
        QStringList esperadas;
        // The walk starts at "agenda", index 0. In C++ the remainder of a negative number is
        // negative, so the size is added before a second remainder: with 13 tabs and paso -1, k =
        // 1 gives (-1 + 13) % 13 = 12, the last tab, and k = 13 gives 0, the start again.
        for (qsizetype k = 1; k <= ids.size(); ++k)
            esperadas << ids[((k * paso) % ids.size() + ids.size()) % ids.size()];
        QCOMPARE(recorridas, esperadas);
    }

    // With every optional tab at 1360 the row is longer than the strip: arrows say so and reach the
    // last tab; a row that fits has none.
    void tiraQueNoCabe() {
        fijarExtra({"tareas", "llamadas", "aniversarios", "notas", "direcciones"});
        Carpeta& c = mesa(1360, 860);
        asentar();
        Pestanas* tira = c.pestanas();
        QVERIFY(tira->desborda());
        QVERIFY(tira->flechaIzquierda()->isVisible());
        QVERIFY(tira->flechaDerecha()->isVisible());
        QVERIFY(!tira->flechaIzquierda()->isEnabled()); // at the start
        QVERIFY(tira->flechaDerecha()->isEnabled());
        // The part of the strip between the arrows that scrolls; the pinned settings tab lies
        // outside it.
        const QRect zona = tira->zonaDesplazable();
        // The settings stay at the end of the strip, in view and at hand, from the start.
        QVERIFY(tira->configuracionFija());
        QVERIFY(aLaVista(tira, "configuracion"));
        QVERIFY(!aLaVista(tira, "direcciones"));
        // Nothing of a tab answers under an arrow.
        QVERIFY(tira->pestanaEn(tira->flechaDerecha()->geometry().center()).isEmpty());
        int clics = 0;
        // Limited to 20 clicks, so that an arrow that stays enabled for ever fails the check below
        // and does not hang the test.
        while (tira->flechaDerecha()->isEnabled() && clics < 20) {
            QTest::mouseClick(tira->flechaDerecha(), Qt::LeftButton);
            ++clics;
            QVERIFY(aLaVista(tira, "configuracion"));
        }
        QVERIFY(!tira->flechaDerecha()->isEnabled());
        QVERIFY(tira->flechaIzquierda()->isEnabled());
        QVERIFY2(aLaVista(tira, "direcciones"), "la última pestaña no queda a la vista");
        // Reaching the far end must have moved the first tab out, which shows that the row
        // scrolled and was not squeezed.
        QVERIFY(!zona.contains(tira->rectDe("agenda")));
        // Being pinned, the tab is in view wherever the row stands, so clic() needs no arrow.
        clic("configuracion");
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("configuracion"));
        // Back to the start, a tab at a time.
        while (tira->flechaIzquierda()->isEnabled() && clics-- > -20)
            QTest::mouseClick(tira->flechaIzquierda(), Qt::LeftButton);
        // The way back is allowed as many clicks as the way out plus 20, and it ends when the left
        // arrow goes disabled at the start.
        QVERIFY(zona.contains(tira->rectDe("agenda")));

        // A row that fits: no arrows, the whole strip for the tabs.
        fijarExtra({});
        // Both changes are needed for the row to fit: fewer tabs and the wider desk.
        c.resize(1900, 860);
        asentar();
        // On failure the message gives the width the row asks for and the width it has.
        QVERIFY2(!tira->desborda(),
                 qPrintable(QStringLiteral("%1 en %2").arg(tira->sizeHint().width()).arg(tira->width())));
        QVERIFY(!tira->flechaIzquierda()->isVisible());
        QVERIFY(!tira->flechaDerecha()->isVisible());
        QCOMPARE(tira->zonaPestanas(), tira->rect());
    }
};

// Starts a QApplication, which the widgets of these cases need; the main without a user interface
// would not do.
QTEST_MAIN(TestCarpeta)
#include "test_carpeta.moc"
