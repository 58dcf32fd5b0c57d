/*
 * Exercises the reminder panel that lies over a window: when it shows and hides, its wording, its
 * buttons, and that it leaves the keyboard focus where the user is typing. Tests store
 * appointments with a lead time in minutes under "aviso", open a window with a panel, and move a
 * manual clock to the moment a reminder falls due. Events are processed after a clock move or a
 * click so that the panel can catch up before it is read. The window is destroyed before the
 * environment whose clock and store its panel works with.
 */
#include "agenda_prueba.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "main/pantallas/barra.h"
#include "main/pantallas/carpeta.h"
#include "seccion_agenda/pantallas/panel_avisos.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <memory>

// The environment's clock starts on Friday 2025-03-07 at 09:15:30, Madrid time.
namespace {

// The text is read as local time, so it matches the environment's clock only while the process
// runs in the same time zone.
qint64 ms(const QString& fechaHora) {
    return QDateTime::fromString(fechaHora, QStringLiteral("yyyy-MM-dd HH:mm")).toMSecsSinceEpoch();
}

// Tests isHidden() rather than isVisible(): a line counts unless it was itself hidden, whether or
// not the panel around it is on screen.
QList<QWidget*> lineas(const PanelAvisos* p) {
    QList<QWidget*> l;
    for (QWidget* w : p->findChildren<QWidget*>(QStringLiteral("lineaAviso")))
        if (!w->isHidden()) l << w;
    return l;
}

// Finds the button by object name, and gives null if the line has none; callers use the result
// unchecked, so a renamed button stops the test with a crash.
QPushButton* botonDe(QWidget* linea, const char* nombre) {
    return linea->findChild<QPushButton*>(QString::fromLatin1(nombre));
}

QString textoDe(QWidget* linea) {
    return linea->findChild<QLabel*>(QStringLiteral("textoAviso"))->text();
}

} // namespace

// The helpers stay outside "private slots", because Qt Test would run a slot without arguments as
// a test of its own.
class TestPanelAvisos : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Owns the line edit and the panel built on it. Once it is reset, the two pointers below are
    // stale until abrirVentana() sets them again.
    std::unique_ptr<QWidget> m_ventana;
    QLineEdit* m_escribiendo = nullptr;
    PanelAvisos* m_panel = nullptr;

    RelojManual& reloj() { return m_entorno->reloj(); }
    // Moves the clock by the difference between the wanted moment and now, then handles the events
    // this queued. menosMs stops that much earlier: 09:50 with 1 lands on 09:49:59.999, just
    // before a reminder is due.
    void hasta(const QString& fechaHora, qint64 menosMs = 0) {
        reloj().avanzar(ms(fechaHora) - menosMs - reloj().ahoraMs());
        QCoreApplication::processEvents();
    }
    // A window where the user is typing, and the reminders over it.
    void abrirVentana() {
        m_ventana = ventanaDePrueba(1000, 700);
        m_escribiendo = new QLineEdit(m_ventana.get());
        m_escribiendo->setObjectName("escribiendo");
        m_escribiendo->setGeometry(20, 300, 300, 30);
        m_escribiendo->show();
        m_ventana->activateWindow();
        // Focus can be checked only in an active window, hence the wait. A failure here returns
        // from this helper alone, before the panel is created.
        QVERIFY(QTest::qWaitForWindowActive(m_ventana.get()));
        m_escribiendo->setFocus();
        QTest::keyClicks(m_escribiendo, "Hola");
        m_panel = new PanelAvisos(m_ventana.get());
        // The typing field already has the focus and "Hola" in it when the reminders start, so a
        // panel that took the focus would be noticed.
        m_panel->empezar();
    }

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() {
        m_ventana.reset();
        m_entorno.reset();
    }

    void apareceSinQuitarElTeclado() {
        // 10:00 less 30 minutes and tomorrow's 09:30 less 1440 minutes (one day) are both 09:30
        // today, so the two reminders fall due together and must give one notification with two
        // lines.
        nuevaCita("Firma con Ana", "2025-03-07", "10:00", {{"aviso", 30}});
        nuevaCita("Tasación", "2025-03-08", "09:30", {{"aviso", 1440}});
        abrirVentana();
        // Has to be connected before the clock moves, or the signal would be missed.
        QSignalSpy notificado(m_panel, &PanelAvisos::notificado);
        QVERIFY(!m_panel->isVisible());
        hasta("2025-03-07 09:30");
        QVERIFY(m_panel->isVisible());
        QCOMPARE(notificado.count(), 1);
        QCOMPARE(notificado.first().at(0).toString(), QStringLiteral("Avisos de citas"));
        QCOMPARE(notificado.first().at(1).toString(),
                 QStringLiteral("hoy 10:00 · Firma con Ana\nmañana 09:30 · Tasación"));
        const QList<QWidget*> l = lineas(m_panel);
        QCOMPARE(l.size(), 2);
        QCOMPARE(textoDe(l[0]), QStringLiteral("hoy 10:00 · Firma con Ana"));
        // The user goes on typing where they were.
        QCOMPARE(QApplication::focusWidget(), m_escribiendo);
        QTest::keyClicks(QApplication::focusWidget(), " y luego");
        QCOMPARE(m_escribiendo->text(), QStringLiteral("Hola y luego"));
        // Every button has a name for a screen reader, and a click leaves the keyboard alone.
        for (const char* b : {"abrir", "posponer", "descartar"}) {
            QVERIFY(!botonDe(l[0], b)->accessibleName().isEmpty());
            // With TabFocus the buttons can be reached by keyboard, while a click does not move
            // the focus to them.
            QCOMPARE(botonDe(l[0], b)->focusPolicy(), Qt::TabFocus);
        }
        QTest::mouseClick(botonDe(l[1], "posponer"), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), m_escribiendo);
        QCOMPARE(lineas(m_panel).size(), 1);
        // Along the top right of the window.
        QVERIFY(m_panel->geometry().top() < 40);
        QVERIFY(m_panel->geometry().right() > m_ventana->width() - 40);
    }

    void posponerYDescartar() {
        // Due at 09:45. Postponing brings it back five minutes later, so the panel is still hidden
        // at 09:49:59.999 and visible at 09:50.
        const RegistroPtr r = nuevaCita("Firma", "2025-03-07", "10:00", {{"aviso", 15}});
        abrirVentana();
        hasta("2025-03-07 09:45");
        QCOMPARE(lineas(m_panel).size(), 1);
        QTest::mouseClick(botonDe(lineas(m_panel).first(), "posponer"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!m_panel->isVisible());
        hasta("2025-03-07 09:50", 1);
        QVERIFY(!m_panel->isVisible());
        hasta("2025-03-07 09:50");
        QVERIFY(m_panel->isVisible());
        QTest::mouseClick(botonDe(lineas(m_panel).first(), "descartar"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!m_panel->isVisible());
        // The key is made from the record's id and the start of the appointment, not from the time
        // at which the reminder was shown or postponed.
        QVERIFY(m_panel->avisos().descartado(
            claveAviso(r->id, QDateTime::fromMSecsSinceEpoch(ms("2025-03-07 10:00")))));
        // Dismissed on this computer: not back at the next start either.
        m_ventana.reset();
        hasta("2025-03-07 10:30");
        abrirVentana();
        QCoreApplication::processEvents();
        QVERIFY(!m_panel->isVisible());
    }

    void abrirLaCita() {
        nuevaCita("Firma", "2025-03-07", "10:00", {{"aviso", 15}, {"lugar", "Notaría"}});
        abrirVentana();
        hasta("2025-03-07 09:45");
        QString titulo, lugar;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            // if_contains() gives null when the form has no such key, where at() would throw;
            // lugar is then empty and the comparison below fails normally.
            const json::value* v = f->valores().if_contains("lugar");
            lugar = v && v->is_string() ? aQ(v->get_string()) : QString();
            f->reject();
        });
        QTest::mouseClick(botonDe(lineas(m_panel).first(), "abrir"), Qt::LeftButton);
        QCOMPARE(titulo, QStringLiteral("Cita"));
        QCOMPARE(lugar, QStringLiteral("Notaría"));
        QCoreApplication::processEvents();
        // Opening the appointment is enough to settle its reminder: the panel goes away although
        // the form was rejected.
        QVERIFY(!m_panel->isVisible());
    }

    void muchasALaVez() {
        // An hour's notice makes the six reminders due from 09:00 to 09:05, before the
        // environment's starting time, so they are all pending together.
        for (int k = 0; k < 6; ++k)
            nuevaCita(QStringLiteral("Cita %1").arg(k), "2025-03-07", QStringLiteral("10:0%1").arg(k),
                      {{"aviso", 60}});
        abrirVentana();
        hasta("2025-03-07 09:10");
        QCOMPARE(lineas(m_panel).size(), PanelAvisos::kLineasVisibles);
        // Six reminders with four lines shown leave two for the summary label. The earliest
        // appointment comes first.
        QCOMPARE(m_panel->findChild<QLabel*>("masAvisos")->text(), QStringLiteral("y 2 más"));
        QCOMPARE(textoDe(lineas(m_panel).first()), QStringLiteral("hoy 10:00 · Cita 0"));
    }

    void textoDeLaLinea_data() {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("todoElDia");
        QTest::newRow("hoy") << "Firma"
                             << "2025-03-07 10:00"
                             << "hoy 10:00 · Firma" << false;
        // Line breaks and runs of spaces become single spaces, and the ends are trimmed, so a
        // title cannot break the one-line layout.
        QTest::newRow("mañana") << " Tasación\n del coche "
                                << "2025-03-08 09:05"
                                << "mañana 09:05 · Tasación del coche" << false;
        QTest::newRow("ayer") << "Visita"
                              << "2025-03-06 18:30"
                              << "ayer 18:30 · Visita" << false;
        QTest::newRow("otro día") << "Visita"
                                  << "2025-03-14 18:30"
                                  << "vie 14 mar 18:30 · Visita" << false;
        // A title of nothing but spaces counts as empty and is replaced by "Cita".
        QTest::newRow("sin asunto") << "  "
                                    << "2025-03-07 10:00"
                                    << "hoy 10:00 · Cita" << false;
        // The cut title is 119 characters plus the ellipsis, 120 in all, however long the input.
        QTest::newRow("asunto enorme") << QString(100000, QLatin1Char('x')) << "2025-03-07 10:00"
                                       << "hoy 10:00 · " + QString(119, QLatin1Char('x')) + "…" << false;
        QTest::newRow("sin hora") << "Inspección"
                                  << "2025-03-08 00:00"
                                  << "mañana · Inspección" << true;
    }
    void textoDeLaLinea() {
        QFETCH(QString, titulo);
        QFETCH(QString, inicio);
        QFETCH(QString, texto);
        QFETCH(bool, todoElDia);
        AvisoCita a;
        a.todoElDia = todoElDia;
        a.titulo = titulo;
        a.inicio = QDateTime::fromMSecsSinceEpoch(ms(inicio));
        // The current day is passed in, so "hoy", "mañana" and "ayer" are worked out without the
        // clock, a window or a panel.
        QCOMPARE(PanelAvisos::textoLinea(a, QDate(2025, 3, 7)), texto);
    }

    // In the desk, the card lies over the top bar, above whichever screen is shown.
    void sobreLaBarraDeLaMesa() {
        // Due at 09:15, which the starting time of 09:15:30 has already passed, so the panel shows
        // without the clock being moved.
        nuevaCita("Firma", "2025-03-07", "09:20", {{"aviso", 5}});
        Carpeta mesa;
        mesa.resize(1200, 800);
        mesa.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mesa));
        QCoreApplication::processEvents();
        PanelAvisos* p = mesa.panelAvisos();
        QVERIFY(p->avisos().empezado());
        QVERIFY(p->isVisible());
        QVERIFY(p->geometry().intersects(mesa.barra()->geometry()));
        // A new screen made by a change of the store stays under it.
        Almacen::yo().guardar("tarea", {{"titulo", "Llamar"}});
        QCoreApplication::processEvents();
        mesa.refrescar();
        // childAt() gives the topmost child at that point, which may be a label or button inside
        // the panel; hence either the panel or a descendant of it is accepted.
        QWidget* arriba = mesa.childAt(p->geometry().center());
        QVERIFY(arriba && (arriba == p || p->isAncestorOf(arriba)));
    }
};

QTEST_MAIN(TestPanelAvisos)
#include "test_panel_avisos.moc"
