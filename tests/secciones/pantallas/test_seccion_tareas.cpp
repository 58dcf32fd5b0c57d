// The tasks tab on real widgets: both layouts, ticking, the row's look and the editor.
#include "comun/estilo.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "secciones/pantallas/seccion_tareas.h"
#include "secciones_prueba.h"

#include <QApplication>

#include <QCheckBox>

// Today is Friday 7 March 2025.
namespace {

// Stores one task and returns its record, whose id the tests use to read it back. An empty
// argument leaves its key out instead of saving an empty text, so tarea("t") has a title and
// nothing else.
RegistroPtr tarea(const QString& titulo, const QString& fecha = {}, const QString& prioridad = {},
                  bool hecha = false, const QString& hechaEl = {}) {
    json::object d;
    d["titulo"] = aJ(titulo);
    if (!fecha.isEmpty()) d["fecha"] = aJ(fecha);
    if (!prioridad.isEmpty()) d["prioridad"] = aJ(prioridad);
    // A pending task has no "hecha" key at all. "hechaEl" is written independently of it, so a
    // test can store a pending task that still carries an old done date.
    if (hecha) d["hecha"] = true;
    if (!hechaEl.isEmpty()) d["hechaEl"] = aJ(hechaEl);
    return Almacen::yo().guardar("tarea", d);
}

} // namespace

// Tests store their tasks first, then build the screen through m_banco and read its lists, or
// click a row and look at the store. The titles and row counts they check depend on the store
// being empty when each test begins, so init and cleanup have to stay paired.
class TestSeccionTareas : public QObject {
    Q_OBJECT
    BancoSeccion<SeccionTareas> m_banco;

    // True gives the two-page layout, with pending tasks in lista(0) and done ones in lista(1).
    // False gives one page where lista(0) holds both.
    SeccionTareas* pantalla(bool ancho) { return m_banco.pantalla(ancho); }

private slots:
    // Runs once for the class, while init and cleanup run around each data row too.
    void initTestCase() { instalarTraducciones(); }
    void init() { m_banco.abrir(); }
    void cleanup() { m_banco.cerrar(); }

    void sinTareas_data() {
        QTest::addColumn<bool>("ancho");
        QTest::newRow("dos páginas") << true;
        QTest::newRow("una página") << false;
    }
    void sinTareas() {
        QFETCH(bool, ancho);
        SeccionTareas* s = pantalla(ancho);
        QCOMPARE(s->libro()->dosPaginas(), ancho);
        // The count covers pending tasks in both layouts, and only the wording changes with the
        // width.
        QCOMPARE(s->pagina(0)->titulo(),
                 ancho ? QStringLiteral("Tareas pendientes (0)") : QStringLiteral("Tareas (0 pendientes)"));
        QCOMPARE(contenido(s->lista(0), 0),
                 QStringLiteral("No hay tareas pendientes. Pulsa + para añadir una."));
        // The notice is itself a row, flagged vacio, so an empty list has a row count of 1 and not
        // 0.
        QVERIFY(s->lista(0)->fila(0).vacio);
        // One page: the empty line alone, no "HECHAS".
        QCOMPARE(s->lista(0)->numeroFilas(), 1);
        QVERIFY(botonDe(s->pagina(0), QStringLiteral("Nueva tarea")));
        if (ancho) {
            QCOMPARE(s->pagina(1)->titulo(), QStringLiteral("Tareas hechas"));
            // Tasks are created from the first page; the page of done tasks offers no buttons.
            QVERIFY(s->pagina(1)->acciones().isEmpty());
            QCOMPARE(contenido(s->lista(1), 0), QStringLiteral("Todavía no hay tareas hechas."));
        }
    }

    void limiteDeHechasEnUnaPagina_data() {
        QTest::addColumn<bool>("ancho");
        QTest::addColumn<int>("hechasListadas");
        QTest::newRow("dos páginas: todas") << true << 60;
        QTest::newRow("una página: las 50 últimas") << false << 50;
    }
    void limiteDeHechasEnUnaPagina() {
        QFETCH(bool, ancho);
        QFETCH(int, hechasListadas);
        // This single pending task takes row 0, which puts the "HECHAS" heading at row 1 on one
        // page and the first done task at row 2.
        tarea(QStringLiteral("pendiente"), QStringLiteral("2025-03-10"));
        // Done on 60 different days, stored oldest last so that the order is the list's own work.
        for (int k = 0; k < 60; ++k)
            tarea(QStringLiteral("hecha %1").arg(k), {}, {}, true, fIso(QDate(2025, 3, 1).addDays(-k)));
        SeccionTareas* s = pantalla(ancho);
        QCOMPARE(s->pagina(0)->titulo(),
                 ancho ? QStringLiteral("Tareas pendientes (1)") : QStringLiteral("Tareas (1 pendientes)"));
        ListaSeccion* hechas = ancho ? s->lista(1) : s->lista(0);
        const int primera = ancho ? 0 : 2; // after the pending task and "HECHAS"
        if (!ancho) QCOMPARE(contenido(hechas, 1), QStringLiteral("HECHAS"));
        // On one page that is 2 + 50 = 52 rows, on two pages 0 + 60 = 60. The heading and the
        // pending task do not use up the limit of 50.
        QCOMPARE(hechas->numeroFilas(), primera + hechasListadas);
        // "hecha 0" was done on 1 March and each higher number one day earlier, so the newest
        // comes first and the cut drops the oldest: the last row is "hecha 49" on one page and
        // "hecha 59" on two.
        QCOMPARE(contenido(hechas, primera), QStringLiteral("hecha 0"));
        QCOMPARE(contenido(hechas, hechas->numeroFilas() - 1),
                 QStringLiteral("hecha %1").arg(hechasListadas - 1));
    }

    void marcarYDesmarcarConLaCasilla() {
        // The task is pending but already has a done date from 2024, so ticking has to replace
        // that date and not merely fill in a missing one.
        const RegistroPtr t = tarea(QStringLiteral("Llamar a Mapfre"), QStringLiteral("2025-03-20"), {},
                                    false, QStringLiteral("2024-11-11"));
        SeccionTareas* s = pantalla(true);
        QCOMPARE(contenido(s->lista(0), 0), QStringLiteral("Llamar a Mapfre"));
        QVERIFY(!s->lista(0)->fila(0).marcada);
        clicCasilla(s->lista(0), 0);
        // Read again by id, so the checks look at what the store holds after the click and not at
        // the record kept in t.
        RegistroPtr r = Almacen::yo().porId(t->id);
        QVERIFY(r->b("hecha"));
        QCOMPARE(r->s("hechaEl"), QStringLiteral("2025-03-07"));
        QCOMPARE(r->s("fecha"), QStringLiteral("2025-03-20"));
        // The click is checked against the store first; the lists are read only after this
        // explicit refresh.
        s->refrescar();
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Tareas pendientes (0)"));
        QCOMPARE(contenido(s->lista(1), 0), QStringLiteral("Llamar a Mapfre"));
        QVERIFY(s->lista(1)->fila(0).marcada);

        // Unticked a week later: back to pending, keeping the day it was done.
        m_banco.entorno().reloj().avanzar(7LL * 24 * 3600 * 1000);
        // The clock now stands at 14 March, so a done date rewritten by unticking would show up as
        // 2025-03-14 in the check below.
        clicCasilla(s->lista(1), 0);
        r = Almacen::yo().porId(t->id);
        QVERIFY(!r->b("hecha"));
        QCOMPARE(r->s("hechaEl"), QStringLiteral("2025-03-07"));
        s->refrescar();
        QCOMPARE(contenido(s->lista(0), 0), QStringLiteral("Llamar a Mapfre"));
        QCOMPARE(contenido(s->lista(1), 0), QStringLiteral("Todavía no hay tareas hechas."));
    }

    // Title colour depends on priority alone: red for Alta, grey for Baja, dark for Normal or
    // none. The red date depends on the day and on the task being pending, so the two columns vary
    // separately.
    void aspectoDeLaFila_data() {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("prioridad");
        QTest::addColumn<bool>("hecha");
        QTest::addColumn<QString>("texto"); // content of the line
        QTest::addColumn<QString>("colorTitulo");
        QTest::addColumn<bool>("fechaRoja");
        QTest::newRow("vencida ayer") << "2025-03-06"
                                      << "Normal" << false << "t"
                                      << "#1f2a36" << true;
        QTest::newRow("para hoy") << "2025-03-07"
                                  << "Baja" << false << "t"
                                  << "#5e6b78" << false;
        QTest::newRow("alta") << "2025-03-08"
                              << "Alta" << false << "! t"
                              << "#c0392b" << false;
        QTest::newRow("sin prioridad") << "2025-03-08"
                                       << "" << false << "t"
                                       << "#1f2a36" << false;
        // The date is over two months past, yet being done keeps it from turning red.
        QTest::newRow("hecha y vencida no es roja") << "2025-01-01"
                                                    << "Normal" << true << "t"
                                                    << "#1f2a36" << false;
    }
    void aspectoDeLaFila() {
        QFETCH(QString, fecha);
        QFETCH(QString, prioridad);
        QFETCH(bool, hecha);
        QFETCH(QString, texto);
        QFETCH(QString, colorTitulo);
        QFETCH(bool, fechaRoja);
        tarea(QStringLiteral("t"), fecha, prioridad, hecha, hecha ? QStringLiteral("2025-01-02") : QString());
        SeccionTareas* s = pantalla(true);
        const LineaSeccion& f = s->lista(hecha ? 1 : 0)->fila(0);
        QCOMPARE(contenido(s->lista(hecha ? 1 : 0), 0), texto);
        // The title is the last piece of the line, not the first, because Alta puts a "! " before
        // it.
        const Trozo& titulo = f.lineas[0].last();
        QCOMPARE(titulo.color.name(), colorTitulo);
        QCOMPARE(titulo.tachado, hecha);
        QCOMPARE(titulo.letra, hecha ? Trozo::Letra::normal : Trozo::Letra::seminegrita);
        QCOMPARE(f.extremo.size(), 1);
        QCOMPARE(f.extremo[0].texto, fFecha(QDate::fromString(fecha, Qt::ISODate)));
        // Comparing the equality with the expected flag checks both directions: an overdue date
        // must have the section colour and any other date must not.
        QCOMPARE(f.extremo[0].color == QColor(estilo::colorTareas), fechaRoja);
        QCOMPARE(f.extremo[0].letra == Trozo::Letra::pequenaNegrita, fechaRoja);
    }

    // The category follows the title after two spaces. Without a date the right end of the row has
    // no pieces at all, not an empty one.
    void categoriaEntreCorchetes() {
        json::object d{{"titulo", "Pedir tarifas"}, {"categoria", "Oficina"}};
        Almacen::yo().guardar("tarea", d);
        SeccionTareas* s = pantalla(false);
        QCOMPARE(contenido(s->lista(0), 0), QStringLiteral("Pedir tarifas  [Oficina]"));
        QVERIFY(s->lista(0)->fila(0).extremo.isEmpty());
    }

    void nuevaTareaDesdeLaCabecera() {
        SeccionTareas* s = pantalla(true);
        FormularioVisto visto;
        // The answer is set up before the click that opens the form. Checking *abierto afterwards
        // proves that the form appeared and that visto was filled from it.
        auto abierto = responderFormulario(&visto, [](Formulario* f) {
            escribir(f, QStringLiteral("titulo"), QStringLiteral("Revisar cartera"));
            f->fijar(QStringLiteral("hecha"), true);
            f->aceptar();
        });
        botonDe(s->pagina(0), QStringLiteral("Nueva tarea"))->click();
        QVERIFY(*abierto);
        QCOMPARE(visto.titulo, QStringLiteral("Nueva tarea"));
        // A task not yet stored has nothing to delete, so the form offers no delete button; the
        // editing test below expects one.
        QVERIFY(!visto.borrar);
        QCOMPARE(visto.color, QColor(estilo::colorTareas));
        QCOMPARE(textoDeMapa(visto.valores, "prioridad"), QStringLiteral("Normal"));
        const QList<RegistroPtr> l = Almacen::yo().lista("tarea");
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0]->s("titulo"), QStringLiteral("Revisar cartera"));
        // Saved done: done today.
        QCOMPARE(l[0]->s("hechaEl"), QStringLiteral("2025-03-07"));
    }

    void editarDesdeLaFila_data() {
        QTest::addColumn<bool>("hechaAntes");
        QTest::addColumn<bool>("hechaDespues");
        QTest::addColumn<QString>("hechaEl");
        QTest::newRow("marcar en el editor") << false << true << "2025-03-07";
        QTest::newRow("guardar una hecha que sigue hecha") << true << true << "2025-02-01";
        QTest::newRow("desmarcar en el editor") << true << false << "2025-02-01";
    }
    void editarDesdeLaFila() {
        QFETCH(bool, hechaAntes);
        QFETCH(bool, hechaDespues);
        QFETCH(QString, hechaEl);
        // A task done earlier gets 1 February as its date, which differs from today, so a kept
        // date and a rewritten one cannot be confused.
        const RegistroPtr t = tarea(QStringLiteral("t"), {}, QStringLiteral("Alta"), hechaAntes,
                                    hechaAntes ? QStringLiteral("2025-02-01") : QString());
        SeccionTareas* s = pantalla(true);
        FormularioVisto visto;
        auto abierto = responderFormulario(&visto, [hechaDespues](Formulario* f) {
            f->fijar(QStringLiteral("hecha"), hechaDespues);
            f->aceptar();
        });
        // The row to click is in the list that matches the state before editing.
        clicFila(s->lista(hechaAntes ? 1 : 0), 0);
        QVERIFY(*abierto);
        QCOMPARE(visto.titulo, QStringLiteral("Tarea"));
        QVERIFY(visto.borrar);
        const RegistroPtr r = Almacen::yo().porId(t->id);
        QCOMPARE(r->b("hecha"), hechaDespues);
        QCOMPARE(r->s("hechaEl"), hechaEl);
        // Saving from the editor replaces the record under its id and must not add a second task.
        QCOMPARE(Almacen::yo().lista("tarea").size(), 1);
    }

    void borrarYCancelar() {
        const RegistroPtr t = tarea(QStringLiteral("t"));
        SeccionTareas* s = pantalla(false);
        auto cancelado = responderFormulario(nullptr, [](Formulario* f) { f->reject(); });
        clicFila(s->lista(0), 0);
        QVERIFY(*cancelado);
        // Cancelling leaves the stored record equal to the one saved at the start.
        QCOMPARE(Almacen::yo().porId(t->id), t);
        auto borrado = responderFormulario(nullptr, [](Formulario* f) {
            // Deleting asks for confirmation, so the reply that presses the "si" button is
            // arranged before pedirBorrar is called.
            responder<QDialog>([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("si"))->click(); });
            f->pedirBorrar();
        });
        clicFila(s->lista(0), 0);
        QVERIFY(*borrado);
        // Deletion marks the record: porId still finds it, with borrado set.
        QVERIFY(Almacen::yo().porId(t->id)->borrado);
    }

    // The same screen object changes layout in both directions, and its lists must be filled again
    // each time without building a new screen.
    void cambioDeAnchoConservaLaPantalla() {
        tarea(QStringLiteral("a"));
        tarea(QStringLiteral("b"), {}, {}, true, QStringLiteral("2025-01-01"));
        SeccionTareas* s = pantalla(true);
        QVERIFY(s->fijarAncho(false));
        QVERIFY(!s->libro()->dosPaginas());
        QCOMPARE(textos(s->lista(0)).size(), 3); // a, HECHAS, b
        // Back on two pages, "b" is row 0 of the second list because the "HECHAS" heading exists
        // only on one page.
        QVERIFY(s->fijarAncho(true));
        QVERIFY(s->libro()->dosPaginas());
        QCOMPARE(contenido(s->lista(1), 0), QStringLiteral("b"));
    }
};

// Widgets need a QApplication, which this macro creates. The moc include after it is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSeccionTareas)
#include "test_seccion_tareas.moc"
