// The whole window from the keyboard: shortcuts from any tab, where the keyboard is when a file,
// a form or a note opens, the one search of the top bar and the clients tab, the reminder at
// opening that waits for a pause in the typing.

#include "comun/pantallas/caja.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/modal.h"
#include "comun/traducciones.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "main/pantallas/barra.h"
#include "main/pantallas/carpeta.h"
#include "main/pantallas/pestanas.h"
#include "marco/nav.h"
#include "marco/pantallas/acciones.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "mesa_prueba.h"
#include "secciones/pantallas/seccion_notas.h"
#include "seguros/pantallas/dialogo_renovaciones.h"
#include "seguros/pantallas/ficha_cliente.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

class TestTeclado : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    std::unique_ptr<Carpeta> m_carpeta;
    QString m_cliente;

    Carpeta& mesa(int ancho = 1400, int alto = 900) {
        m_carpeta = mostrarMesa(ancho, alto);
        asentar();
        return *m_carpeta;
    }
    void asentar() { asentarMesa(m_carpeta.get()); }
    // A key pressed where the keyboard is, as the user presses it.
    void tecla(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* foco = QApplication::focusWidget();
        QTest::keyClick(foco ? foco : m_carpeta.get(), Qt::Key(k), m);
        asentar();
    }
    void fijarExtra(const QStringList& extra) {
        fijarPestanasExtra(extra);
        asentar();
    }

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        Almacen::yo().cargar();
        m_cliente =
            Almacen::yo()
                .guardar("cliente",
                         {{"nombre", "Ana"}, {"apellidos", "Echevarría"}, {"tipoCliente", "Particular"}})
                ->id;
        fijarExtra({"tareas", "llamadas", "aniversarios", "notas", "direcciones"});
    }
    void cleanup() {
        while (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            m->done(QDialog::Rejected);
        m_carpeta.reset();
        m_entorno.reset();
    }

    // Ctrl+N opens the editor of a new record of the tab shown.
    void nuevoEnCadaPestana_data() {
        QTest::addColumn<QString>("pestana");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("clientes") << "clientes"
                                  << "Nuevo cliente";
        QTest::newRow("ficha de un cliente") << "ficha"
                                             << "Nuevo cliente";
        QTest::newRow("agenda") << "agenda"
                                << "Nueva cita";
        QTest::newRow("tareas") << "tareas"
                                << "Nueva tarea";
        QTest::newRow("llamadas") << "llamadas"
                                  << "Nueva llamada";
        QTest::newRow("aniversarios") << "aniversarios"
                                      << "Nuevo aniversario";
        QTest::newRow("direcciones") << "direcciones"
                                     << "Nueva dirección";
    }
    void nuevoEnCadaPestana() {
        QFETCH(QString, pestana);
        QFETCH(QString, titulo);
        mesa();
        if (pestana == QLatin1String("ficha"))
            Nav::yo().abrirCliente(m_cliente);
        else
            Nav::yo().ir(pestana);
        asentar();
        QString visto;
        bool enUnCampo = false;
        alAbrirse<Formulario>([&](Formulario* f) {
            visto = f->titulo();
            // The keyboard is in the first field typed into (the client's kind, a drop-down,
            // comes before the name).
            QWidget* foco = f->focusWidget();
            QString primero;
            for (const Campo& c : f->campos())
                if (primero.isEmpty() && (c.tipo == TipoCampo::texto || c.tipo == TipoCampo::multilinea ||
                                          c.tipo == TipoCampo::numero))
                    primero = c.clave;
            enUnCampo = foco && f->fila(primero) && f->fila(primero)->isAncestorOf(foco);
            f->done(QDialog::Rejected);
        });
        tecla(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(visto, titulo);
        QVERIFY(enUnCampo);
    }

    // Tabs that make no record answer Ctrl+N with nothing.
    void nuevoSinRegistroQueHacer() {
        Carpeta& c = mesa();
        Nav::yo().ir("renovaciones");
        asentar();
        QVERIFY(!c.pantalla()->nuevo());
        tecla(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // "Nueva nota": the new note's text has the keyboard, so typing writes the note.
    void nuevaNotaEscribeEnLaNota_data() {
        QTest::addColumn<int>("ancho");
        QTest::newRow("dos páginas") << 1400;
        QTest::newRow("una página") << 800;
    }
    void nuevaNotaEscribeEnLaNota() {
        QFETCH(int, ancho);
        Carpeta& c = mesa(ancho, 860);
        Nav::yo().ir("notas");
        asentar();
        auto* notas = qobject_cast<SeccionNotas*>(c.pantalla());
        QVERIFY(notas);
        tecla(Qt::Key_N, Qt::ControlModifier);
        EditorNota* editor = notas->editor() ? notas->editor() : notas->editorMovil();
        QVERIFY(editor);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor->campoTexto()));
        QTest::keyClicks(QApplication::focusWidget(), "Llamar a Mapfre");
        QCOMPARE(editor->texto(), QStringLiteral("Llamar a Mapfre"));
    }

    // Ctrl+, and F10 open the settings whatever is shown, also when the strip does not show them
    // whole; F5 asks for a pass.
    void configuracionYSincronizacion_data() {
        QTest::addColumn<int>("teclaPulsada");
        QTest::addColumn<int>("modificadores");
        QTest::newRow("Ctrl+,") << int(Qt::Key_Comma) << int(Qt::ControlModifier);
        QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier);
    }
    void configuracionYSincronizacion() {
        QFETCH(int, teclaPulsada);
        QFETCH(int, modificadores);
        mesa(1100, 860);
        for (const QString& desde : {QStringLiteral("agenda"), QStringLiteral("ficha")}) {
            if (desde == QLatin1String("ficha"))
                Nav::yo().abrirCliente(m_cliente);
            else
                Nav::yo().ir(desde);
            asentar();
            tecla(teclaPulsada, Qt::KeyboardModifiers(modificadores));
            QCOMPARE(Nav::yo().pestana(), QStringLiteral("configuracion"));
            QCOMPARE(m_carpeta->idPantalla(), QStringLiteral("configuracion"));
        }
        const int antes = Almacen::yo().pasosPedidos();
        tecla(Qt::Key_F5);
        QCOMPARE(Almacen::yo().pasosPedidos(), antes + 1);
    }

    // Esc and Alt+Left leave a client's file for the list; the file has the keyboard as soon as
    // it opens (after a search typed in the top bar, too), so the first key reaches it.
    void salirDeLaFicha_data() {
        QTest::addColumn<int>("teclaPulsada");
        QTest::addColumn<int>("modificadores");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+Izquierda") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }
    void salirDeLaFicha() {
        QFETCH(int, teclaPulsada);
        QFETCH(int, modificadores);
        Carpeta& c = mesa();
        QTest::keyClicks(c.barra()->campoBusqueda(), "echev");
        asentar();
        Nav::yo().abrirCliente(m_cliente);
        asentar();
        auto* ficha = c.findChild<FichaCliente*>();
        QVERIFY(ficha);
        QWidget* foco = QApplication::focusWidget();
        QVERIFY2(foco == ficha || ficha->isAncestorOf(foco), foco ? foco->metaObject()->className() : "nada");
        QVERIFY(!c.barra()->campoBusqueda()->hasSelectedText());
        tecla(teclaPulsada, Qt::KeyboardModifiers(modificadores));
        QVERIFY(!Nav::yo().clienteAbierto());
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("clientes"));
        // Back on the list, the search is still there.
        QCOMPARE(Nav::yo().busqueda(), QStringLiteral("echev"));
        // The button says its key.
        Nav::yo().abrirCliente(m_cliente);
        asentar();
        QToolButton* volver = c.findChild<FichaCliente*>()->accion(QStringLiteral("Volver al listado"));
        QVERIFY(volver);
        QCOMPARE(volver->toolTip(), QStringLiteral("Volver al listado (Esc)"));
    }

    // In a client's file Tab reaches the header buttons first, and Enter presses the one that
    // has the keyboard: "Nuevo seguro" opens the policy form.
    void tabEnLaFicha() {
        Carpeta& c = mesa();
        Nav::yo().abrirCliente(m_cliente);
        asentar();
        QStringList vistos;
        for (int k = 0; k < 6 && !vistos.contains(QStringLiteral("Nuevo seguro")); ++k) {
            tecla(Qt::Key_Tab);
            vistos << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName()
                                                   : QString());
        }
        QCOMPARE(vistos.first(), QStringLiteral("Volver al listado"));
        QVERIFY2(vistos.contains(QStringLiteral("Nuevo seguro")), qPrintable(vistos.join(QLatin1Char('|'))));
        QString titulo;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            f->done(QDialog::Rejected);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(titulo, QStringLiteral("Nuevo seguro"));
        Q_UNUSED(c);
    }

    // Going to another tab from the keyboard leaves the keyboard with the window, never in the
    // top bar's search with its text selected (one key would start another search).
    void otraPestanaNoDejaElTecladoEnLaBusqueda() {
        Carpeta& c = mesa();
        QLineEdit* barra = c.barra()->campoBusqueda();
        barra->setFocus();
        QTest::keyClicks(barra, "blanco");
        asentar();
        QWidget* foco = QApplication::focusWidget();
        QVERIFY(foco && c.pantalla()->isAncestorOf(foco));
        tecla(Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(c.idPantalla(), QStringLiteral("agenda"));
        QVERIFY(!barra->hasFocus());
        QVERIFY(!barra->hasSelectedText());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &c, Qt::Key_X);
        asentar();
        QCOMPARE(Nav::yo().busqueda(), QStringLiteral("blanco"));
        QCOMPARE(c.idPantalla(), QStringLiteral("agenda"));
    }

    // One search: what is typed in the top bar and in the clients tab's own field is one text,
    // shown in both, and the bar never keeps a letter that is no longer searched for.
    void unaSolaBusqueda() {
        Carpeta& c = mesa();
        QLineEdit* barra = c.barra()->campoBusqueda();
        barra->setFocus();
        QTest::keyClick(barra, Qt::Key_E);
        asentar();
        QCOMPARE(c.idPantalla(), QStringLiteral("clientes"));
        // The typing goes on wherever the keyboard now is.
        QTest::keyClicks(QApplication::focusWidget(), "chevarria ana");
        asentar();
        QCOMPARE(Nav::yo().busqueda(), QStringLiteral("echevarria ana"));
        auto* lista = c.findChild<QLineEdit*>(QStringLiteral("busquedaClientes"));
        QVERIFY(lista);
        QCOMPARE(lista->text(), QStringLiteral("echevarria ana"));
        QCOMPARE(barra->text(), QStringLiteral("echevarria ana"));
        // Changed in the tab, the bar follows.
        lista->setFocus();
        QTest::keyClick(lista, Qt::Key_Backspace);
        asentar();
        QCOMPARE(barra->text(), QStringLiteral("echevarria an"));
        lista->clear();
        asentar();
        QVERIFY(barra->text().isEmpty());
    }

    // The reminder at opening comes only after a pause in the typing, and never takes a key
    // typed before it showed.
    void avisoEsperaUnaPausaAlEscribir() {
        Almacen::yo().guardar(
            "poliza", {{"clienteId", aJ(m_cliente)}, {"ramo", "Hogar"}, {"vencimiento", "2020-03-09"}});
        Carpeta& c = mesa();
        QLineEdit* campo = c.barra()->campoBusqueda();
        campo->setFocus();
        bool abierto = false;
        QString enElCampo;
        alAbrirse<DialogoRenovaciones>(
            [&](DialogoRenovaciones* d) {
                abierto = true;
                enElCampo = QApplication::focusWidget() == campo ? campo->text() : QString();
                d->accept();
            },
            100000);
        // Typing from 2.5 s on, a key every 400 ms: due at 3 s, the reminder waits.
        m_entorno->reloj().avanzar(2500);
        QString escrito;
        for (const char letra : QByteArray("echevarria")) {
            QTest::keyClick(QApplication::focusWidget(), letra);
            escrito += QLatin1Char(letra);
            m_entorno->reloj().avanzar(400);
            QVERIFY2(!abierto, qPrintable(escrito));
        }
        // Keys still waiting to be handed out when the time comes go where they were typed, and
        // count as typing.
        QWidget* aqui = QApplication::focusWidget();
        for (const char letra : QByteArray(" ana")) {
            const int k = letra == ' ' ? int(Qt::Key_Space) : int(Qt::Key_A) + (letra - 'a');
            const QString t(QLatin1Char{letra});
            QCoreApplication::postEvent(aqui, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, t));
            QCoreApplication::postEvent(aqui, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier, t));
        }
        m_entorno->reloj().avanzar(1600);
        QVERIFY(!abierto);
        QCOMPARE(Nav::yo().busqueda(), QStringLiteral("echevarria ana"));
        m_entorno->reloj().avanzar(1999);
        QVERIFY(!abierto);
        m_entorno->reloj().avanzar(1);
        QVERIFY(abierto);
        QCOMPARE(Nav::yo().busqueda(), QStringLiteral("echevarria ana"));
    }

    // Without typing it comes 3 s after the first frame, as before.
    void avisoSinTecleo() {
        Almacen::yo().guardar(
            "poliza", {{"clienteId", aJ(m_cliente)}, {"ramo", "Hogar"}, {"vencimiento", "2020-03-09"}});
        mesa();
        bool abierto = false;
        alAbrirse<DialogoRenovaciones>(
            [&](DialogoRenovaciones* d) {
                abierto = true;
                d->accept();
            },
            100000);
        m_entorno->reloj().avanzar(2999);
        QVERIFY(!abierto);
        m_entorno->reloj().avanzar(1);
        QVERIFY(abierto);
    }

    // The strip keeps the settings in view and at hand at the widths of an office screen, and the
    // tab shown stays in view when an optional tab is ticked.
    void configuracionSiempreALaVista_data() {
        QTest::addColumn<int>("ancho");
        QTest::newRow("1400") << 1400;
        QTest::newRow("1360") << 1360;
        QTest::newRow("1100") << 1100;
        QTest::newRow("980") << 980;
        QTest::newRow("800") << 800;
    }
    void configuracionSiempreALaVista() {
        QFETCH(int, ancho);
        fijarExtra({});
        Carpeta& c = mesa(ancho, 860);
        Pestanas* tira = c.pestanas();
        const auto aMano = [tira](const QString& id) {
            const QRect r = tira->rectDe(id);
            return !r.isEmpty() && tira->rect().contains(r) && tira->pestanaEn(r.center()) == id;
        };
        QVERIFY(aMano("configuracion"));
        QTest::mouseClick(tira, Qt::LeftButton, {}, tira->rectDe("configuracion").center());
        asentar();
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("configuracion"));
        // Ticking optional tabs while a tab near the end is shown.
        Nav::yo().ir("renovaciones");
        asentar();
        QVERIFY(aMano("renovaciones"));
        fijarExtra({"tareas", "llamadas", "aniversarios", "notas", "direcciones"});
        QVERIFY(aMano("renovaciones"));
        QVERIFY(aMano("configuracion"));
    }

    // The settings list the shortcuts.
    void listaDeAtajos() {
        Carpeta& c = mesa();
        Nav::yo().ir("configuracion");
        asentar();
        QStringList vistos;
        for (QWidget* linea : c.findChildren<QWidget*>(QStringLiteral("atajo")))
            vistos << linea->findChild<QLabel*>(QStringLiteral("teclas"))->text() + QLatin1Char('=') +
                          linea->findChild<QLabel*>(QStringLiteral("que"))->text();
        QStringList esperados;
        for (const Atajo& a : atajosTeclado())
            esperados << a.teclas + QLatin1Char('=') + a.que;
        QCOMPARE(vistos, esperados);
        QVERIFY(esperados.join(QLatin1Char(' ')).contains(QStringLiteral("Ctrl+N")));
        QVERIFY(esperados.join(QLatin1Char(' ')).contains(QStringLiteral("F10")));
    }
};

QTEST_MAIN(TestTeclado)
#include "test_teclado.moc"
