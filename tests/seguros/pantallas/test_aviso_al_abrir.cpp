/*
 * Drives avisoRenovacionesAlAbrir against a real store, window and navigation. Each test stores
 * clients with policies, registers with alAbrirse what to do once the dialog opens, and only then
 * calls the function, because the handler has to act on the dialog during that call. The outcome
 * is read afterwards from Nav (current tab, open client) and from the day kept under "ultimoAviso"
 * in the store's local data. The environment and the window are rebuilt around every test, so no
 * test sees another's records.
 */
#include "comun/pantallas/modal.h"
#include "comun/pantallas/renglon.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "marco/nav.h"
#include "seguros/pantallas/aviso_al_abrir.h"
#include "seguros/pantallas/dialogo_renovaciones.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Today is 2025-03-07 in the test environment.
class TestAvisoAlAbrir : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Declared after m_entorno, so it is also destroyed before it when the object goes.
    std::unique_ptr<QWidget> m_ventana;
    QString m_cliente;

    // A client with a yearly policy that renews on `dia` of March 2025.
    QString clienteConRenovacion(const QString& nombre, int dia) {
        // The client is stored first because the policy needs its id.
        const QString id =
            Almacen::yo().guardar("cliente", {{"nombre", aJ(nombre)}, {"apellidos", "Peña"}})->id;
        // The due date lies five years back, so a line for March 2025 appears only if the yearly
        // renewal is carried forward. The day is padded to two digits: 9 gives "2020-03-09".
        Almacen::yo().guardar(
            "poliza", {{"clienteId", aJ(id)},
                       {"ramo", "Hogar"},
                       {"compania", "Allianz"},
                       {"numero", "H-1"},
                       {"renovacion", "Anual"},
                       {"vencimiento", aJ(QStringLiteral("2020-03-%1").arg(dia, 2, 10, QChar('0')))}});
        return id;
    }
    // An empty result means no day has been recorded: if_contains yields null for an absent key.
    QString ultimoAviso() const {
        const json::value* v = Almacen::yo().local().if_contains("ultimoAviso");
        return v ? textoDe(*v) : QString();
    }

private slots:
    // The environment must exist before the store loads, and the window comes last. A failed check
    // here makes Qt Test skip the test function.
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        Almacen::yo().cargar();
        m_ventana = ventanaDePrueba();
        QVERIFY(QTest::qWaitForWindowExposed(m_ventana.get()));
    }
    // Reverse order of init: the window goes while its environment is still there.
    void cleanup() {
        m_ventana.reset();
        m_entorno.reset();
    }

    // Today being the 7th, Ana (9th) and Bea (8th) fall within the week and Luis (20th) does not,
    // hence the "(2)". Ana is stored before Bea, so finding her on "linea-1" shows the order comes
    // from the date, not from the store.
    void unaLineaAbreLaFichaDeSuCliente() {
        clienteConRenovacion("Luis", 20); // beyond the 7 days
        const QString ana = clienteConRenovacion("Ana", 9);
        clienteConRenovacion("Bea", 8);
        QStringList titulos;
        alAbrirse<DialogoRenovaciones>([&](DialogoRenovaciones* d) {
            titulos << d->findChild<QWidget*>("titulo")->property("text").toString();
            // The lines come in date order: Bea's renewal (the 8th) first.
            QTest::mouseClick(d->findChild<QWidget*>("linea-1"), Qt::LeftButton, {}, QPoint(100, 30));
        });
        avisoRenovacionesAlAbrir(m_ventana.get());
        // Also proves that the dialog opened: without it the list would be empty.
        QCOMPARE(titulos, QStringList{"Renovaciones de los próximos 7 días (2)"});
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("clientes"));
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>(ana));
        QCOMPARE(ultimoAviso(), QStringLiteral("2025-03-07"));
    }

    // The press goes through the window, as a user's does, so a part of the line that keeps the
    // press for itself shows.
    void todaLaLineaResponde_data() {
        QTest::addColumn<QString>("parte");
        QTest::newRow("icono") << "icono";
        QTest::newRow("nombre del cliente") << "nombre";
        QTest::newRow("detalle") << "detalle";
        QTest::newRow("fecha") << "fecha";
    }
    void todaLaLineaResponde() {
        QFETCH(QString, parte);
        const QString ana = clienteConRenovacion("Ana", 9);
        // A failed QVERIFY inside the handler only leaves the lambda; this flag lets the test body
        // see whether the press was made.
        bool pulsada = false;
        alAbrirse<DialogoRenovaciones>([&](DialogoRenovaciones* d) {
            auto* r = d->findChild<Renglon*>("linea-0");
            QVERIFY(r);
            // Name and detail share one widget, the content; only the height of the press tells
            // them apart.
            QWidget* w = parte == "icono" ? r->margen() : parte == "fecha" ? r->extremo() : r->contenido();
            QVERIFY(w && w->isVisible());
            const QRect g = w->rect();
            // Name at a quarter of the height, detail at three quarters: in a content 40 high, y
            // is 10 and 30.
            const QPoint enW = parte == "nombre"    ? QPoint(8, g.height() / 4)
                               : parte == "detalle" ? QPoint(8, g.height() * 3 / 4)
                                                    : g.center();
            QWidget* ventana = w->window();
            QVERIFY(ventana->windowHandle());
            QTest::mouseClick(ventana->windowHandle(), Qt::LeftButton, {}, w->mapTo(ventana, enW));
            pulsada = true;
            // A line that did not answer leaves the dialog open.
            if (d->isVisible()) {
                // Closed before QFAIL, which returns from the handler and would leave the dialog
                // open.
                d->reject();
                QFAIL("la línea no responde ahí");
            }
        });
        avisoRenovacionesAlAbrir(m_ventana.get());
        QVERIFY(pulsada);
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>(ana));
    }

    // A week of thousands of renewals: the dialog opens with its first lines and the others come
    // while it is open, every one of them in its place and answering.
    void muchasLineasLleganMientrasEstaAbierto() {
        // More than three first batches, so most lines must arrive after opening.
        const int n = DialogoRenovaciones::kLineasPrimeras * 3 + 7;
        QStringList ids;
        // Days cycle from the 8th to the 12th, all within the week. The three-digit padding keeps
        // one name from being found inside another, as "Cliente 1" would be in "Cliente 12".
        for (int k = 0; k < n; ++k)
            ids << clienteConRenovacion(QStringLiteral("Cliente %1").arg(k, 3, 10, QChar('0')), 8 + k % 5);
        int alAbrir = -1;
        bool completas = false;
        QString ultima;
        alAbrirse<DialogoRenovaciones>([&](DialogoRenovaciones* d) {
            alAbrir = d->lineasPuestas();
            QVERIFY(d->findChild<QWidget*>("linea-0"));
            // Created before events run again, so the signal cannot slip by; wait() then runs the
            // event loop that lets the remaining lines in.
            QSignalSpy fin(d, &DialogoRenovaciones::lineasCompletas);
            QVERIFY(fin.wait());
            completas = d->lineasPuestas() == n;
            auto* r = d->findChild<Renglon*>(QStringLiteral("linea-%1").arg(n - 1));
            QVERIFY(r);
            // Read before the click, which closes the dialog.
            ultima = r->contenido()->property("text").toString();
            QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(100, 30));
        });
        avisoRenovacionesAlAbrir(m_ventana.get());
        QCOMPARE(alAbrir, DialogoRenovaciones::kLineasPrimeras);
        QVERIFY(completas);
        // Date order, then store order: the last line is the last client renewing on the 12th.
        const int k = n - 1 - (n - 1 - 4) % 5;
        // Only clients with k % 5 == 4 renew on the 12th. With n = 67, k = 66 - 62 % 5 = 64, the
        // highest such index.
        QVERIFY2(ultima.contains(QStringLiteral("Cliente %1").arg(k, 3, 10, QChar('0'))), qPrintable(ultima));
        QCOMPARE(Nav::yo().clienteAbierto(), std::optional<QString>(ids[k]));
    }

    void verEnRenovaciones() {
        clienteConRenovacion("Ana", 9);
        alAbrirse<DialogoRenovaciones>(
            [](DialogoRenovaciones* d) { d->findChild<QPushButton*>("verRenovaciones")->click(); });
        avisoRenovacionesAlAbrir(m_ventana.get());
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("renovaciones"));
        QVERIFY(!Nav::yo().clienteAbierto());
    }

    // The line outlives its client: pressing it must neither change the tab nor open a record.
    void clienteBorradoMientrasElDialogoEstabaAbierto() {
        const QString ana = clienteConRenovacion("Ana", 9);
        alAbrirse<DialogoRenovaciones>([&](DialogoRenovaciones* d) {
            Almacen::yo().borrar(ana);
            QTest::mouseClick(d->findChild<QWidget*>("linea-0"), Qt::LeftButton, {}, QPoint(100, 30));
        });
        avisoRenovacionesAlAbrir(m_ventana.get());
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("agenda"));
        QVERIFY(!Nav::yo().clienteAbierto());
    }

    void unaVezAlDia() {
        clienteConRenovacion("Ana", 9);
        int abiertos = 0;
        alAbrirse<DialogoRenovaciones>([&](DialogoRenovaciones* d) {
            ++abiertos;
            d->findChild<QPushButton*>("entendido")->click();
        });
        avisoRenovacionesAlAbrir(m_ventana.get());
        QCOMPARE(abiertos, 1);
        // A fresh renewal in range, so only the recorded day can keep the second call quiet.
        clienteConRenovacion("Bea", 10);
        avisoRenovacionesAlAbrir(m_ventana.get());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("agenda"));
        // The next day it runs again.
        m_entorno->reloj().avanzar(24LL * 3600 * 1000);
        // Registered again because a handler serves a single opening. On the 8th both renewals,
        // the 9th and the 10th, are still ahead.
        alAbrirse<DialogoRenovaciones>([&](DialogoRenovaciones* d) {
            ++abiertos;
            d->findChild<QPushButton*>("entendido")->click();
        });
        avisoRenovacionesAlAbrir(m_ventana.get());
        QCOMPARE(abiertos, 2);
        QCOMPARE(ultimoAviso(), QStringLiteral("2025-03-08"));
    }

    // With nothing in range no dialog opens, yet the day is recorded as used.
    void nadaPendienteCuentaComoHecho() {
        clienteConRenovacion("Luis", 20);
        avisoRenovacionesAlAbrir(m_ventana.get());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(ultimoAviso(), QStringLiteral("2025-03-07"));
    }

    // Switched off, the call leaves no recorded day, unlike a day with nothing due.
    void apagado() {
        clienteConRenovacion("Ana", 9);
        Almacen::yo().guardarConfig({{"avisoAlAbrir", false}});
        avisoRenovacionesAlAbrir(m_ventana.get());
        QVERIFY(ultimoAviso().isEmpty());
    }

    // Ana's renewal is in range, so the hidden window is the only reason no dialog appears.
    void ventanaOcultaNoMuestraNada() {
        clienteConRenovacion("Ana", 9);
        m_ventana->hide();
        avisoRenovacionesAlAbrir(m_ventana.get());
        QVERIFY(!QApplication::activeModalWidget());
        // The day is recorded before the dialog would open.
        QCOMPARE(ultimoAviso(), QStringLiteral("2025-03-07"));
    }
};

// Supplies main() with the application object widgets need and runs the private slots as tests.
// The moc include below is required because the Q_OBJECT class lives in a .cpp.
QTEST_MAIN(TestAvisoAlAbrir)
#include "test_aviso_al_abrir.moc"
