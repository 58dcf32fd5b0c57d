// Deleting one day of a repeating appointment from the day, week and month views: the question,
// each of its answers, and undoing what was done.
#include "agenda_prueba.h"
#include "comun/estilo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "main/pantallas/carpeta.h"
#include "seccion_agenda/contenido_dia.h"
#include "seccion_agenda/pantallas/bloque_dias.h"
#include "seccion_agenda/pantallas/editar_cita.h"
#include "seccion_agenda/pantallas/mes.h"
#include "seccion_agenda/pantallas/pagina_dia.h"
#include "seccion_agenda/pantallas/seccion_agenda.h"

#include <QPushButton>

// Test data columns are stored as metatypes, so both enums must be declared before addColumn and
// QFETCH can carry them.
Q_DECLARE_METATYPE(Vista)
Q_DECLARE_METATYPE(BorrarSerie)

// Today is Friday 7 March 2025.
namespace {

// The second day of a weekly series that starts on 3 March, so that taking it out leaves a day
// before it and another after it to check.
const QDate kLunes(2025, 3, 10);

// Runs `accion` on the next modal dialog named `nombre`; `visto` turns true when it came.
void alAbrirseDialogo(const QString& nombre, std::function<void(QDialog*)> accion, bool* visto,
                      int intentos = 200) {
    // Polls with zero timers, each pass queuing the next with one attempt less. The timers also
    // run in the nested event loop of a modal dialog, which is where the wait takes place.
    // `nombre` and `accion` are copied into the timer, but `visto` is a pointer and must outlive
    // the wait.
    QTimer::singleShot(0, [=] {
        // While the question has not come up yet, the active modal widget can still be the form
        // underneath, so the name is compared as well as the type.
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && d->objectName() == nombre) {
            *visto = true;
            accion(d);
            return;
        }
        // With no attempts left, the open dialogs are rejected so that their event loops end.
        // Otherwise the test would hang instead of failing.
        if (intentos > 0)
            alAbrirseDialogo(nombre, accion, visto, intentos - 1);
        else
            while (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                m->reject(); // the test then fails on `visto`
    });
}

// The first row with that hour mark, or -1 when there is none.
int filaDeHora(const CuerpoDia* l, const QString& marca) {
    for (int i = 0; i < l->filas().size(); ++i)
        if (l->filas()[i].textoMarca == marca) return i;
    return -1;
}

// processEvents alone leaves deferred deletions pending, so they are sent first. After this, a
// search for a widget does not find one that was already waiting to be deleted.
void borrarPendientes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The days taken out of the series, as ISO text, so that a failed comparison prints readable
// dates.
QStringList diasDe(const RegistroPtr& r) {
    QStringList res;
    for (const QDate& d : excepcionesCita(*r))
        res << d.toString(Qt::ISODate);
    return res;
}

} // namespace

class TestBorrarSerie : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

    // Clicks the appointment as it falls on Monday 10 March in the view shown.
    static void clicEnLaCitaDelLunes(SeccionAgenda& s, Vista vista) {
        if (vista == Vista::semana) {
            BloqueDias* b = s.bloque(0);
            // A failed check leaves only this helper, not the test that called it. The test then
            // stops at its own check that the form opened.
            QVERIFY(b);
            for (int i = 0; i < b->lineas().size(); ++i)
                if (b->linea(i).tipo == LineaBloque::Tipo::cita && b->linea(i).dia == kLunes) {
                    clicEn(b, b->rectFila(i).center());
                    return;
                }
            QFAIL("el bloque no tiene la cita del lunes");
        }
        // The day view's left page; in the month view, the page beside the grid.
        PaginaDia* p = s.paginaDia(0);
        QVERIFY(p);
        // Checked before the click, because the rows carry hours and no date: on another day's
        // page, the 10:00 row would pass for Monday's.
        QCOMPARE(p->dia(), kLunes);
        CuerpoDia* l = p->lista();
        const int i = filaDeHora(l, "10:00");
        QVERIFY(i >= 0);
        // With exactly one appointment in the row, box 0 can only be the one wanted.
        QCOMPARE(l->filas()[i].citas.size(), 1);
        clicEn(l, l->rectCaja(i, 0).center());
    }

    // What the view shows of Monday 10 March: its appointments' titles.
    static QStringList lunesEnLaVista(SeccionAgenda& s, Vista vista) {
        QStringList res;
        if (vista == Vista::semana) {
            for (const LineaBloque& l : s.bloque(0)->lineas())
                if (l.tipo == LineaBloque::Tipo::cita && l.dia == kLunes) res << l.registro->s("titulo");
        } else if (vista == Vista::mes) {
            // A cell holds plain texts such as "10:00 Reunión". Taking everything from the second
            // word on drops the time and keeps a title of several words whole.
            for (const CeldaMes& c : s.mes()->celdas())
                if (c.dia == kLunes)
                    for (const QString& t : c.citas)
                        res << t.section(QLatin1Char(' '), 1); // after the time
        } else {
            // Goes through every row and not just 10:00, so an appointment left behind at another
            // hour would show up too.
            const CuerpoDia* l = s.paginaDia(0)->lista();
            for (const FilaDia& f : l->filas())
                for (const TextoCita& t : f.citas)
                    res << t.cita->s("titulo");
        }
        return res;
    }

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() { m_entorno.reset(); }

    void borrarUnDia_data() {
        QTest::addColumn<Vista>("vista");
        QTest::addColumn<BorrarSerie>("respuesta");
        const std::pair<const char*, Vista> vistas[] = {
            {"día", Vista::dia}, {"semana", Vista::semana}, {"mes", Vista::mes}};
        const std::pair<const char*, BorrarSerie> respuestas[] = {{"solo este día", BorrarSerie::soloEsteDia},
                                                                  {"toda la serie", BorrarSerie::todaLaSerie},
                                                                  {"cancelar", BorrarSerie::ninguno}};
        // Three views by three answers give nine rows, named like "semana, cancelar".
        for (const auto& [nv, v] : vistas)
            for (const auto& [nr, r] : respuestas)
                QTest::newRow(
                    qPrintable(QString::fromUtf8(nv) + QStringLiteral(", ") + QString::fromUtf8(nr)))
                    << v << r;
    }
    void borrarUnDia() {
        QFETCH(Vista, vista);
        QFETCH(BorrarSerie, respuesta);
        const RegistroPtr serie =
            nuevaCita("Reunión", "2025-03-03", "10:00", {{"repetir", "Cada semana"}, {"clienteId", "c1"}});
        // A copy of the values, kept to compare with the record once the deletion is undone.
        const json::object antes = serie->datos;
        // On the desk, which redraws the screen on every change of the store.
        Carpeta carpeta;
        carpeta.resize(1360, 860);
        carpeta.show();
        // Pending work is finished before the section's pointer is taken, because `s` is used
        // until the end of the test.
        borrarPendientes();
        auto* s = qobject_cast<SeccionAgenda*>(carpeta.pantalla());
        QVERIFY(s);
        s->fijarVista(vista);
        // Puts Monday on page 0, which clicEnLaCitaDelLunes and lunesEnLaVista read in the day
        // view, and on which the month view's click depends.
        s->fijarDia(kLunes);
        QCOMPARE(lunesEnLaVista(*s, vista), QStringList{"Reunión"});
        // Moves the test clock on, so that whatever is written from here on happens later than the
        // creation of the series.
        m_entorno->reloj().avanzar(100);

        bool formulario = false, pregunta = false, formularioSigue = false;
        QString titulo;
        // Handlers are armed from the outside in: this one before the click that opens the form,
        // and the one for the question before "borrar" is pressed. Each of those clicks returns
        // only when its dialog has closed, so a handler armed afterwards would come too late.
        alAbrirse<Formulario>([&](Formulario* f) {
            formulario = true;
            // The question is which part goes, with no other question before it.
            alAbrirseDialogo(
                "borrarSerie",
                [&](QDialog* q) {
                    titulo = q->windowTitle();
                    const char* boton = respuesta == BorrarSerie::soloEsteDia   ? "soloEsteDia"
                                        : respuesta == BorrarSerie::todaLaSerie ? "todaLaSerie"
                                                                                : "cancelar";
                    q->findChild<QPushButton*>(QString::fromLatin1(boton))->click();
                },
                &pregunta);
            // When click() returns the question has been answered, so the form's visibility tells
            // whether the answer closed it.
            f->findChild<QPushButton*>(QStringLiteral("borrar"))->click();
            // "Cancelar" goes back to the form, with everything in it.
            formularioSigue = f->isVisible();
            // After "cancelar" the form is still open, and the click on the appointment would not
            // return until it is closed.
            if (formularioSigue) f->reject();
        });
        clicEnLaCitaDelLunes(*s, vista);
        QVERIFY(formulario);
        QVERIFY(pregunta);
        QCOMPARE(formularioSigue, respuesta == BorrarSerie::ninguno);
        QCOMPARE(titulo, QStringLiteral("¿Borrar solo este día o toda la serie?"));
        // The desk has redrawn itself after the change, so leftovers are cleared before the view
        // and the notice are read.
        borrarPendientes();

        const RegistroPtr r = Almacen::yo().porId(serie->id);
        // Null when no notice came up, which is what the cancelled case expects.
        Aviso* aviso = carpeta.window()->findChild<Aviso*>(QString(), Qt::FindDirectChildrenOnly);
        switch (respuesta) {
        case BorrarSerie::ninguno:
            QCOMPARE(r->mod, serie->mod);
            QCOMPARE(lunesEnLaVista(*s, vista), QStringList{"Reunión"});
            QVERIFY(!aviso);
            // Leaves the test here, as what follows is the undoing and there is no notice to
            // press.
            return;
        case BorrarSerie::soloEsteDia:
            // The record itself is not deleted. It only gains 10 March as an exception, and the
            // days on either side, 3 and 17 March, still give one appointment each.
            QVERIFY(!r->borrado);
            QCOMPARE(diasDe(r), QStringList{"2025-03-10"});
            // The rest of the series and its other values stay.
            QCOMPARE(r->s("clienteId"), QStringLiteral("c1"));
            QCOMPARE(r->s("fecha"), QStringLiteral("2025-03-03"));
            QCOMPARE(citasDelDia(QDate(2025, 3, 3)).size(), 1);
            QCOMPARE(citasDelDia(QDate(2025, 3, 17)).size(), 1);
            QVERIFY(aviso);
            QCOMPARE(aviso->texto(), QStringLiteral("Cita borrada de este día"));
            break;
        case BorrarSerie::todaLaSerie:
            // Here the record is marked as deleted, so later days such as 17 March are empty too.
            QVERIFY(r->borrado);
            QVERIFY(citasDelDia(QDate(2025, 3, 17)).isEmpty());
            QVERIFY(aviso);
            QCOMPARE(aviso->texto(), QStringLiteral("Cita borrada"));
            break;
        }
        QVERIFY(lunesEnLaVista(*s, vista).isEmpty());

        // "Deshacer" puts back the series as it was, Monday included.
        QVERIFY(aviso->boton());
        QTest::mouseClick(aviso->boton(), Qt::LeftButton);
        borrarPendientes();
        const RegistroPtr vuelta = Almacen::yo().porId(serie->id);
        QVERIFY(!vuelta->borrado);
        // The whole set of values is compared, so an exception left behind, even as an empty list,
        // would fail.
        QCOMPARE(vuelta->datos, antes);
        // Undoing is a new change with a higher `mod` than the deletion, not a return to the old
        // number.
        QVERIFY(vuelta->mod > r->mod);
        QCOMPARE(lunesEnLaVista(*s, vista), QStringList{"Reunión"});
    }

    // An appointment that does not repeat, or one opened without a day (from a client's file),
    // is deleted whole without the question.
    void sinPreguntaDeSerie_data() {
        QTest::addColumn<QString>("repetir");
        QTest::addColumn<bool>("conDia");
        // Each row lacks one of the two things the series question needs: the first has a day but
        // no repetition, the second repeats but is opened without a day.
        QTest::newRow("no se repite") << "No se repite" << true;
        QTest::newRow("serie sin día") << "Cada mes" << false;
    }
    void sinPreguntaDeSerie() {
        QFETCH(QString, repetir);
        QFETCH(bool, conDia);
        auto v = ventanaDePrueba();
        const RegistroPtr c = nuevaCita("Firma", "2025-03-10", "09:00", {{"repetir", aJ(repetir)}});
        bool formulario = false, confirmado = false;
        alAbrirse<Formulario>([&](Formulario* f) {
            formulario = true;
            // The handler answers only to the dialog named "confirmar". If the series question
            // came up instead, it would be rejected in the end and `confirmado` would stay false.
            alAbrirseDialogo(
                "confirmar", [](QDialog* q) { q->findChild<QPushButton*>(QStringLiteral("si"))->click(); },
                &confirmado);
            f->findChild<QPushButton*>(QStringLiteral("borrar"))->click();
        });
        OpcionesCita o;
        o.r = c;
        if (conDia) o.ocurrencia = kLunes;
        editarCita(v.get(), o);
        QVERIFY(formulario);
        QVERIFY(confirmado);
        QVERIFY(Almacen::yo().porId(c->id)->borrado);
    }

    // Two days out of the same series, each undone on its own.
    void dosDiasYDeshacerElUltimo() {
        auto v = ventanaDePrueba();
        const RegistroPtr c = nuevaCita("Clase", "2025-03-03", "18:00", {{"repetir", "Cada semana"}});
        // The second and fourth days of the series. 17 March, between them, is not touched.
        for (const QDate& dia : {kLunes, QDate(2025, 3, 24)}) {
            bool formulario = false, pregunta = false;
            alAbrirse<Formulario>([&](Formulario* f) {
                formulario = true;
                alAbrirseDialogo(
                    "borrarSerie",
                    [](QDialog* q) { q->findChild<QPushButton*>(QStringLiteral("soloEsteDia"))->click(); },
                    &pregunta);
                f->findChild<QPushButton*>(QStringLiteral("borrar"))->click();
            });
            // The record is read again on each pass, so that the second deletion starts from the
            // one that already has 10 March as an exception.
            editarCita(v.get(), {.r = Almacen::yo().porId(c->id), .ocurrencia = dia});
            QVERIFY(formulario && pregunta);
            // Separates the two deletions in time.
            m_entorno->reloj().avanzar(10);
        }
        QCOMPARE(diasDe(Almacen::yo().porId(c->id)), (QStringList{"2025-03-10", "2025-03-24"}));
        Aviso* aviso = v->findChild<Aviso*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(aviso);
        QTest::mouseClick(aviso->boton(), Qt::LeftButton);
        // Only the last deletion is undone: 24 March returns to the series and 10 March stays out.
        QCOMPARE(diasDe(Almacen::yo().porId(c->id)), QStringList{"2025-03-10"});
    }
};

QTEST_MAIN(TestBorrarSerie)
#include "test_borrar_serie.moc"
