/*
 * Exercises the one policies screen that serves eight tabs: its list, filters, totals and right
 * page. Tests save clients and policies, make the screen with pantalla() in one or two pages,
 * click or type, and read back filtro(), the row texts and Nav. The screen stands alone without
 * the desk around it, so tests call refrescar() themselves after changing the store behind its
 * back. Choosing a row depends on the width: with two pages it becomes seleccionada() and fills
 * the right page, with one it opens the client's file through Nav.
 */
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/vacio.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "marco/catalogo_pestanas.h"
#include "marco/nav.h"
#include "seccion_agenda/pantallas/agenda_prueba.h"
#include "seguros/pantallas/desplegable.h"
#include "seguros/pantallas/lista_polizas.h"
#include "seguros/pantallas/seccion_polizas.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// Today is Friday 7 March 2025 (the test environment's clock).
namespace {

// Must agree with the environment's clock, because due dates are built from it and their colours
// depend on the days left.
const QDate kHoy(2025, 3, 7);

// The default first name is why a client saved as "García" appears as "García, Ana".
RegistroPtr cliente(const QString& apellidos, const QString& nombre = QStringLiteral("Ana")) {
    return Almacen::yo().guardar(QStringLiteral("cliente"),
                                 json::object{{"nombre", aJ(nombre)}, {"apellidos", aJ(apellidos)}});
}

// The fields come by value, so the caller's object is not altered. Client and branch are always
// set from the arguments, but the state is filled in only when absent, which lets a test save a
// cancelled policy by passing "Anulada".
RegistroPtr poliza(const RegistroPtr& c, const QString& ramo, json::object mas = {}) {
    mas["clienteId"] = aJ(c->id);
    mas["ramo"] = aJ(ramo);
    if (!mas.contains("estado")) mas["estado"] = "Vigente";
    return Almacen::yo().guardar(QStringLiteral("poliza"), mas);
}

// Writes the settings with the given branches and Mapfre as the only company. Tests that check
// what a drop-down offers call it first, so that the entries do not hang on default settings.
void ajustes(const QStringList& ramos) {
    json::array r;
    for (const QString& x : ramos)
        r.emplace_back(aJ(x));
    Almacen::yo().guardarConfig(
        {{"ramos", r}, {"companias", json::array{json::object{{"nombre", "Mapfre"}}}}});
}

// The screen of a tab as the desk makes it, shown at the size the desk would give it.
std::unique_ptr<SeccionPolizas> pantalla(const QString& tab, bool ancho) {
    Pestana p;
    for (const Pestana& x : todasLasPestanas())
        if (x.id == tab) p = x;
    // The width is given twice, as the flag for the layout and as a matching size below, since
    // there is no desk here to keep them in step. If the screen is of another kind the result is
    // null.
    auto* s = qobject_cast<SeccionPolizas*>(crearPantalla(p, ancho));
    if (!s) return nullptr;
    s->resize(ancho ? 1320 : 540, 700);
    s->show();
    // One turn of the event loop lets the show and layout events through, so that row rectangles
    // and visibility can be relied on by the clicks that follow.
    QTest::qWait(1);
    return std::unique_ptr<SeccionPolizas>(s);
}

QStringList titulos(ListaPolizas* l) {
    QStringList res;
    for (int i = 0; i < l->numeroFilas(); ++i)
        res << l->texto(i).titulo;
    return res;
}

// The page's actions are told apart by their tooltips; comparing the list checks their number and
// order too, on which the tests that fetch a button by position depend.
QStringList tooltips(const QList<QWidget*>& botones) {
    QStringList res;
    for (QWidget* b : botones)
        res << b->toolTip();
    return res;
}

// Opens a drop-down with a click and picks an entry from its menu.
void elegir(Desplegable* d, const QString& entrada) {
    // The answer is armed first because the menu opens during the click; armed afterwards it would
    // come too late.
    alAbrirseMenu(entrada);
    QTest::mouseClick(d, Qt::LeftButton);
}

} // namespace

class TestSeccionPolizas : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    void initTestCase() {
        instalarTraducciones();
        cargarFuenteIconos();
    }
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() { m_entorno.reset(); }

    // The tab "polizas" has an empty group, since it takes in all the branches; in the other seven
    // the group equals the tab's name. Titles end in (0) because nothing is saved here.
    void ochoPestanasUnaPantalla_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QColor>("color");
        QTest::newRow("polizas") << "polizas"
                                 << ""
                                 << "Pólizas (0)" << QColor("#455A64");
        QTest::newRow("autos") << "autos"
                               << "autos"
                               << "Autos (0)" << QColor("#1F7A8C");
        QTest::newRow("hogar") << "hogar"
                               << "hogar"
                               << "Hogar (0)" << QColor("#8D6E63");
        QTest::newRow("comunidades") << "comunidades"
                                     << "comunidades"
                                     << "Comunidades (0)" << QColor("#5C6BC0");
        QTest::newRow("comercio") << "comercio"
                                  << "comercio"
                                  << "Comercio (0)" << QColor("#00897B");
        QTest::newRow("vida") << "vida"
                              << "vida"
                              << "Vida (0)" << QColor("#AD1457");
        QTest::newRow("salud") << "salud"
                               << "salud"
                               << "Salud (0)" << QColor("#2E7D32");
        QTest::newRow("otros") << "otros"
                               << "otros"
                               << "Otros ramos (0)" << QColor("#6D4C41");
    }
    void ochoPestanasUnaPantalla() {
        QFETCH(QString, tab);
        QFETCH(QString, grupo);
        QFETCH(QString, titulo);
        QFETCH(QColor, color);
        auto s = pantalla(tab, true);
        QVERIFY(s);
        QCOMPARE(s->grupo(), grupo);
        QCOMPARE(s->libro()->izquierda()->titulo(), titulo);
        QCOMPARE(s->libro()->izquierda()->color(), color);
        QCOMPARE(s->libro()->izquierda()->acciones().size(), 1);
        QCOMPARE(s->libro()->izquierda()->acciones().first()->objectName(), QStringLiteral("imprimir"));
        QCOMPARE(s->paginaDerecha()->titulo(), QStringLiteral("Póliza"));
        QVERIFY(s->paginaDerecha()->acciones().isEmpty());
        // The hint and the empty notice are compared with the functions that produce them, so this
        // checks that the screen passes its own group, not the wording.
        QCOMPARE(s->busqueda()->placeholderText(), pistaBusqueda(grupo));
        QVERIFY(s->vacio()->isVisible());
        QCOMPARE(s->vacio()->mensaje(), textoSinPolizas(grupo, false));
        QVERIFY(!s->botonQuitar()->isVisible());
        QCOMPARE(s->desplegableEstado()->textoMostrado(), QStringLiteral("En vigor y en trámite"));
        QCOMPARE(s->desplegableCompania()->textoMostrado(), QStringLiteral("Todas las compañías"));
    }

    void autosPorMatricula() {
        const RegistroPtr zoe = cliente(QStringLiteral("Zapata")), ana = cliente(QStringLiteral("Abad"));
        // Four policies are saved and three listed: the motorbike counts as motor and the home
        // policy does not. The order goes by plate, not by client, with the missing plate first,
        // so Zapata's 1234ABC comes before Abad's 5678BCD.
        poliza(ana, QStringLiteral("Automóvil"), {{"matricula", "5678BCD"}});
        poliza(zoe, QStringLiteral("Automóvil"));
        poliza(zoe, QStringLiteral("Moto"), {{"matricula", "1234ABC"}});
        poliza(zoe, QStringLiteral("Hogar"));
        auto s = pantalla(QStringLiteral("autos"), true);
        QCOMPARE(titulos(s->lista()), (QStringList{"(sin matrícula)", "1234ABC", "5678BCD"}));
        QCOMPARE(s->libro()->izquierda()->titulo(), QStringLiteral("Autos (3)"));
        QCOMPARE(s->totales()->text(), QStringLiteral("3 pólizas"));
        // Motor lines are a ruled line taller: plate, client, data.
        QCOMPARE(s->lista()->rectFila(0).height(), 90);
        QVERIFY(!s->vacio()->isVisible());
    }

    void unRamoSinDesplegable() {
        ajustes({QStringLiteral("Hogar"), QStringLiteral("Automóvil")});
        const RegistroPtr c = cliente(QStringLiteral("Pérez"));
        poliza(c, QStringLiteral("Hogar"));
        auto s = pantalla(QStringLiteral("hogar"), true);
        // Of the two branches in the settings only "Hogar" belongs to this tab, and a choice of
        // one is no choice, so the drop-down is hidden. Saving a policy of a second home branch
        // makes it appear after the refresh.
        QVERIFY(!s->desplegableRamo()->isVisible());
        QCOMPARE(s->lista()->texto(0).junto, QString());
        poliza(c, QStringLiteral("Vivienda habitual"));
        s->refrescar();
        QVERIFY(s->desplegableRamo()->isVisible());
        QCOMPARE(s->desplegableRamo()->textoMostrado(), QStringLiteral("Todos (hogar)"));
        QCOMPARE(s->lista()->texto(1).junto, QString());
        // Choosing a branch filters by it exactly.
        elegir(s->desplegableRamo(), QStringLiteral("Vivienda habitual"));
        QCOMPARE(s->filtro().ramo, QStringLiteral("Vivienda habitual"));
        QCOMPARE(s->lista()->numeroFilas(), 1);
        // A drop-down that is filtering takes the screen's colour on its border; the one for
        // companies, with no choice made, keeps the neutral one.
        QCOMPARE(s->desplegableRamo()->colorBorde(), s->color());
        QCOMPARE(s->desplegableCompania()->colorBorde(), QColor("#CFE0EE"));
    }

    // A filter whose value the entries no longer hold (another computer moved its last policy)
    // is still in force: the drop-down shows that value, never the first entry, and offers it.
    void filtroSinSuEntrada() {
        ajustes({QStringLiteral("Hogar"), QStringLiteral("Automóvil")});
        const RegistroPtr c = cliente(QStringLiteral("Pérez"));
        poliza(c, QStringLiteral("Hogar"), {{"compania", "Mapfre"}});
        const RegistroPtr vivienda = poliza(c, QStringLiteral("Vivienda habitual"), {{"compania", "Ocaso"}});
        auto s = pantalla(QStringLiteral("hogar"), true);
        elegir(s->desplegableRamo(), QStringLiteral("Vivienda habitual"));
        elegir(s->desplegableCompania(), QStringLiteral("Ocaso"));
        QCOMPARE(s->lista()->numeroFilas(), 1);
        // Works on a copy of the record's data and saves it under the same id, so the policy
        // changes branch and company instead of a second one being added. No policy is then left
        // with either filtered value.
        json::object datos = vivienda->datos;
        datos["ramo"] = "Hogar";
        datos["compania"] = "Mapfre";
        Almacen::yo().guardar(QStringLiteral("poliza"), datos, vivienda->id);
        s->refrescar();
        QCOMPARE(s->lista()->numeroFilas(), 0);
        // With one home branch left the drop-down would normally hide, but then the filter that
        // empties the list could not be seen or undone.
        QVERIFY(s->desplegableRamo()->isVisible());
        QCOMPARE(s->desplegableRamo()->textoMostrado(), QStringLiteral("Vivienda habitual"));
        QCOMPARE(s->desplegableRamo()->colorBorde(), s->color());
        QCOMPARE(s->desplegableCompania()->textoMostrado(), QStringLiteral("Ocaso"));
        QStringList vistas;
        QString marcada;
        alAbrirseMenu(QStringLiteral("Todas las compañías"), &vistas, &marcada);
        QTest::mouseClick(s->desplegableCompania(), Qt::LeftButton);
        // Mapfre comes from the settings and the policies; Ocaso is there only because the filter
        // still holds it, and it is the entry ticked. Choosing the first entry sets the filter to
        // an empty string, which stands for no filter.
        QCOMPARE(vistas, (QStringList{"Todas las compañías", "Mapfre", "Ocaso"}));
        QCOMPARE(marcada, QStringLiteral("Ocaso"));
        QCOMPARE(s->filtro().compania, QString());
        QCOMPARE(s->desplegableCompania()->textoMostrado(), QStringLiteral("Todas las compañías"));
    }

    void grupoEnteroDesdePolizas() {
        const RegistroPtr c = cliente(QStringLiteral("Pérez"));
        poliza(c, QStringLiteral("Hogar"));
        poliza(c, QStringLiteral("Seguro de vivienda"));
        poliza(c, QStringLiteral("Automóvil"));
        auto s = pantalla(QStringLiteral("polizas"), true);
        QCOMPARE(s->lista()->numeroFilas(), 3);
        elegir(s->desplegableRamo(), QStringLiteral("Hogar (todos)"));
        // The "g:" prefix marks a filter by whole group, as opposed to one exact branch. It takes
        // in "Hogar" and "Seguro de vivienda", so 2 of the 3 policies stay.
        QCOMPARE(s->filtro().ramo, QStringLiteral("g:hogar"));
        QCOMPARE(s->lista()->numeroFilas(), 2);
        QCOMPARE(s->libro()->izquierda()->titulo(), QStringLiteral("Pólizas (2)"));
        // On the tab "polizas" every line names its branch.
        QCOMPARE(s->lista()->texto(1).junto, QStringLiteral("Seguro de vivienda"));
    }

    void anuladasYQuitarFiltros() {
        const RegistroPtr c = cliente(QStringLiteral("Pérez"));
        poliza(c, QStringLiteral("Hogar"), {{"prima", "100"}});
        poliza(c, QStringLiteral("Hogar"), {{"prima", "250"}, {"estado", "Anulada"}});
        auto s = pantalla(QStringLiteral("hogar"), false);
        // The screen starts with the filter "activas", which leaves the cancelled policy out.
        QCOMPARE(s->totales()->text(), QStringLiteral("1 póliza · primas 100,00 €"));
        elegir(s->desplegableEstado(), QStringLiteral("Anuladas"));
        QCOMPARE(s->filtro().estado, QStringLiteral("Anulada"));
        QCOMPARE(s->totales()->text(), QStringLiteral("1 póliza"));
        QVERIFY(s->botonQuitar()->isVisible());
        elegir(s->desplegableEstado(), QStringLiteral("Todas"));
        // Cancelled premiums are not added: both policies are counted, yet the sum is still 100,
        // not 350. For the same reason the line above, with only the cancelled one listed, shows
        // no sum at all.
        QCOMPARE(s->totales()->text(), QStringLiteral("2 pólizas · primas 100,00 €"));
        QTest::keyClicks(s->busqueda(), QStringLiteral("zzz"));
        QCOMPARE(s->vacio()->mensaje(), QStringLiteral("Ninguna póliza cumple esos filtros."));
        QVERIFY(s->vacio()->isVisible());
        QTest::mouseClick(s->botonQuitar(), Qt::LeftButton);
        QCOMPARE(s->busqueda()->text(), QString());
        QVERIFY(!s->filtro().activos());
        // Removing the filters goes back to the starting state "activas", not to "Todas", so one
        // policy is listed and the button hides again.
        QCOMPARE(s->filtro().estado, QStringLiteral("activas"));
        QVERIFY(!s->botonQuitar()->isVisible());
        QCOMPARE(s->lista()->numeroFilas(), 1);
    }

    void busquedaEnAutos() {
        const RegistroPtr garcia = cliente(QStringLiteral("García"));
        const RegistroPtr lopez = cliente(QStringLiteral("López"));
        poliza(garcia, QStringLiteral("Automóvil"), {{"matricula", "1234ABC"}});
        poliza(lopez, QStringLiteral("Automóvil"), {{"matricula", "9876XYZ"}});
        auto s = pantalla(QStringLiteral("autos"), true);
        QVERIFY(!s->borrarBusqueda()->isVisible());
        // The leading blanks are trimmed from the filter. Each word may match a different field,
        // "garcia" the client's name without its accent and "1234" the plate, and both must match,
        // so López's car is left out.
        QTest::keyClicks(s->busqueda(), QStringLiteral("  garcia 1234"));
        QCOMPARE(s->filtro().texto, QStringLiteral("garcia 1234"));
        QCOMPARE(titulos(s->lista()), QStringList{"1234ABC"});
        QVERIFY(s->borrarBusqueda()->isVisible());
        QVERIFY(s->botonQuitar()->isVisible());
        s->borrarBusqueda()->trigger();
        QCOMPARE(s->busqueda()->text(), QString());
        QCOMPARE(s->lista()->numeroFilas(), 2);
        QVERIFY(!s->borrarBusqueda()->isVisible());
    }

    void tocarEnDosPaginas() {
        const RegistroPtr c = cliente(QStringLiteral("García"));
        const RegistroPtr p =
            poliza(c, QStringLiteral("Automóvil"), {{"matricula", "1234ABC"}, {"compania", "Mapfre"}});
        poliza(c, QStringLiteral("Automóvil"), {{"matricula", "5555AAA"}, {"estado", "Anulada"}});
        auto s = pantalla(QStringLiteral("autos"), true);
        clicEn(s->lista(), s->lista()->rectFila(0).center());
        QCOMPARE(s->seleccionada(), std::optional<QString>(p->id));
        QVERIFY(s->lista()->marcada(0));
        QCOMPARE(s->paginaDerecha()->titulo(), QStringLiteral("1234ABC"));
        QCOMPARE(
            tooltips(s->paginaDerecha()->acciones()),
            (QStringList{"Abrir la página del seguro", "Modificar el seguro", "Abrir la ficha del cliente"}));
        QVERIFY(s->paginaDerecha()->findChild<QWidget*>(QStringLiteral("detalle")));
        // With two pages the click stays on this screen: Nav still holds the tab it had before.
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("agenda"));
        // The selection stays while the filters change, even when its line is no longer listed.
        elegir(s->desplegableEstado(), QStringLiteral("Anuladas"));
        QCOMPARE(titulos(s->lista()), QStringList{"5555AAA"});
        QCOMPARE(s->seleccionada(), std::optional<QString>(p->id));
        QCOMPARE(s->paginaDerecha()->titulo(), QStringLiteral("1234ABC"));
        // The person button opens the client's file.
        auto* ficha = qobject_cast<QToolButton*>(s->paginaDerecha()->acciones().value(2));
        QVERIFY(ficha);
        QTest::mouseClick(ficha, Qt::LeftButton);
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>(c->id));
        // Deleted elsewhere: the right page says so and offers nothing.
        Almacen::yo().borrar(p->id);
        // The selection still names the deleted policy, so the refresh must find it gone and put
        // the notice where the details were.
        s->refrescar();
        QVERIFY(s->paginaDerecha()->acciones().isEmpty());
        QVERIFY(s->paginaDerecha()->findChild<Vacio*>(QStringLiteral("vacioDetalle")));
    }

    // "Modificar el seguro" opens the client file's policy editor on the chosen policy.
    void modificarDesdeLaPaginaDerecha() {
        const RegistroPtr c = cliente(QStringLiteral("García"));
        const RegistroPtr p =
            poliza(c, QStringLiteral("Hogar"), {{"numero", "1"}, {"vencimiento", "2025-06-01"}});
        auto s = pantalla(QStringLiteral("hogar"), true);
        clicEn(s->lista(), s->lista()->rectFila(0).center());
        auto* editar = qobject_cast<QToolButton*>(s->paginaDerecha()->acciones().value(1));
        QVERIFY(editar);
        QCOMPARE(editar->toolTip(), QStringLiteral("Modificar el seguro"));
        QTest::mouseClick(editar, Qt::LeftButton);
        // The editor opens once the click is over: the form is handled from its own loop.
        QString titulo;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            f->aceptar();
            // A form that refuses its values must not leave the test waiting on it.
            if (f->isVisible()) f->reject();
        });
        // Runs the opening that the click left pending; the handler armed above then accepts the
        // form, so all is over when this returns.
        QCoreApplication::processEvents();
        QCOMPARE(titulo, QStringLiteral("Seguro"));
        // p is the record as it was first saved, so a later mod in the store proves that accepting
        // the form wrote the policy again. The client must survive that saving.
        QVERIFY(Almacen::yo().porId(p->id)->mod > p->mod);
        QCOMPARE(Almacen::yo().porId(p->id)->s("clienteId"), c->id);
    }

    void tocarEnUnaPagina() {
        const RegistroPtr c = cliente(QStringLiteral("García"));
        poliza(c, QStringLiteral("Hogar"));
        auto s = pantalla(QStringLiteral("hogar"), false);
        QVERIFY(!s->paginaDerecha());
        clicEn(s->lista(), s->lista()->rectFila(0).center());
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("clientes"));
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>(c->id));
        // There is no right page to fill, so the click goes straight to the client's file and
        // leaves no selection behind.
        QCOMPARE(s->seleccionada(), std::nullopt);
    }

    // Crossing the two-page width keeps the filters and the selection.
    void cambiarDeAncho() {
        const RegistroPtr c = cliente(QStringLiteral("García"));
        const RegistroPtr p = poliza(c, QStringLiteral("Hogar"));
        auto s = pantalla(QStringLiteral("hogar"), true);
        clicEn(s->lista(), s->lista()->rectFila(0).center());
        QTest::keyClicks(s->busqueda(), QStringLiteral("garc"));
        // The screen answers true when it takes on the new width itself, which lets the same
        // object, with its filters and selection, go on being used.
        QVERIFY(s->fijarAncho(false));
        QVERIFY(!s->libro()->dosPaginas());
        QCOMPARE(s->busqueda()->text(), QStringLiteral("garc"));
        QVERIFY(s->fijarAncho(true));
        // The right page is made again from the selection that was kept. A home policy has no
        // plate, so its title is the client's name.
        QCOMPARE(s->paginaDerecha()->titulo(), QStringLiteral("García, Ana"));
        QCOMPARE(s->seleccionada(), std::optional<QString>(p->id));
    }

    void coloresDeLaFecha() {
        const RegistroPtr c = cliente(QStringLiteral("García"));
        // The dates fall on 12 March, 27 March and 16 April, and the rows follow that order. At 5
        // days the date is orange and bold, at 20 orange only, and at 40 it has the ordinary grey.
        for (int dias : {5, 20, 40})
            poliza(c, QStringLiteral("Hogar"),
                   {{"vencimiento", aJ(kHoy.addDays(dias).toString(Qt::ISODate))}});
        auto s = pantalla(QStringLiteral("hogar"), true);
        QCOMPARE(s->lista()->numeroFilas(), 3);
        QCOMPARE(QColor(s->lista()->texto(0).colorFecha), QColor("#E07B1F"));
        QVERIFY(s->lista()->texto(0).fechaNegrita);
        QCOMPARE(QColor(s->lista()->texto(1).colorFecha), QColor("#E07B1F"));
        QVERIFY(!s->lista()->texto(1).fechaNegrita);
        QCOMPARE(QColor(s->lista()->texto(2).colorFecha), QColor("#5E6B78"));
    }
};

QTEST_MAIN(TestSeccionPolizas)
#include "test_seccion_polizas.moc"
