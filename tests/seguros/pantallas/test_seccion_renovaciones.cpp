/*
 * Builds the renewals screen and the portfolio summary over a fresh test store and compares what
 * their lists show with expected lines. Clients and policies are saved first and the screen is
 * created afterwards, so its first drawing already includes them. One helper turns a list into
 * plain strings, which lets a whole page be checked in one comparison. Most cases create the
 * screen alone; the one about ticking runs it inside the desk, because there a change in the store
 * comes back as a queued redraw. Due dates are set relative to a fixed today, which keeps periods
 * and counts stable.
 */
#include "base/formatos.h"
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "main/pantallas/carpeta.h"
#include "marco/catalogo_pestanas.h"
#include "marco/nav.h"
#include "seccion_agenda/pantallas/agenda_prueba.h"
#include "seguros/pantallas/lista_renovaciones.h"
#include "seguros/pantallas/pagina_resumen.h"
#include "seguros/pantallas/resumen.h"
#include "seguros/pantallas/seccion_renovaciones.h"

#include <QSignalSpy>
#include <QToolButton>

// Today is Friday 7 March 2025 (the test environment's clock).
namespace {

const QDate kHoy(2025, 3, 7);

RegistroPtr cliente(const QString& nombre) {
    return Almacen::yo().guardar(QStringLiteral("cliente"), json::object{{"nombre", aJ(nombre)}});
}

// The client and the due date overwrite whatever `mas` holds under those keys, while branch and
// state are filled in when the caller left them out. A plain call therefore gives a "Hogar" policy
// in state "Vigente", and a cancelled one has to pass its own "estado".
RegistroPtr poliza(const RegistroPtr& c, const QDate& vencimiento, json::object mas = {}) {
    mas["clienteId"] = aJ(c->id);
    mas["vencimiento"] = aJ(fIso(vencimiento));
    if (!mas.contains("ramo")) mas["ramo"] = "Hogar";
    if (!mas.contains("estado")) mas["estado"] = "Vigente";
    return Almacen::yo().guardar(QStringLiteral("poliza"), mas);
}

// The lines of a list by kind and text ("R:" and the client for a renewal).
QStringList lineas(ListaRenovaciones* l) {
    QStringList res;
    for (int i = 0; i < l->numeroFilas(); ++i) {
        const LineaRenovaciones& x = l->linea(i);
        switch (x.tipo) {
        case LineaRenovaciones::Tipo::renovacion:
            // A handled renewal gets a final "+", so "R:Luis+" and "R:Luis" tell the two states
            // apart in a comparison.
            res << QStringLiteral("R:") + l->texto(i).cliente + (l->texto(i).gestionada ? "+" : "");
            break;
        case LineaRenovaciones::Tipo::cifra:
            // Group figures are indented under their total; trimming lets the tests write
            // "Autos=1" without the leading spaces.
            res << x.texto.trimmed() + QStringLiteral("=") + x.valor;
            break;
        default:
            res << x.texto;
        }
    }
    return res;
}

// Gives -1 when the list holds no renewal. The result is used directly as a row number, so call it
// on a list known to have one, or check it first.
int primeraRenovacion(ListaRenovaciones* l) {
    for (int i = 0; i < l->numeroFilas(); ++i)
        if (l->linea(i).tipo == LineaRenovaciones::Tipo::renovacion) return i;
    return -1;
}

const QString kNota = QStringLiteral(
    "Marca la casilla cuando la renovación esté gestionada. Pulsa el nombre para abrir la ficha.");

} // namespace

class TestSeccionRenovaciones : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

    // Builds the screen through the tab catalogue, as a tab with the id "renovaciones", and hands
    // ownership to the caller. The size goes with the layout: 1320 pixels for two pages, 540 for
    // one. The short wait lets the event loop run once after show(), before the tests read rows.
    // Null when the catalogue's screen is of another class.
    std::unique_ptr<SeccionRenovaciones> pantalla(bool ancho) {
        Pestana p;
        for (const Pestana& x : todasLasPestanas())
            if (x.id == QLatin1String("renovaciones")) p = x;
        auto* s = qobject_cast<SeccionRenovaciones*>(crearPantalla(p, ancho));
        if (!s) return nullptr;
        s->resize(ancho ? 1320 : 540, 700);
        s->show();
        QTest::qWait(1);
        return std::unique_ptr<SeccionRenovaciones>(s);
    }

private slots:
    void initTestCase() {
        instalarTraducciones();
        cargarFuenteIconos();
    }
    // A new environment for each test: the empty cases count on finding no clients or policies
    // left by an earlier one.
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() { m_entorno.reset(); }

    void paginasDeUnPeriodo() {
        const RegistroPtr ana = cliente(QStringLiteral("Ana")), luis = cliente(QStringLiteral("Luis"));
        poliza(ana, kHoy.addDays(2), {{"prima", "100"}});
        // "gestionadas" lists the due dates already dealt with. This policy falls due on 16 March
        // and has that same date in the list, so its renewal goes to the handled page.
        poliza(luis, kHoy.addDays(9),
               {{"prima", "20"}, {"gestionadas", json::array{aJ(fIso(kHoy.addDays(9)))}}});
        auto s = pantalla(true);
        QVERIFY(s);
        QCOMPARE(s->periodo(), QStringLiteral("proximos"));
        // The title counts pending renewals: two fall in the period, one is handled, so it says 1.
        QCOMPARE(s->izquierda()->titulo(), QStringLiteral("Renovaciones · Próximos 30 días (1)"));
        QCOMPARE(s->izquierda()->color(), QColor("#E07B1F"));
        QCOMPARE(s->derecha()->titulo(), QStringLiteral("Gestionadas (1)"));
        QVERIFY(s->derecha()->acciones().isEmpty());
        QCOMPARE(lineas(s->pendientes()), (QStringList{kNota, "R:Ana"}));
        // The pending premium is 100,00 € and not 120,00 €, because the handled renewal's 20 is
        // left out.
        QCOMPARE(lineas(s->gestionadas()),
                 (QStringList{"Primas pendientes de renovar en el periodo=100,00 €", "R:Luis+"}));
        // One page: the handled ones under the pending ones.
        QVERIFY(s->fijarAncho(false));
        // In the narrow layout there is no right page, and the handled renewals follow under their
        // own heading in the left list, without the line of premiums.
        QVERIFY(!s->derecha());
        QCOMPARE(lineas(s->pendientes()), (QStringList{kNota, "R:Ana", "GESTIONADAS", "R:Luis+"}));
    }

    void periodoDelMenu() {
        const RegistroPtr ana = cliente(QStringLiteral("Ana"));
        poliza(ana, kHoy);
        poliza(ana, kHoy.addDays(-3));
        auto s = pantalla(true);
        QStringList entradas;
        QString marcada;
        // Set up before the click, since it has to be waiting when the menu opens. It picks the
        // named entry and notes the entries and the marked one, which is still the period shown
        // before the choice.
        alAbrirseMenu(QStringLiteral("Ya pasadas (60 días)"), &entradas, &marcada);
        QTest::mouseClick(s->botonPeriodo(), Qt::LeftButton);
        QCOMPARE(entradas, (QStringList{"Hoy", "Esta semana", "Este mes", "El mes que viene",
                                        "Próximos 30 días", "Ya pasadas (60 días)"}));
        QCOMPARE(marcada, QStringLiteral("Próximos 30 días"));
        QCOMPARE(s->periodo(), QStringLiteral("pasadas"));
        // One of the two: the policy due on 4 March is past, the one due today is not.
        QCOMPARE(s->izquierda()->titulo(), QStringLiteral("Renovaciones · Últimos 60 días (1)"));
        QCOMPARE(s->pendientes()->texto(primeraRenovacion(s->pendientes())).cuando,
                 QStringLiteral("hace 3 d"));
        s->fijarPeriodo(QStringLiteral("mes"));
        QCOMPARE(s->izquierda()->titulo(), QStringLiteral("Renovaciones · Marzo de 2025 (2)"));
        s->fijarPeriodo(QStringLiteral("hoy"));
        QCOMPARE(lineas(s->pendientes()), (QStringList{kNota, "R:Ana"}));
        s->fijarPeriodo(QStringLiteral("semana"));
        // The week includes days already gone: Tuesday 4 March counts along with today, Friday 7.
        QCOMPARE(s->izquierda()->titulo(), QStringLiteral("Renovaciones · Esta semana (2)"));
    }

    void vacias() {
        auto s = pantalla(true);
        // The explanatory note stays at the top even when there is nothing to tick.
        QCOMPARE(lineas(s->pendientes()),
                 (QStringList{kNota, "No hay renovaciones pendientes en este periodo."}));
        QCOMPARE(lineas(s->gestionadas()), (QStringList{"Primas pendientes de renovar en el periodo=0,00 €",
                                                        "Ninguna marcada todavía."}));
    }

    // On the desk: ticking a box marks that renewal, which moves to the handled page at the desk's
    // redraw; unticking brings it back.
    void marcarEnElEscritorio() {
        const RegistroPtr ana = cliente(QStringLiteral("Ana"));
        // Monthly from 10 January, so renewals fall on the 10th of later months. In the 30 days
        // from 7 March, up to 6 April, that gives one: 10 March.
        const RegistroPtr p = poliza(ana, QDate(2025, 1, 10), {{"renovacion", "Mensual"}});
        Carpeta c;
        c.resize(1360, 860);
        Nav::yo().ir(QStringLiteral("renovaciones"));
        c.show();
        QTest::qWait(1);
        QCoreApplication::processEvents();
        auto* s = qobject_cast<SeccionRenovaciones*>(c.pantalla());
        QVERIFY(s);
        QCOMPARE(s->izquierda()->titulo(), QStringLiteral("Renovaciones · Próximos 30 días (1)"));
        ListaRenovaciones* l = s->pendientes();
        const int i = primeraRenovacion(l);
        QVERIFY(i >= 0);
        QSignalSpy cambios(&Almacen::yo(), &Almacen::cambio);
        // The box's rectangle is relative to its row, so the row's corner is added to get a point
        // in the list.
        clicEn(l, l->rectFila(i).topLeft() + ListaRenovaciones::rectCasilla().center());
        QCOMPARE(cambios.size(), 1);
        // What is stored is the date of the renewal ticked, 10 March, and not the policy's own due
        // date of 10 January. That lets one month be handled while the others stay pending.
        QCOMPARE(Almacen::yo().porId(p->id)->datos.at("gestionadas"),
                 (json::value(json::array{"2025-03-10"})));
        QCoreApplication::processEvents(); // the desk's queued redraw
        // The redraw refreshes the same screen object, which is why `s` can still be used below.
        QCOMPARE(c.pantalla(), s);
        QCOMPARE(s->izquierda()->titulo(), QStringLiteral("Renovaciones · Próximos 30 días (0)"));
        QCOMPARE(lineas(s->gestionadas()).last(), QStringLiteral("R:Ana+"));
        ListaRenovaciones* g = s->gestionadas();
        const int j = primeraRenovacion(g);
        clicEn(g, g->rectFila(j).topLeft() + ListaRenovaciones::rectCasilla().center());
        QCoreApplication::processEvents();
        QCOMPARE(s->izquierda()->titulo(), QStringLiteral("Renovaciones · Próximos 30 días (1)"));
        // A tap on the name opens the client's file.
        clicEn(s->pendientes(), s->pendientes()->rectFila(primeraRenovacion(s->pendientes())).center());
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>(ana->id));
    }

    void resumenDeLaCartera() {
        const RegistroPtr ana = cliente(QStringLiteral("Ana"));
        cliente(QStringLiteral("Solo anuladas"));
        // Due in 400 days: these two count as policies in force and add their premiums, 10 + 20,5
        // = 30,50 €, but stay out of the 30-day list.
        poliza(ana, kHoy.addDays(400), {{"ramo", "Vida"}, {"prima", "10"}});
        poliza(ana, kHoy.addDays(400), {{"ramo", "Automóvil"}, {"prima", "20,5"}});
        // Cancelled, so although it falls due tomorrow it appears neither among the figures nor
        // among the renewals.
        poliza(ana, kHoy.addDays(1), {{"ramo", "Hogar"}, {"estado", "Anulada"}});
        // 30 pending renewals in the coming days.
        for (int i = 0; i < 30; ++i)
            poliza(ana, kHoy.addDays(i % 28), {{"ramo", "Comunidad"}});
        std::unique_ptr<PantallaPestana> r(crearResumen());
        auto* resumen = qobject_cast<Resumen*>(r.get());
        QVERIFY(resumen);
        r->resize(640, 700);
        r->show();
        QCOMPARE(resumen->pagina()->titulo(), QStringLiteral("Resumen de la cartera"));
        QCOMPARE(resumen->pagina()->color(), QColor("#2E8B57"));
        QVERIFY(!resumen->pagina()->esIzquierda());
        const QStringList l = lineas(resumen->lista());
        // A client without policies still counts, hence 2. The 32 in force are 30 "Comunidad" plus
        // the two dated far ahead. The empty seventh line separates the figures from the renewals.
        QCOMPARE(l.mid(0, 7), (QStringList{"Clientes=2", "Seguros en vigor=32", "Autos=1", "Comunidades=30",
                                           "Vida=1", "Primas en vigor=30,50 €", ""}));
        QCOMPARE(l.at(7), QStringLiteral("RENOVACIONES DE LOS PRÓXIMOS 30 DÍAS (30)"));
        // Seven lines of figures and the heading make 8, followed by 25 renewals: the list stops
        // there although the heading gives the full 30.
        QCOMPARE(l.size(), 8 + 25);
        QCOMPARE(resumen->lista()->linea(resumen->lista()->numeroFilas() - 1).conCheck, false);
        // The group lines lead to their tab; "Ver todas" to the renewals.
        ListaRenovaciones* lista = resumen->lista();
        // Row 3 is "Comunidades=30", counting from "Clientes" at 0.
        clicEn(lista, lista->rectFila(3).center());
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("comunidades"));
        // The button's place depends on the width of the row and is relative to it; a null
        // rectangle would mean that the heading has no button.
        const QRect boton = lista->rectBoton(7, lista->viewport()->width());
        QVERIFY(!boton.isNull());
        clicEn(lista, lista->rectFila(7).topLeft() + boton.center());
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("renovaciones"));
        // A tap on a renewal opens the client's file.
        clicEn(lista, lista->rectFila(8).center());
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>(ana->id));
    }

    void resumenSinPendientes() {
        std::unique_ptr<PantallaPestana> r(crearResumen());
        auto* resumen = qobject_cast<Resumen*>(r.get());
        QVERIFY(resumen);
        QCOMPARE(lineas(resumen->lista()).mid(0, 2), (QStringList{"Clientes=0", "Seguros en vigor=0"}));
        QCOMPARE(lineas(resumen->lista()).last(),
                 QStringLiteral("No hay renovaciones pendientes en ese plazo."));
    }
};

QTEST_MAIN(TestSeccionRenovaciones)
#include "test_seccion_renovaciones.moc"
