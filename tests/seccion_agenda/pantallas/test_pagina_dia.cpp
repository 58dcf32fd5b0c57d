/*
 * Exercises the agenda's day page: which rows a date yields, in what order and height they are
 * laid out, and what a click or key on them does. Records go into the shared store first, then a
 * page is built and shown, and its CuerpoDia is asked for rows, rectangles and actions. Clicks are
 * aimed at the rectangles the list itself reports, so the page has to be shown and laid out before
 * them. A new EntornoPrueba is made before a test and dropped after it.
 */
#include "agenda_prueba.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "marco/nav.h"
#include "seccion_agenda/pantallas/pagina_dia.h"
#include "seccion_agenda/pantallas/seccion_agenda.h"
#include "seguros/renovaciones.h"

#include <QToolButton>

// Today is Friday 7 March 2025.
namespace {

const QDate kHoy(2025, 3, 7);

// A renewal comes round yearly on the day and month of the expiry, so the year passed in may lie
// in the past: 2023-03-09 gives a renewal on 9 March 2025. The returned client lets a test check
// who gets opened.
RegistroPtr clienteConPoliza(const QString& vencimiento) {
    const RegistroPtr c = Almacen::yo().guardar("cliente", {{"nombre", "Ana"}, {"apellidos", "López"}});
    Almacen::yo().guardar("poliza", {{"clienteId", aJ(c->id)},
                                     {"vencimiento", aJ(vencimiento)},
                                     {"ramo", "Hogar"},
                                     {"compania", "Reale"}});
    return c;
}

// Gives the first row of that kind, or -1; tests also rely on the -1 to assert that a kind is
// absent.
int filaDeTipo(const CuerpoDia* l, FilaDia::Tipo tipo) {
    for (int i = 0; i < l->filas().size(); ++i)
        if (l->filas()[i].tipo == tipo) return i;
    return -1;
}

// Appointments are grouped under the full hour, so one at 07:30 is found with the mark "07:00". An
// hour without a row gives -1.
int filaDeHora(const CuerpoDia* l, const QString& marca) {
    for (int i = 0; i < l->filas().size(); ++i)
        if (l->fila(i).textoMarca == marca) return i;
    return -1;
}

// Any dialog that a click opens is closed again and noted.
void vigilarDialogos(bool* abierto) {
    // The zero timer fires from whichever event loop runs next: the dialog's own loop if the click
    // opened a modal one, otherwise the caller's qWait(). The flag must therefore outlive that
    // wait, since the lambda keeps a bare pointer to it.
    QTimer::singleShot(0, [abierto] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            *abierto = true;
            d->reject();
        }
    });
}

// The caller owns the page and has to keep it alive while using the CuerpoDia taken from it. The
// short wait lets pending layout and paint events run, so that row rectangles are valid on return.
std::unique_ptr<PaginaDia> pagina(const QDate& dia, int alto = 600) {
    auto p = std::make_unique<PaginaDia>(dia, QList<QWidget*>{}, true);
    p->resize(640, alto);
    p->show();
    QTest::qWait(1);
    return p;
}

} // namespace

class TestPaginaDia : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    void initTestCase() { instalarTraducciones(); }
    // Runs before each test function, so records and clock settings are not carried over;
    // teclado(), for one, counts on its appointment being the sole one.
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() { m_entorno.reset(); }

    void horasFueraDelHorario() {
        nuevaCita("Temprano", "2025-03-10", "07:30");
        nuevaCita("Tarde", "2025-03-10", "23:15");
        nuevaCita("Sin hora", "2025-03-10");
        auto p = pagina(QDate(2025, 3, 10), 900);
        CuerpoDia* l = p->lista();
        const int sinHora = filaDeTipo(l, FilaDia::Tipo::citaSinHora);
        // The regular hours 08:00 to 21:00 have rows even when empty, while 07:00 and 23:00 exist
        // here just because an appointment falls in them.
        const int h7 = filaDeHora(l, "07:00"), h8 = filaDeHora(l, "08:00"), h21 = filaDeHora(l, "21:00"),
                  h23 = filaDeHora(l, "23:00");
        QVERIFY(sinHora >= 0 && h7 >= 0 && h23 >= 0);
        // Drawn top to bottom: no time, 07:00, 08:00 ... 21:00, 23:00.
        QCOMPARE(sinHora, 0);
        QCOMPARE(h7, 1);
        QCOMPARE(h8, 2);
        // With 08:00 at row 2, the fourteen regular hours end at row 15 (21:00), so 23:00 is row
        // 16 and the last. No empty 22:00 row is put in between to close the gap.
        QCOMPARE(h23, h21 + 1);
        QCOMPARE(h23, l->numeroFilas() - 1);
        QVERIFY(l->rectFila(h7).bottom() < l->rectFila(h8).top());
        QCOMPARE(l->filas()[h7].citas.first().titulo, QStringLiteral("Temprano"));
        QCOMPARE(l->filas()[h23].citas.first().titulo, QStringLiteral("Tarde"));
        QVERIFY(l->filas()[h8].citas.isEmpty());
        QCOMPARE(filaDeHora(l, "22:00"), -1);
        // Every line starts on the ruling.
        for (int i = 0; i < l->numeroFilas(); ++i)
            QCOMPARE(l->rectFila(i).top() % 30, 0);
    }

    void avisoSoloHoy() {
        // The renewal falls on 9 March 2025, two days ahead: inside the notice's 30 days, yet on
        // neither of the two pages shown, 7 and 8 March.
        clienteConPoliza("2023-03-09");
        auto s = std::make_unique<SeccionAgenda>(true);
        s->resize(1320, 700);
        s->show();
        QTest::qWait(1);
        CuerpoDia* hoy = s->paginaDia(0)->lista();
        CuerpoDia* manana = s->paginaDia(1)->lista();
        QCOMPARE(filaDeTipo(hoy, FilaDia::Tipo::aviso), 0);
        QCOMPARE(hoy->filas()[0].texto, QStringLiteral("1 renovaciones en los próximos 30 días · ver"));
        QCOMPARE(filaDeTipo(manana, FilaDia::Tipo::aviso), -1);
        clicEn(hoy, hoy->rectFila(0).center());
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("renovaciones"));

        // Two days on, today's page is no longer shown and no page has the notice.
        s->mover(+1);
        // One step moves both pages by two days, to 9 and 10 March. The renewal's own day is now
        // in view, and still the notice stays away because neither page is today.
        QCOMPARE(filaDeTipo(s->paginaDia(0)->lista(), FilaDia::Tipo::aviso), -1);
        QCOMPARE(filaDeTipo(s->paginaDia(1)->lista(), FilaDia::Tipo::aviso), -1);
    }

    void renovacionDelDia() {
        const RegistroPtr c = clienteConPoliza("2024-03-07");
        auto p = pagina(kHoy);
        CuerpoDia* l = p->lista();
        // A renewal due today is a line of its own and is not counted in the notice.
        QCOMPARE(filaDeTipo(l, FilaDia::Tipo::aviso), -1);
        const int i = filaDeTipo(l, FilaDia::Tipo::renovacion);
        QCOMPARE(i, 0);
        QCOMPARE(l->fila(i).texto, QStringLiteral("Renueva: López, Ana · Hogar Reale"));
        QVERIFY(!l->fila(i).tachado);

        // Handled elsewhere: the page shows it struck through with its check mark once refreshed.
        QVERIFY(marcarGestionada(renovacionesEntre(kHoy, kHoy).first(), true));
        // The page does not have to be rebuilt: refrescar() rereads the store into the same list,
        // so l stays valid and the handled renewal keeps its row index i.
        p->refrescar();
        QVERIFY(l->fila(i).tachado);
        QVERIFY(l->fila(i).hecho);
        clicEn(l, l->rectFila(i).center());
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("clientes"));
        // value_or() turns "no client open" into an empty string, so that case fails the
        // comparison instead of reading an empty optional.
        QCOMPARE(Nav::yo().clienteAbierto().value_or(QString()), c->id);
    }

    void tareasYAniversariosNoHacenNada() {
        Almacen::yo().guardar("tarea", {{"titulo", "Llamar"}, {"fecha", "2025-03-07"}});
        Almacen::yo().guardar("aniversario", {{"dia", 7}, {"mes", 3}, {"nombre", "Luis"}, {"tipo", "Santo"}});
        auto p = pagina(kHoy);
        CuerpoDia* l = p->lista();
        // The generation is noted after the page is built and compared at the end; an equal value
        // shows that neither click wrote to the store.
        const quint64 generacion = Almacen::yo().generacion();
        for (FilaDia::Tipo t : {FilaDia::Tipo::tarea, FilaDia::Tipo::aniversario}) {
            const int i = filaDeTipo(l, t);
            QVERIFY(i >= 0);
            QVERIFY(!l->accionEn(l->rectFila(i).center()).activa());
            bool abierto = false;
            vigilarDialogos(&abierto);
            clicEn(l, l->rectFila(i).center());
            // Gives the timer from vigilarDialogos() its turn when no dialog opened, before
            // abierto is read and goes out of scope.
            QTest::qWait(1);
            QVERIFY(!abierto);
        }
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("agenda"));
        QCOMPARE(Almacen::yo().generacion(), generacion);
    }

    void clicsDeUnaHora() {
        const RegistroPtr a = nuevaCita("Primera", "2025-03-10", "09:00");
        const RegistroPtr b = nuevaCita("Segunda", "2025-03-10", "09:30", {{"lugar", "Oficina"}});
        auto p = pagina(QDate(2025, 3, 10));
        CuerpoDia* l = p->lista();
        // 09:00 and 09:30 share this row as boxes 0 and 1, in order of time.
        const int i = filaDeHora(l, "09:00");
        QCOMPARE(l->accionEn(l->rectCaja(i, 0).center()).cita, a);
        QCOMPARE(l->accionEn(l->rectCaja(i, 1).center()).cita, b);
        // The second box has two lines: the row spans three ruled lines.
        QCOMPARE(l->rectFila(i).height(), 90);
        QVERIFY(l->rectCaja(i, 1).top() > l->rectCaja(i, 0).bottom());
        // Beside the boxes, on the hour's mark, a new appointment at that hour.
        const AccionAgenda nueva = l->accionEn(l->rectFila(i).topLeft() + QPoint(20, 15));
        QCOMPARE(nueva.tipo, AccionAgenda::Tipo::nuevaCita);
        QCOMPARE(nueva.hora, QStringLiteral("09:00"));
        QCOMPARE(nueva.dia, QDate(2025, 3, 10));
    }

    void teclado() {
        Almacen::yo().guardar("tarea", {{"titulo", "Llamar"}, {"fecha", "2025-03-10"}});
        const RegistroPtr c = nuevaCita("Firma", "2025-03-10", "09:00");
        auto p = pagina(QDate(2025, 3, 10));
        CuerpoDia* l = p->lista();
        p->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.get()));
        // Reached with Tab (the window's own focus on activation marks nothing).
        l->clearFocus();
        QCOMPARE(l->filaActual(), -1);
        l->setFocus(Qt::TabFocusReason);
        // The task is inert: the first target is the mark of the first hour.
        QCOMPARE(l->filaActual(), filaDeHora(l, "08:00"));
        // Down walks through targets, not rows: from the 08:00 mark to the 09:00 mark (target 0),
        // then to the appointment in that same row (target 1).
        QTest::keyClick(l, Qt::Key_Down);
        QCOMPARE(l->filaActual(), filaDeHora(l, "09:00"));
        QCOMPARE(l->destinoActual(), 0);
        QTest::keyClick(l, Qt::Key_Down);
        QCOMPARE(l->destinoActual(), 1);

        QString titulo, hora;
        // The handler has to be in place before the key is sent, because titulo and hora are
        // compared as soon as keyClick() returns. Rejecting the form closes it without saving.
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            hora = aQ(f->valores().at("hora").as_string());
            f->reject();
        });
        QTest::keyClick(l, Qt::Key_Return);
        QCOMPARE(titulo, QStringLiteral("Cita"));
        QCOMPARE(hora, QStringLiteral("09:00"));

        // Back from the appointment to the hour mark of the same row, where a key press makes a
        // new appointment instead of opening the existing one.
        QTest::keyClick(l, Qt::Key_Up);
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            hora = aQ(f->valores().at("hora").as_string());
            f->reject();
        });
        QTest::keyClick(l, Qt::Key_Space);
        QCOMPARE(titulo, QStringLiteral("Nueva cita"));
        QCOMPARE(hora, QStringLiteral("09:00"));
        // Past the last hour there is nowhere further down.
        for (int k = 0; k < 30; ++k)
            QTest::keyClick(l, Qt::Key_Down);
        // From the 09:00 mark there are 13 targets left (the appointment and the marks 10:00 to
        // 21:00), so 30 presses run well past the end and the selection must stay on the last row,
        // scrolled into view.
        QCOMPARE(l->filaActual(), filaDeHora(l, "21:00"));
        QVERIFY(l->rectFila(l->filaActual()).bottom() < l->viewport()->height());
        QCOMPARE(numeroCitas(), 1);
        QCOMPARE(Almacen::yo().lista("cita").first(), c);
    }

    void listaLarga() {
        // Hundreds of appointments in one hour: only what is in view is painted, and the rows far
        // down are reached by scrolling whole ruled lines.
        for (int k = 0; k < 400; ++k)
            nuevaCita(QStringLiteral("Cita %1").arg(k), "2025-03-10", "10:00");
        nuevaCita("Última", "2025-03-10", "20:00");
        auto p = pagina(QDate(2025, 3, 10));
        CuerpoDia* l = p->lista();
        const int i = filaDeHora(l, "20:00");
        QVERIFY(l->rectFila(i).top() > l->viewport()->height());
        // The row starts below the viewport, so its rectangle is usable for a click check only
        // after this scroll; rectFila() then gives its place in the viewport.
        l->mostrarFila(i);
        QVERIFY(l->rectFila(i).top() >= 0 && l->rectFila(i).bottom() < l->viewport()->height());
        QCOMPARE(l->desplazamiento() % 30, 0);
        QCOMPARE(l->accionEn(l->rectCaja(i, 0).center()).cita->s("titulo"), QStringLiteral("Última"));
        // A change in the store keeps the place; another day starts at the top.
        nuevaCita("Otra", "2025-03-10", "06:00");
        // The 06:00 appointment adds a row above the others, but the offset itself is what is
        // kept, not the row that was at the top.
        const int antes = l->desplazamiento();
        p->refrescar();
        QCOMPARE(l->desplazamiento(), antes);
        p->fijarDia(QDate(2025, 3, 11));
        QCOMPARE(l->desplazamiento(), 0);
        QCOMPARE(p->titulo(), QStringLiteral("Martes, 11 mar 2025"));
    }
};

// The class has Q_OBJECT and is declared in a .cpp file, so the generated .moc has to be included
// after it for the test to link.
QTEST_MAIN(TestPaginaDia)
#include "test_pagina_dia.moc"
