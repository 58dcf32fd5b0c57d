/*
 * Checks the dialogs and passing notices on real windows: what each way of closing them answers,
 * how long a notice lasts, what the renewals list shows, how the veil and shadow are painted, and
 * how dialogs follow their window. Calls that ask something return only when their dialog closes,
 * so a test first queues an action with `alAbrirse`, then makes the call, and checks the answer
 * afterwards. Notices are timed by the clock of `EntornoPrueba`, which the tests advance by hand,
 * so nobody waits real seconds.
 */
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/confirmar.h"
#include "comun/pantallas/dialogo_papel.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/renglon.h"
#include "entorno_prueba.h"
#include "modal.h"
#include "seguros/pantallas/dialogo_renovaciones.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>

class TestDialogos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { instalarTraducciones(); }

    // `como` names the gesture that the action below carries out. Only the button "si" gives true;
    // dismissing the dialog in some other way counts as no.
    void confirmar_data() {
        QTest::addColumn<QString>("como");
        QTest::addColumn<bool>("respuesta");
        QTest::newRow("Sí") << "si" << true;
        QTest::newRow("No") << "no" << false;
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("fuera") << "fuera" << false;
        QTest::newRow("dentro") << "dentro" << true; // a press on the card itself does not dismiss
    }
    void confirmar() {
        QFETCH(QString, como);
        QFETCH(bool, respuesta);
        auto ventana = ventanaDePrueba();
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
        QString pregunta;
        // Queued before the question is asked, since `::confirmar` blocks until the dialog closes.
        // The action runs inside that call, so capturing the locals by reference is sound.
        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            QVERIFY(d->conVelo());
            // The veiled dialog covers the whole window, which is why a press at (5, 5) further
            // down lands on the dialog but outside its card.
            QCOMPARE(d->geometry().size(), ventana->size());
            // The text is copied while the dialog is open and compared after the call, when the
            // dialog can no longer be asked.
            pregunta = d->findChild<QLabel*>()->text();
            if (como == "si")
                d->findChild<QPushButton*>("si")->click();
            else if (como == "no")
                d->findChild<QPushButton*>("no")->click();
            else if (como == "esc")
                QTest::keyClick(d, Qt::Key_Escape);
            else if (como == "fuera")
                QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
            else {
                // The press goes to the dialog at the centre of the card. The dialog must stay
                // open, and "si" is then clicked so that the blocked call can return.
                QTest::mouseClick(d, Qt::LeftButton, {}, d->tarjeta()->geometry().center());
                QVERIFY(d->isVisible());
                d->findChild<QPushButton*>("si")->click();
            }
        });
        // The `::` picks the function under test instead of this slot, which has the same name.
        QCOMPARE(::confirmar(ventana.get(), QStringLiteral("¿Borrar esta entrada?")), respuesta);
        QCOMPARE(pregunta, QStringLiteral("¿Borrar esta entrada?"));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void confirmarSinVentana() {
        // Without a window to cover it is an ordinary dialog, and closing it still says no.
        alAbrirse<DialogoPapel>([](DialogoPapel* d) {
            QVERIFY(!d->conVelo());
            d->close();
        });
        QCOMPARE(::confirmar(nullptr, QStringLiteral("¿Seguro?")), false);
    }

    void avisoDuraTresSegundos() {
        // Made before the window and so destroyed after it: a notice still open at the end goes
        // away with the window while the environment exists.
        EntornoPrueba entorno;
        auto ventana = ventanaDePrueba(800, 600);
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
        // The notice is asked for from a small child widget, yet the position checks below are
        // against the whole window: it lies over the window, not over the widget that asked.
        auto* hijo = new QWidget(ventana.get());
        aviso(hijo, QStringLiteral("Copia guardada"));
        auto avisos = [&] { return ventana->findChildren<Aviso*>(); };
        QCOMPARE(avisos().size(), 1);
        Aviso* a = avisos().first();
        QCOMPARE(a->texto(), QStringLiteral("Copia guardada"));
        QVERIFY(a->isVisible());
        // At the bottom of the window, centred.
        QCOMPARE(a->geometry().bottom(), 600 - 16 - 1);
        // One pixel of slack for whole-number centres: a notice 200 wide would run from 300 to
        // 499, and QRect gives 399 as its centre.
        QVERIFY(qAbs(a->geometry().center().x() - 400) <= 1);
        // The check is exact on both sides: one millisecond before the end the notice is still
        // there, and the next one removes it.
        entorno.reloj().avanzar(estilo::msAviso - 1);
        // A widget released with deleteLater goes only when that event is handled, and this test
        // does not return to the event loop. Sending those events here makes the count true; the
        // same is done after the last millisecond.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(avisos().size(), 1);
        entorno.reloj().avanzar(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(avisos().size(), 0);
    }

    void avisoNuevoSustituyeAlAnterior() {
        EntornoPrueba entorno;
        auto ventana = ventanaDePrueba(800, 600);
        aviso(ventana.get(), QStringLiteral("Primero"));
        entorno.reloj().avanzar(2000);
        aviso(ventana.get(), QStringLiteral("Segundo"));
        // Deferred deletions are not sent first here: the old notice must already be out of the
        // window when the second call returns.
        QCOMPARE(ventana->findChildren<Aviso*>().size(), 1);
        // The new one gets its full three seconds.
        entorno.reloj().avanzar(2000);
        // At 4000 ms on the clock the first notice's three seconds are over, while the second has
        // run for only 2000. If the first one's timer still acted, it would show here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(ventana->findChildren<Aviso*>().size(), 1);
        QCOMPARE(ventana->findChildren<Aviso*>().first()->texto(), QStringLiteral("Segundo"));
        // The window narrows: the snack follows.
        ventana->resize(300, 400);
        QVERIFY(ventana->findChildren<Aviso*>().first()->geometry().right() < 300);
        // QRect's bottom is the last row inside the rectangle, so a gap of 16 pixels in a window
        // 400 high gives 383.
        QCOMPARE(ventana->findChildren<Aviso*>().first()->geometry().bottom(), 400 - 16 - 1);
    }

    void avisoSinVentana() {
        // Nothing to lie over: no snack is made, not even as a window of its own.
        const int antes = int(QApplication::topLevelWidgets().size());
        aviso(nullptr, QStringLiteral("Nadie lo ve"));
        // No top-level widget may be a notice, and their number must not have changed either,
        // which also rules out a window of some other class.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<Aviso*>(w));
        QCOMPARE(int(QApplication::topLevelWidgets().size()), antes);
    }

    // The list grows by 60 pixels a line on top of a fixed 20 and stops at 480: seven lines give
    // 440, eight would give 500 and are cut to 480, and from there on the list scrolls.
    void recordatorio_data() {
        QTest::addColumn<int>("lineas");
        QTest::addColumn<int>("alto");
        QTest::newRow("1") << 1 << 80;
        QTest::newRow("3") << 3 << 200;
        QTest::newRow("7") << 7 << 440;
        QTest::newRow("8") << 8 << 480;
        QTest::newRow("30") << 30 << 480;
    }
    void recordatorio() {
        QFETCH(int, lineas);
        QFETCH(int, alto);
        auto ventana = ventanaDePrueba(1200, 900);
        QList<LineaRenovacion> l;
        for (int i = 0; i < lineas; ++i)
            l << LineaRenovacion{glifo::coche, QStringLiteral("Cliente %1").arg(i),
                                 QStringLiteral("Automóvil · Mapfre · 1234-ABC"), QDate(2025, 3, 8 + i % 20)};
        // The dialog is built but not shown, so the title, the sizes and the rows must be right as
        // soon as the constructor ends. The 7 is the number of days in the title.
        DialogoRenovaciones d(ventana.get(), 7, l);
        QCOMPARE(d.findChild<QLabel*>("titulo")->text(),
                 QStringLiteral("Renovaciones de los próximos 7 días (%1)").arg(lineas));
        auto* lista = d.findChild<QScrollArea*>();
        QCOMPARE(lista->height(), alto);
        QCOMPARE(lista->width(), estilo::anchoListaRenovaciones);
        // Every line shows its icon, the client, the policy's detail and the date, in date order.
        for (int i = 0; i < lineas; ++i) {
            auto* r = d.findChild<Renglon*>(QStringLiteral("linea-%1").arg(i));
            QVERIFY(r);
            auto* dibujo = qobject_cast<QLabel*>(r->margen());
            QVERIFY(dibujo && !dibujo->pixmap().isNull());
            auto* texto = qobject_cast<QLabel*>(r->contenido());
            QVERIFY(texto);
            // The label holds rich text. Passing it through a document gives what a reader sees,
            // with the break between client and detail as a newline.
            QTextDocument doc;
            doc.setHtml(texto->text());
            QCOMPARE(doc.toPlainText(), l[i].cliente + QLatin1Char('\n') + l[i].detalle);
            auto* fecha = qobject_cast<QLabel*>(r->extremo());
            QVERIFY(fecha);
            QCOMPARE(fecha->text(), l[i].fecha.toString(QStringLiteral("dd/MM/yyyy")));
        }
        // The name after the last one must not exist: no row is added beyond those given.
        QVERIFY(!d.findChild<Renglon*>(QStringLiteral("linea-%1").arg(lineas)));
    }

    void recordatorioEscapaLosTextos() {
        // A client's name is text, never markup.
        auto ventana = ventanaDePrueba(1200, 900);
        const QList<LineaRenovacion> l = {
            {0, "Pérez & Hijos <b>SL</b>", "Hogar · <i>Allianz</i>", QDate(2025, 3, 8)}};
        DialogoRenovaciones d(ventana.get(), 7, l);
        auto* texto = qobject_cast<QLabel*>(d.findChild<Renglon*>("linea-0")->contenido());
        QTextDocument doc;
        // Unescaped, the tags would be taken as formatting and vanish from the plain text, leaving
        // "SL" and "Allianz" without them, and the comparison below would fail.
        doc.setHtml(texto->text());
        QCOMPARE(doc.toPlainText(), l[0].cliente + QLatin1Char('\n') + l[0].detalle);
    }

    // `accion` is also the object name of the button or row to press, except for "esc". `linea` is
    // -1 unless a row was chosen, and Esc answers the same as "entendido".
    void recordatorioRespuestas_data() {
        QTest::addColumn<QString>("accion");
        QTest::addColumn<int>("que");
        QTest::addColumn<int>("linea");
        QTest::newRow("entendido") << "entendido" << int(EleccionRenovaciones::Que::entendido) << -1;
        QTest::newRow("ver") << "verRenovaciones" << int(EleccionRenovaciones::Que::verRenovaciones) << -1;
        QTest::newRow("segunda línea") << "linea-1" << int(EleccionRenovaciones::Que::linea) << 1;
        QTest::newRow("esc") << "esc" << int(EleccionRenovaciones::Que::entendido) << -1;
    }
    void recordatorioRespuestas() {
        QFETCH(QString, accion);
        QFETCH(int, que);
        QFETCH(int, linea);
        auto ventana = ventanaDePrueba(1200, 900);
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
        const QList<LineaRenovacion> l = {{0, "Ana", "Hogar · Allianz · H-1", QDate(2025, 3, 8)},
                                          {glifo::loto, "Luis", "Decesos · Ocaso · 7", QDate(2025, 3, 9)}};
        // Queued first because `mostrarAvisoRenovaciones` returns only after the dialog closes;
        // each branch must therefore close it.
        alAbrirse<DialogoRenovaciones>([&](DialogoRenovaciones* d) {
            if (accion == "esc")
                QTest::keyClick(d, Qt::Key_Escape);
            else if (accion.startsWith("linea")) {
                auto* w = d->findChild<QWidget*>(accion);
                // The point is in the row's own coordinates. Pressing a row is enough to close the
                // dialog and return its index.
                QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(100, 30));
            } else
                d->findChild<QPushButton*>(accion)->click();
        });
        const EleccionRenovaciones e = mostrarAvisoRenovaciones(ventana.get(), 3, l);
        QCOMPARE(int(e.que), que);
        QCOMPARE(e.linea, linea);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void sombraAlrededorDeLaTarjeta() {
        // The veil is even away from the card; the shadow lies 6 pixels to each side, 3 above and 9
        // below, darker than the veil, and two dialogs with cards of one size look the same.
        auto ventana = ventanaDePrueba(900, 700);
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
        QImage antes;
        // The second round paints a new dialog with a card of the same size, to be compared with
        // the picture kept from the first.
        for (int vez = 0; vez < 2; ++vez) {
            DialogoPapel d(ventana.get());
            d.tarjeta()->setFixedSize(300, 200);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            // ARGB32 keeps the alpha apart from the colours, and alpha is what tells veil from
            // shadow. Widget coordinates serve as pixel coordinates here, which holds at a device
            // pixel ratio of 1.
            const QImage img = d.grab().toImage().convertToFormat(QImage::Format_ARGB32);
            const QRect t = d.tarjeta()->geometry();
            const auto alfa = [&](int x, int y) { return qAlpha(img.pixel(x, y)); };
            // The corner is the reference for the plain veil; the points below must either equal
            // it or be darker.
            const int velo = alfa(5, 5);
            QCOMPARE(velo, estilo::alfaBarrera);
            const int x = t.center().x(), y = t.center().y();
            // Each side is sampled within the shadow's reach and beyond it. Below the card the
            // reach is 9, so 4 and 8 pixels are darker and 12 is plain veil; above it is 3, so 2
            // is darker and 5 is not.
            QCOMPARE(alfa(x, t.bottom() + 12), velo);
            QVERIFY(alfa(x, t.bottom() + 4) > velo);
            QVERIFY(alfa(x, t.bottom() + 8) > velo);
            QVERIFY(alfa(x, t.top() - 2) > velo);
            QCOMPARE(alfa(x, t.top() - 5), velo);
            QVERIFY(alfa(t.left() - 4, y) > velo);
            QCOMPARE(alfa(t.left() - 8, y), velo);
            QVERIFY(alfa(t.right() + 4, y) > velo);
            QCOMPARE(alfa(t.right() + 8, y), velo);
            // The card itself is paper.
            QCOMPARE(QColor(img.pixel(t.center())).rgb(), QColor(estilo::papel).rgb());
            // Compares the whole picture, not only the sampled points. The first round has nothing
            // to compare with.
            if (vez == 1) QCOMPARE(img, antes);
            antes = img;
        }
    }

    void dialogoSigueALaVentana() {
        auto ventana = ventanaDePrueba(900, 700);
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
        // The window owns the dialog as its parent, so the test does not delete it. QPointer
        // becomes null when the dialog is destroyed, which the last checks rely on.
        QPointer<DialogoPapel> d = new DialogoPapel(ventana.get());
        d->show();
        ventana->resize(1000, 750);
        // The event loop is not run between the resize and this check: the dialog must follow at
        // once.
        QCOMPARE(d->size(), QSize(1000, 750));
        // The window going away takes the dialog with it.
        QPointer<DialogoPapel> otro = new DialogoPapel(ventana.get());
        // Destroys the window and with it both dialogs, the one that was shown and the one that
        // was not.
        ventana.reset();
        QVERIFY(!otro);
        QVERIFY(!d);
    }
};

// Widgets need a QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(TestDialogos)
#include "test_dialogos.moc"
