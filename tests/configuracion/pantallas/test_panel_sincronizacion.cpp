// The synchronisation panel on real widgets, against a scripted service.
#include "comun/estilo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/modal.h"
#include "configuracion/copia_agenda.h"
#include "configuracion/pantallas/dialogo_restaurar.h"
#include "configuracion/pantallas/panel_sincronizacion.h"
#include "datos/almacen.h"
#include "datos/instalacion.h"
#include "entorno_prueba.h"
#include "servidor_falso.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Drives a real PanelSincronizacion by its named child widgets while the shared Almacen talks to a
// scripted ServidorFalso. A test builds the panel with panel() and, when it must see later
// changes, calls seguirAlAlmacen() after that, because the connection is made to the panel that
// exists at that moment. Waits are on signals of the store, the server or the panel, with real
// time limits, while the dates in the expected texts follow the clock of EntornoPrueba. cleanup()
// takes the panel down before the environment.
class TestPanelSincronizacion : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Null until panel() runs. The widget has no parent, so this pointer alone owns it and a test
    // may reset it to end the panel early.
    std::unique_ptr<PanelSincronizacion> m_panel;

    // A second call replaces the panel, so a reference from an earlier call dangles and a
    // connection made by seguirAlAlmacen() is gone with the old one.
    PanelSincronizacion& panel() {
        m_panel = std::make_unique<PanelSincronizacion>();
        m_panel->resize(500, 400);
        m_panel->show();
        return *m_panel;
    }
    // What the desk does when the store announces a change.
    void seguirAlAlmacen() {
        // The panel is the receiver, so Qt drops the connection when it is destroyed and a later
        // change of the store cannot reach a dead panel.
        connect(&Almacen::yo(), &Almacen::cambio, m_panel.get(), &PanelSincronizacion::refrescar);
    }
    // Asks whether the widget would show if the panel did, so the answer does not depend on the
    // platform having exposed the window. A child of a hidden container counts as hidden.
    bool visible(QWidget* w) const { return w->isVisibleTo(m_panel.get()); }

private slots:
    // Qt Test calls this before each test function and again for each data row, so rows do not
    // share an environment.
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() {
        // The panel goes while the environment still stands, so no widget outlives it.
        m_panel.reset();
        // Done after every test, though just valoresDeFabricaSinGuardar() sets a file: the choice
        // is made through a static call and belongs to no object that dies with the test.
        Instalacion::usarFichero(QString());
        m_entorno.reset();
    }

    void antesDeLaPrimeraPasada() {
        // A store made but not yet loaded has not tried any pass.
        PanelSincronizacion& p = panel();
        QCOMPARE(p.estado()->text(), QStringLiteral("Sin sincronizar todavía"));
        // A property that was not set reads as an invalid QVariant, and toBool() makes that false,
        // so this holds before the first pass has said anything about the connection.
        QCOMPARE(p.findChild<QLabel*>("iconoEstado")->property("sinConexion").toBool(), false);
        QVERIFY(!visible(p.ultimaVez()));
        QVERIFY(!visible(p.pendientes()));
        QVERIFY(p.botonSincronizar()->isEnabled());
        QCOMPARE(p.findChild<QLabel*>("version")->text(), QStringLiteral("Versión 1.3.1 · VRN Informática"));
    }

    void avisaDeUnRelojQueVaMal_data() {
        // Milliseconds; positive when the service is ahead, which means that this computer is
        // slow.
        QTest::addColumn<qint64>("desfase"); // how far the service's clock is ahead
        QTest::addColumn<QString>("aviso");
        // 61 * 60000 is 3660000 ms. The minutes are not turned into hours in the text.
        QTest::newRow("el equipo va atrasado")
            << qint64(61 * 60000) << "El reloj de este equipo va 61 minutos atrasado";
        QTest::newRow("el equipo va adelantado")
            << qint64(-5 * 60000) << "El reloj de este equipo va 5 minutos adelantado";
        // With the row above, this puts the threshold somewhere over one minute and up to five;
        // the table does not fix it more closely.
        QTest::newRow("un minuto no se dice") << qint64(60000) << QString();
    }
    void avisaDeUnRelojQueVaMal() {
        QFETCH(qint64, desfase);
        QFETCH(QString, aviso);
        ServidorFalso servidor;
        // Built on the test clock, so the difference the store finds is the row's offset whatever
        // the real time is.
        const qint64 ahora = m_entorno->reloj().ahoraMs() + desfase;
        servidor.porDefecto(200, R"({"ok":true,"registros":[],"ahora":)" + QByteArray::number(ahora) + "}");
        Almacen& a = Almacen::yo();
        a.cargar();
        PanelSincronizacion& p = panel();
        seguirAlAlmacen();
        QVERIFY(!visible(p.avisoReloj()));
        // Created after cargar() and before the address changes, so the wait is for the pass that
        // cambiarServidor() starts and its signal cannot be missed.
        QSignalSpy fin(&a, &Almacen::sincronizado);
        a.cambiarServidor(servidor.url(), QStringLiteral("k"));
        QVERIFY(fin.wait(10000));
        QCOMPARE(p.estado()->text(), QStringLiteral("Sincronizada"));
        QCOMPARE(visible(p.avisoReloj()), !aviso.isEmpty());
        // The text is compared just when a warning is due; what a hidden label holds does not
        // matter.
        if (!aviso.isEmpty()) QCOMPARE(p.avisoReloj()->text(), aviso);
    }

    // The step that antesDeLaPrimeraPasada() lacks is cargar(): with it, "not yet synchronised"
    // becomes "no server configured" and the icon turns to its offline look.
    void sinServidor() {
        Almacen::yo().cargar(); // its first pass finds no address
        PanelSincronizacion& p = panel();
        QCOMPARE(p.estado()->text(),
                 QStringLiteral("No hay servidor configurado: la agenda solo se guarda en este equipo"));
        QCOMPARE(p.findChild<QLabel*>("iconoEstado")->property("sinConexion").toBool(), true);
    }

    // One store goes through under way, failed and done, in that order. Each stage starts from the
    // last one, and the count of fin is cumulative: 1 after the failure, 2 after the success.
    void losTresEstadosDeUnaPasada() {
        ServidorFalso servidor;
        servidor.porDefecto(200, R"({"ok":true,"registros":[],"cursor":4})");
        Almacen& a = Almacen::yo();
        a.cargar();
        // Saved while there is no server, so the three stay pending and give the count in the text
        // below.
        for (const char* n : {"Ana", "Luis", "Eva"})
            a.guardar("cliente", {{"nombre", n}});
        PanelSincronizacion& p = panel();
        seguirAlAlmacen();
        QCOMPARE(p.pendientes()->text(), QStringLiteral("3 cambios pendientes de enviar"));
        QVERIFY(visible(p.pendientes()));

        // A pass under way: the service does not answer yet.
        a.cambiarServidor(servidor.url(), QStringLiteral("k"));
        servidor.callar();
        QSignalSpy fin(&a, &Almacen::sincronizado);
        QSignalSpy recibida(&servidor, &ServidorFalso::recibida);
        // Holds as soon as cambiarServidor() has returned, with no turn of the event loop in
        // between, so the panel can show the pass from its start.
        QVERIFY(a.sincronizando());
        QCOMPARE(p.estado()->text(), QStringLiteral("Sincronizando…"));
        // The block keeps its height through the pass: the page under it does not jump.
        const auto alto = [&p] {
            QCoreApplication::processEvents();
            return p.heightForWidth(500) > 0 ? p.heightForWidth(500) : p.sizeHint().height();
        };
        const int altoAlEmpezar = alto();
        QVERIFY(!p.botonSincronizar()->isEnabled());
        // The request must have reached the server before the clock moves, so that what expires is
        // a pass waiting for its answer.
        QVERIFY(recibida.wait(10000));
        // Pressing the button now starts nothing.
        const int pasos = a.pasosPedidos();
        QTest::mouseClick(p.botonSincronizar(), Qt::LeftButton);
        QCOMPARE(a.pasosPedidos(), pasos);

        // Past the limit: failed, orange, still pending.
        m_entorno->reloj().avanzar(40000);
        // Polls the count instead of calling wait(), which would miss a signal already emitted
        // while the clock was being moved.
        QTRY_COMPARE_WITH_TIMEOUT(fin.count(), 1, 10000);
        QCOMPARE(p.estado()->text(),
                 QStringLiteral("Sin conexión con el servidor (los cambios se guardan y se enviarán luego)"));
        QCOMPARE(p.findChild<QLabel*>("iconoEstado")->property("sinConexion").toBool(), true);
        QVERIFY(visible(p.pendientes()));
        // A failed pass gives no "last time", and none had succeeded before.
        QVERIFY(!visible(p.ultimaVez()));
        QVERIFY(p.botonSincronizar()->isEnabled());
        QCOMPARE(alto(), altoAlEmpezar);

        // "Sincronizar ahora": the service answers this time.
        QTest::mouseClick(p.botonSincronizar(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(fin.count(), 2, 10000);
        QCOMPARE(p.estado()->text(), QStringLiteral("Sincronizada"));
        QCOMPARE(p.findChild<QLabel*>("iconoEstado")->property("sinConexion").toBool(), false);
        // The copy tests show the environment's clock starting within 09:15; the 40 seconds added
        // above carry it into 09:16.
        QCOMPARE(p.ultimaVez()->text(), QStringLiteral("Última vez: 07/03/2025 09:16"));
        QVERIFY(visible(p.ultimaVez()));
        QVERIFY(!visible(p.pendientes()));
        QCOMPARE(alto(), altoAlEmpezar);
    }

    void ultimaVezRecordadaPorElFichero() {
        const QByteArray fichero = R"({"version":1,"servidor":"","clave":"","cursor":3,"dispositivo":"abc",)"
                                   R"("ultimaSync":"2025-03-01T18:07:00.000000","local":{},"registros":[]})";
        // The folder may not exist yet, and QFile does not create it. mkpath() also succeeds when
        // it is already there.
        QVERIFY(QDir().mkpath(QFileInfo(m_entorno->ficheroAgenda()).absolutePath()));
        QFile f(m_entorno->ficheroAgenda());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fichero);
        // Closing flushes the bytes, which must be on disk before the store reads them.
        f.close();
        // The shared store is started again, so that cargar() reads this file into a store with no
        // earlier state.
        Almacen::reiniciar();
        Almacen::yo().cargar();
        PanelSincronizacion& p = panel();
        // The time appears as written in the file, 18:07, with no shift for a time zone and
        // without a new pass having succeeded.
        QCOMPARE(p.ultimaVez()->text(), QStringLiteral("Última vez: 01/03/2025 18:07"));
    }

    void plieguesYClaveOculta() {
        Almacen::yo().cambiarServidor("https://agenda.quelmar.es/agenda_quelmar/api.php", "abc123");
        PanelSincronizacion& p = panel();
        auto* pliegue = p.findChild<QToolButton*>("pliegueServidor");
        QCOMPARE(pliegue->text(), QStringLiteral("Servidor de sincronización"));
        QVERIFY(!p.abierto());
        QVERIFY(!visible(p.campoServidor()));
        // The key changes when another icon is set, which is enough to tell folded from open
        // without comparing pixels.
        const qint64 iconoCerrado = pliegue->icon().cacheKey();
        QTest::mouseClick(pliegue, Qt::LeftButton);
        QVERIFY(p.abierto());
        QVERIFY(visible(p.campoServidor()));
        QVERIFY(visible(p.campoClave()));
        QVERIFY(pliegue->icon().cacheKey() != iconoCerrado);
        QCOMPARE(p.campoServidor()->text(),
                 QStringLiteral("https://agenda.quelmar.es/agenda_quelmar/api.php"));
        QCOMPARE(p.campoClave()->text(), QStringLiteral("abc123"));
        QCOMPARE(p.campoClave()->echoMode(), QLineEdit::Password);
        // One bullet for each of the six characters of "abc123". The mask character comes from the
        // style in use, so the expected one is spelled out here.
        QCOMPARE(p.campoClave()->displayText(), QString(6, QChar(0x2022)));
        QTest::mouseClick(pliegue, Qt::LeftButton);
        QVERIFY(!p.abierto());
        QVERIFY(!visible(p.campoClave()));
    }

    // The factory button fills the two fields and nothing more: the store changes when they are
    // saved, not when they are filled.
    void valoresDeFabricaSinGuardar() {
        const QString instalacion = m_entorno->raiz() + "/instalacion.json";
        QFile f(instalacion);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(json::serialize(
            json::object{{"servidor", "https://fabrica.es/agenda_quelmar/api.php"}, {"clave", "FABRICA"}})));
        f.close();
        Instalacion::usarFichero(instalacion);
        Almacen& a = Almacen::yo();
        // Different from the factory values, so a mix-up between file and store shows in the
        // comparisons.
        a.cambiarServidor("https://propio.es/agenda_quelmar/api.php", "PROPIA");
        // Cursor, change count and requested passes are taken after the store has its own server,
        // so what is compared later comes from the panel alone.
        const qint64 cursor = a.cursor();
        QSignalSpy cambios(&a, &Almacen::cambio);
        const int pasos = a.pasosPedidos();

        PanelSincronizacion& p = panel();
        p.fijarAbierto(true);
        p.findChild<QPushButton*>("valoresDeFabrica")->click();
        QCOMPARE(p.campoServidor()->text(), QStringLiteral("https://fabrica.es/agenda_quelmar/api.php"));
        QCOMPARE(p.campoClave()->text(), QStringLiteral("FABRICA"));
        // From here on p dangles. Destroying the panel also covers a save made on the way out.
        m_panel.reset(); // leaving the tab
        QCOMPARE(a.servidor(), QStringLiteral("https://propio.es/agenda_quelmar/api.php"));
        QCOMPARE(a.clave(), QStringLiteral("PROPIA"));
        QCOMPARE(a.cursor(), cursor);
        QCOMPARE(cambios.count(), 0);
        QCOMPARE(a.pasosPedidos(), pasos);
        // The next panel shows the store's values again.
        QCOMPARE(panel().campoServidor()->text(), QStringLiteral("https://propio.es/agenda_quelmar/api.php"));
    }

    // Saving a client makes the store announce a change and the panel refresh, which must leave
    // half-typed text alone. Without seguirAlAlmacen() no refresh would happen and the test would
    // prove nothing.
    void losCamposNoSiguenAlAlmacen() {
        PanelSincronizacion& p = panel();
        seguirAlAlmacen();
        p.campoServidor()->setText("https://a-medias");
        Almacen::yo().guardar("cliente", {{"nombre", "Ana"}});
        QCOMPARE(p.campoServidor()->text(), QStringLiteral("https://a-medias"));
    }

    void guardarServidor() {
        ServidorFalso servidor;
        servidor.porDefecto(200, R"({"ok":true,"registros":[],"cursor":9})");
        Almacen& a = Almacen::yo();
        a.cargar();
        a.guardar("cliente", {{"nombre", "Ana"}});
        PanelSincronizacion& p = panel();
        seguirAlAlmacen();
        p.fijarAbierto(true);
        // Spaces are put around both values; the store must get them trimmed, as the comparisons
        // after the click show.
        p.campoServidor()->setText(servidor.url() + "  ");
        p.campoClave()->setText(" nueva ");
        QSignalSpy fin(&a, &Almacen::sincronizado);
        p.findChild<QPushButton*>("guardarServidor")->click();
        QCOMPARE(a.servidor(), servidor.url());
        QCOMPARE(a.clave(), QStringLiteral("nueva"));
        QTRY_COMPARE_WITH_TIMEOUT(fin.count(), 1, 10000);
        // Address and key are saved together and cause one pass, not one for each field.
        QCOMPARE(servidor.peticiones().size(), 1);
        const json::value cuerpo = json::parse(servidor.peticiones().first().cuerpo.toStdString());
        QCOMPARE(aQ(cuerpo.at("clave").as_string()), QStringLiteral("nueva"));
        // The request carries the cursor from before the reply: 0 here, although the answer brings
        // 9.
        QCOMPARE(cuerpo.at("cursor").as_int64(), 0);
        QCOMPARE(cuerpo.at("cambios").as_array().size(), size_t(1));
        QCOMPARE(p.estado()->text(), QStringLiteral("Sincronizada"));
    }

    void copiaDeSeguridad() {
        Almacen::yo().cargar();
        QVERIFY(QDir().mkpath(m_entorno->raiz() + "/perfil/Documents"));
        PanelSincronizacion& p = panel();
        QVERIFY(!p.mensajeCopia());
        QVERIFY(!visible(p.findChild<QLabel*>("mensajeCopia")));
        // Saved right before the click, so a copy taken from an older state on disk would lack it.
        Almacen::yo().guardar("cliente", {{"nombre", "Recién llegado"}});
        QSignalSpy hecha(&p, &PanelSincronizacion::copiaTerminada);
        auto* boton = p.findChild<QPushButton*>("hacerCopia");
        boton->click();
        // Written on its own thread: the window answers meanwhile, and a second press waits.
        QVERIFY(!boton->isEnabled());
        QVERIFY(p.findChild<QLabel*>("mensajeCopia")->text().startsWith(QStringLiteral("Haciendo la copia")));
        QVERIFY(hecha.wait(10000));
        QVERIFY(boton->isEnabled());
        const QString ruta = QDir::toNativeSeparators(m_entorno->raiz() +
                                                      "/perfil/Documents/copia_agenda_2025-03-07_0915.json");
        QCOMPARE(p.mensajeCopia().value_or(QString()), QStringLiteral("Copia guardada en:\n") + ruta);
        // The signal carries the same text that the panel keeps. Dereferencing is sound here
        // because the previous comparison ends the test if there is no message.
        QCOMPARE(hecha.first().at(0).toString(), *p.mensajeCopia());
        // The bytes the agenda file got from the same moment, the change of just now included.
        QVERIFY(Almacen::yo().esperarGuardado());
        QFile copiaHecha(ruta), agenda(m_entorno->ficheroAgenda());
        QVERIFY(copiaHecha.open(QIODevice::ReadOnly) && agenda.open(QIODevice::ReadOnly));
        const QByteArray bytes = copiaHecha.readAll();
        QVERIFY(bytes.contains("Recién llegado"));
        QCOMPARE(bytes, agenda.readAll());
#ifndef Q_OS_WIN
        // Neither group nor others may read the copy, which holds the clients' data: both bits
        // must be clear.
        QCOMPARE(copiaHecha.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif
        auto* l = p.findChild<QLabel*>("mensajeCopia");
        QVERIFY(visible(l));
        QCOMPARE(l->text(), *p.mensajeCopia());
        // Lets the user select the path with the mouse and paste it elsewhere.
        QVERIFY(l->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(QFileInfo(ruta).isFile());
    }

    // --- "Restaurar una copia…" ---------------------------------------------------------------

    // A copy made a while ago, and later work on top of it.
    QString copiaYTrabajoPosterior() {
        // Leaves Ana and one policy in the copy, and a second client in the store alone. So 1
        // client means restored and 2 means untouched.
        Almacen& a = Almacen::yo();
        a.cargar();
        a.guardar("cliente", {{"nombre", "Ana"}});
        a.guardar("poliza", {{"clienteId", "x"}, {"ramo", "Hogar"}});
        QDir().mkpath(m_entorno->raiz() + "/perfil/Documents");
        const QString linea = copia();
        a.guardar("cliente", {{"nombre", "Posterior"}});
        // The message is a heading, a line break and the path; the section from index 1 on is the
        // path alone.
        return linea.section(QLatin1Char('\n'), 1);
    }

    // The chooser opens where the copies are; the copy is picked there.
    void elegirEnElDialogo(const QString& ruta, QString* carpetaInicial) {
        // Must be set up before the click that opens the chooser. The pointer is written while the
        // dialog is open, so its target has to live until then.
        alAbrirse<QFileDialog>([ruta, carpetaInicial](QFileDialog* d) {
            *carpetaInicial = QDir::toNativeSeparators(d->directory().absolutePath());
            d->selectFile(ruta);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(d, "accept");
        });
    }

    void restaurarConfirmando_data() {
        QTest::addColumn<bool>("confirmar");
        QTest::newRow("Restaurar") << true;
        QTest::newRow("Cancelar") << false;
    }
    void restaurarConfirmando() {
        QFETCH(bool, confirmar);
        const QString ruta = copiaYTrabajoPosterior();
        QVERIFY(QFileInfo(ruta).isFile());
        PanelSincronizacion& p = panel();
        seguirAlAlmacen();
        // Filled by the two handlers while click() below is still running, which is why they can
        // be captured by reference and read right after it.
        QString carpetaInicial, fecha, contenido;
        elegirEnElDialogo(ruta, &carpetaInicial);
        alAbrirse<DialogoRestaurar>([&](DialogoRestaurar* d) {
            fecha = d->findChild<QLabel*>("fechaCopia")->text();
            contenido = d->findChild<QLabel*>("contenidoCopia")->text();
            // The harmless answer has the keyboard.
            QCOMPARE(d->focusWidget(), d->findChild<QPushButton*>("cancelar"));
            d->findChild<QPushButton*>(confirmar ? "restaurar" : "cancelar")->click();
        });
        p.findChild<QPushButton*>("restaurarCopia")->click();
        QCOMPARE(carpetaInicial, QDir::toNativeSeparators(m_entorno->raiz() + "/perfil/Documents"));
        QCOMPARE(fecha, QStringLiteral("Copia del 07/03/2025 a las 09:15"));
        // The client saved after the copy is not counted, so the figures come from the chosen file
        // and not from the store.
        QCOMPARE(contenido, QStringLiteral("2 registros: 1 cliente · 1 seguro"));

        Almacen& a = Almacen::yo();
        // The name carries a varying suffix, hence the wildcard. The list is read after the
        // dialogs have closed, for both answers.
        const QStringList apartados = QDir(QFileInfo(m_entorno->ficheroAgenda()).absolutePath())
                                          .entryList({"agenda.json.antes-de-restaurar-*"});
        if (!confirmar) {
            QCOMPARE(a.lista("cliente").size(), 2);
            QVERIFY(apartados.isEmpty());
            QVERIFY(!p.mensajeCopia());
            return;
        }
        // The store is the copy's now, in place, and the later work is kept aside.
        QCOMPARE(a.lista("cliente").size(), 1);
        QCOMPARE(a.lista("cliente").first()->s("nombre"), QStringLiteral("Ana"));
        QCOMPARE(apartados.size(), 1);
        // The message names the file set aside, so the user can find the later work.
        QVERIFY(p.mensajeCopia().value_or(QString()).contains(apartados.first()));
        auto* snack = p.findChild<Aviso*>();
        QVERIFY(snack);
        QCOMPARE(snack->texto(), QStringLiteral("Copia restaurada: 2 registros"));
    }

    void noRestauraLoQueNoEsUnaCopia() {
        copiaYTrabajoPosterior();
        const QString ruta = m_entorno->raiz() + "/perfil/Documents/package.json";
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Valid JSON on purpose: the refusal has to come from what the file holds, not from a
        // parsing error.
        f.write(R"({"name":"web","version":"1.0.0"})");
        f.close();
        PanelSincronizacion& p = panel();
        QString carpetaInicial;
        elegirEnElDialogo(ruta, &carpetaInicial);
        p.findChild<QPushButton*>("restaurarCopia")->click();
        // No question asked: the snack says why.
        QVERIFY(!QApplication::activeModalWidget());
        auto* snack = p.findChild<Aviso*>();
        QVERIFY(snack);
        QCOMPARE(snack->texto(),
                 QStringLiteral("No se puede restaurar package.json: no es una copia de la agenda"));
        // Ana and the later client are both still there, so the refused file changed nothing.
        QCOMPARE(Almacen::yo().lista("cliente").size(), 2);
    }
};

QTEST_MAIN(TestPanelSincronizacion)
#include "test_panel_sincronizacion.moc"
