// The settings tab on real widgets: companies, branches and the general options.
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/modal.h"
#include "comun/pantallas/pagina.h"
#include "configuracion/pantallas/bloque_companias.h"
#include "configuracion/pantallas/bloque_general.h"
#include "configuracion/pantallas/panel_sincronizacion.h"
#include "configuracion/pantallas/seccion_configuracion.h"
#include "datos/almacen.h"
#include "datos/config_defecto.h"
#include "entorno_prueba.h"
#include "escritorio/escritorio.h"
#include "marco/catalogo_pestanas.h"
#include "motor/codec_estandar.h"
#include "motor/mensajero.h"
#include "seguros/carpetas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// The shell's end of the desktop channel: answers "elegirCarpeta" with a chosen folder.
class ShellFalso : public Mensajero {
public:
    // Plays the whole round trip through the codec: decodes the call, notes its method and encodes
    // the prepared answer as a success. A message that cannot be decoded gets no answer and leaves
    // no trace in metodos.
    std::optional<QByteArray> enviar(const QString& canal, const QByteArray& mensaje) override {
        const auto l = CodecEstandar::decodificarLlamada(mensaje);
        if (!l) return std::nullopt;
        metodos << l->metodo;
        return CodecEstandar::codificarRespuesta(Respuesta::exito(respuesta));
    }
    // Handlers are dropped, because this end does not call back into the application.
    void fijarManejador(const QString&, Manejador) override {}
    // The same answer goes to whatever method is called, so a test sets it for the call it expects
    // before acting. Left empty, it plays the user cancelling the folder chooser.
    Valor respuesta;
    // In order of arrival and with repeats, so comparing the whole list also shows that nothing
    // else was asked of the shell.
    QStringList metodos;
};

// Accepts null and then gives an empty text, so a missing title fails the comparison instead of
// crashing the test.
QString textoTitulo(QWidget* t) {
    auto* l = t ? t->findChild<QLabel*>("textoTitulo") : nullptr;
    return l ? l->text() : QString();
}

} // namespace

// Puts a real SeccionConfiguracion in a test window, works its widgets as a user would and checks
// both the page and what Almacen holds afterwards. A test prepares the store, calls seccion(),
// registers a handler with alAbrirse() before any click that opens a dialog, and then calls
// refrescar(), which stands in for the desk and lets pending work settle. Rows and buttons may be
// rebuilt by that refresh, so they are looked up again after it. Calls that would leave the
// program end in m_abiertos or in a ShellFalso.
class TestSeccionConfiguracion : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Owns the section through Qt's parent link, so resetting it destroys both.
    std::unique_ptr<QWidget> m_ventana;
    // Not owned. It is valid while m_ventana lives, and cleanup() sets it back to null.
    SeccionConfiguracion* m_seccion = nullptr;
    // What the program asked the system to open, noted by the handler set in init() instead of
    // being opened.
    QStringList m_abiertos;

    // The page layout and the window size are given apart: a test that wants one page passes false
    // and, if it matters, a narrow size too. Calling it again destroys the earlier window and its
    // section. It returns once the folder count has ended, so the buttons found afterwards are
    // settled.
    SeccionConfiguracion& seccion(bool ancho = true, QSize tam = {1360, 860}) {
        m_ventana = ventanaDePrueba(tam.width(), tam.height());
        m_seccion = new SeccionConfiguracion(ancho, m_ventana.get());
        m_seccion->resize(tam);
        m_seccion->show();
        asentar();
        return *m_seccion;
    }
    // The clients without a folder are counted on a worker, and the block is shown again with
    // the answer: until then its buttons may still be replaced.
    void asentar() {
        // A loop, because a new count may have begun by the time one ends. Each turn has its own
        // spy, which counts just the signals from then on.
        while (m_seccion->general()->contandoCarpetas()) {
            QSignalSpy contadas(m_seccion->general(), &BloqueGeneral::carpetasContadas);
            if (!contadas.wait(20000)) QTest::qFail("no se han contado las carpetas", __FILE__, __LINE__);
        }
        // Widgets released with deleteLater() are still children until this event is delivered,
        // and processEvents() alone does not deliver it from a test function. Without this line
        // findChild() could return a button that is about to go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // The button that creates the missing folders, when it is shown.
    QPushButton* botonCrearCarpetas() const {
        auto* b = m_seccion->general()->findChild<QPushButton*>("crearCarpetas");
        // A hidden button is reported as null too, so a null result means "not offered", whether
        // it is missing or just not shown.
        return b && b->isVisibleTo(m_seccion) ? b : nullptr;
    }
    // What the desk does after every change.
    void refrescar() {
        // No desk is listening in these tests, so a change in the store does not reach the page
        // until this is called.
        m_seccion->refrescar();
        asentar();
    }
    BloqueCompanias* companias() const { return m_seccion->companias(); }
    // Rows that are hidden are left out, so sizes and positions in the result match what the user
    // sees.
    QList<QWidget*> filas(const char* nombre) const {
        QList<QWidget*> res;
        for (QWidget* w : companias()->findChildren<QWidget*>(nombre))
            if (w->isVisibleTo(m_seccion)) res << w;
        // In the order on the page.
        std::sort(res.begin(), res.end(), [this](QWidget* a, QWidget* b) {
            return a->mapTo(m_seccion, QPoint()).y() < b->mapTo(m_seccion, QPoint()).y();
        });
        return res;
    }
    // Looks at the row's property and not at its label, so the text shown may change without
    // breaking the search. With two companies of the same name it gives the upper one; null if
    // there is none.
    QWidget* filaCompania(const QString& nombre) const {
        for (QWidget* f : filas("filaCompania"))
            if (f->property("compania").toString() == nombre) return f;
        return nullptr;
    }
    // The tooltip is the key, so it must match to the letter. A null row gives null, which lets a
    // test ask about a button without checking the row first.
    QToolButton* botonDe(QWidget* fila, const QString& tooltip) const {
        if (!fila) return nullptr;
        for (QToolButton* b : fila->findChildren<QToolButton*>())
            if (b->toolTip() == tooltip) return b;
        return nullptr;
    }
    // Notices are children of the window in order of creation, so the last one is the newest. An
    // empty text means that none is there.
    QString avisoMostrado() const {
        const auto avisos = m_ventana->findChildren<Aviso*>();
        return avisos.isEmpty() ? QString() : avisos.last()->texto();
    }
    // Gives the id and not the record, so a test asks the store again and sees the record as it is
    // by then.
    QString poliza(const QString& compania) {
        return Almacen::yo().guardar("poliza", {{"compania", aJ(compania)}, {"ramo", "Hogar"}})->id;
    }
    // Fills the open record form and accepts it.
    static void rellenarYGuardar(const QHash<QString, QString>& textos, const QString& pestana = QString()) {
        // The handler runs later, when the form opens, and by then this function has returned.
        // That is why the texts are captured by value, and why it must be called before the click.
        alAbrirse<Formulario>([textos, pestana](Formulario* f) {
            for (auto it = textos.begin(); it != textos.end(); ++it) {
                // The form names each editor "ctl-" plus the key of its field: "nombre" is found
                // as "ctl-nombre".
                auto* l = f->findChild<QLineEdit*>("ctl-" + it.key());
                // A failed check leaves just this handler, not the test, but it marks the test as
                // failed with the key in the message.
                QVERIFY2(l, qPrintable(it.key()));
                l->setText(it.value());
            }
            if (!pestana.isEmpty()) {
                auto* fila = f->fila("pestana");
                QVERIFY(fila);
                auto* lista = fila->findChild<QComboBox*>();
                const int i = lista->findText(pestana);
                QVERIFY(i >= 0);
                lista->setCurrentIndex(i);
                // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by
                // the user, so it is emitted by hand.
                emit lista->activated(i);
            }
            f->findChild<QPushButton*>("guardar")->click();
        });
    }

private slots:
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        // Loaded before any section exists, so the pages are built on a store that is ready.
        Almacen::yo().cargar();
        m_abiertos.clear();
        // Returning true tells the caller that the opening worked. The handler writes to this
        // object, so cleanup() takes it away again.
        Escritorio::fijarAbridorSistema([this](const QString& t) {
            m_abiertos << t;
            return true;
        });
    }
    void cleanup() {
        // The widgets go first, while the desktop channel and the environment are still in place.
        m_ventana.reset();
        m_seccion = nullptr;
        // A test whose check fails returns before its own call to terminar(); this one still
        // detaches its ShellFalso.
        Escritorio::terminar();
        Escritorio::fijarAbridorSistema({});
        m_entorno.reset();
    }

    void paginas_data() {
        QTest::addColumn<bool>("ancho");
        QTest::newRow("dos páginas") << true;
        QTest::newRow("una página") << false;
    }
    void paginas() {
        QFETCH(bool, ancho);
        // The size goes with the layout, so the page is tested in the room it would really have.
        SeccionConfiguracion& s = seccion(ancho, ancho ? QSize(1360, 860) : QSize(560, 700));
        QCOMPARE(s.libro()->izquierda()->titulo(), QStringLiteral("Configuración"));
        QCOMPARE(s.libro()->izquierda()->color(), QColor(0x607D8B));
        if (ancho) {
            QCOMPARE(s.libro()->derecha()->titulo(), QStringLiteral("Compañías y ramos"));
            // Index 0 is the left page and 1 the right one. With a single page the companies move
            // under index 0, as the other branch checks.
            QVERIFY(s.desplazable(1)->isAncestorOf(s.companias()));
            QVERIFY(!s.desplazable(0)->isAncestorOf(s.companias()));
        } else {
            QVERIFY(!s.libro()->dosPaginas());
            QVERIFY(s.desplazable(0)->isAncestorOf(s.companias()));
            // The general block first, the companies after it.
            QVERIFY(s.general()->mapTo(&s, QPoint()).y() < s.companias()->mapTo(&s, QPoint()).y());
        }
        // The synchronisation panel stays with the first page in both layouts.
        QVERIFY(s.desplazable(0)->isAncestorOf(s.panel()));

        QCOMPARE(textoTitulo(companias()->findChild<QWidget*>("tituloCompanias")),
                 QStringLiteral("COMPAÑÍAS (15)"));
        QCOMPARE(textoTitulo(companias()->findChild<QWidget*>("tituloRamos")), QStringLiteral("RAMOS (15)"));
        const QList<QWidget*> cs = filas("filaCompania");
        QCOMPARE(cs.size(), 15);
        QCOMPARE(cs.first()->property("compania").toString(), QStringLiteral("Allianz"));
        QCOMPARE(cs.last()->property("compania").toString(), QStringLiteral("Zurich"));
        QStringList ramos;
        for (QWidget* f : filas("filaRamo"))
            ramos << f->property("ramo").toString();
        // The rows must follow the store's own order, so any sorting made by the page alone would
        // fail here.
        QCOMPARE(ramos, Almacen::yo().ramos());
        QCOMPARE(ramos.first(), QStringLiteral("Automóvil"));
    }

    // Going from two pages to one must move the existing panel and not build another: text typed
    // but not saved, and the open fold, live in the widget alone.
    void cruzarElAnchoConservaElPanel() {
        SeccionConfiguracion& s = seccion(true);
        PanelSincronizacion* p = s.panel();
        p->fijarAbierto(true);
        p->campoServidor()->setText("https://escrito.es");
        QVERIFY(s.fijarAncho(false));
        // If the panel had been left to die with the old pages, it would be gone after this, and
        // the checks below would not be met by a leftover widget.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(s.panel(), p);
        QVERIFY(p->abierto());
        QCOMPARE(p->campoServidor()->text(), QStringLiteral("https://escrito.es"));
        QVERIFY(!s.libro()->dosPaginas());
        QVERIFY(s.desplazable(0)->isAncestorOf(s.companias()));
        QVERIFY(p->isVisibleTo(&s));
    }

    void renombrarMapfreEnsuciaSusPolizas() {
        // Policies hold the company by its name, so a rename has to rewrite each of them. The AXA
        // one is the control that must stay as it is.
        const QString p1 = poliza("Mapfre"), p2 = poliza("Mapfre"), otra = poliza("AXA");
        seccion();
        rellenarYGuardar({{"nombre", "Mapfre España"}});
        botonDe(filaCompania("Mapfre"), "Modificar")->click();
        refrescar();
        Almacen& a = Almacen::yo();
        for (const QString& id : {p1, p2}) {
            QCOMPARE(a.porId(id)->s("compania"), QStringLiteral("Mapfre España"));
            QVERIFY(a.porId(id)->sucio);
        }
        QCOMPARE(a.porId(otra)->s("compania"), QStringLiteral("AXA"));
        // The old row is gone, the new one is there and the total is still 15: the entry was
        // replaced, not added beside the old one.
        QVERIFY(!filaCompania("Mapfre"));
        QVERIFY(filaCompania("Mapfre España"));
        QCOMPARE(filas("filaCompania").size(), 15);
    }

    void editorDeCompaniaNueva() {
        seccion();
        // The checks inside the handler count for nothing if the form does not open; this flag
        // makes that case fail.
        bool visto = false;
        alAbrirse<Formulario>([&](Formulario* f) {
            visto = true;
            QCOMPARE(f->titulo(), QStringLiteral("Nueva compañía"));
            // There is nothing to delete yet in a record that is being created.
            QVERIFY(!f->findChild<QPushButton*>("borrar"));
            QCOMPARE(f->campos().size(), 3);
            QCOMPARE(f->campos()[1].etiqueta, QStringLiteral("Web o área de mediadores"));
            // The spaces are part of the test: name and telephone must both reach the store
            // without them.
            f->findChild<QLineEdit*>("ctl-nombre")->setText("  AXA ");
            f->findChild<QLineEdit*>("ctl-telefono")->setText(" 900 100 ");
            f->findChild<QPushButton*>("guardar")->click();
        });
        companias()->findChild<QPushButton*>("anadirCompania")->click();
        QVERIFY(visto);
        refrescar();
        // A second AXA is accepted, trimmed.
        QCOMPARE(textoTitulo(companias()->findChild<QWidget*>("tituloCompanias")),
                 QStringLiteral("COMPAÑÍAS (16)"));
        int axas = 0;
        for (QWidget* f : filas("filaCompania"))
            if (f->property("compania").toString() == "AXA") ++axas;
        QCOMPARE(axas, 2);
        // A new company is appended to the stored list, so the last entry is the one just made.
        // Its place on the page is another matter.
        QCOMPARE(aQ(Almacen::yo().companias().back().at("telefono").as_string()), QStringLiteral("900 100"));
    }

    void eliminarConTresPolizas_data() {
        QTest::addColumn<bool>("si");
        QTest::newRow("sí") << true;
        QTest::newRow("no") << false;
    }
    void eliminarConTresPolizas() {
        QFETCH(bool, si);
        // Three live policies and one deleted make four records with this name, and the question
        // must say 3.
        QStringList ids{poliza("Mapfre"), poliza("Mapfre"), poliza("Mapfre")};
        Almacen::yo().borrar(poliza("Mapfre")); // a deleted one is not counted
        seccion();
        QString pregunta;
        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            // The dialog carries its question in the window title, so the text is read from there
            // before answering.
            pregunta = d->windowTitle();
            d->findChild<QPushButton*>(si ? "si" : "no")->click();
        });
        botonDe(filaCompania("Mapfre"), "Eliminar la compañía")->click();
        refrescar();
        QCOMPARE(
            pregunta,
            QStringLiteral("¿Eliminar Mapfre de la lista?\nHay 3 seguros con esta compañía: no cambian."));
        // The row stays just when the answer was no. The policies keep the name in both cases, as
        // the loop below checks.
        QCOMPARE(bool(filaCompania("Mapfre")), !si);
        for (const QString& id : ids)
            QCOMPARE(Almacen::yo().porId(id)->s("compania"), QStringLiteral("Mapfre"));
    }

    void eliminarSinPolizasNoLasMenciona() {
        seccion();
        QString pregunta;
        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            pregunta = d->windowTitle();
            d->findChild<QPushButton*>("si")->click();
        });
        botonDe(filaCompania("Ocaso"), "Eliminar la compañía")->click();
        // With no policies the second line of the question disappears, rather than saying that
        // there are 0.
        QCOMPARE(pregunta, QStringLiteral("¿Eliminar Ocaso de la lista?"));
    }

    void quitarLaWeb() {
        // Replaces the default companies with two that differ in having a web, so the buttons of
        // one row can be set against those of the other.
        Almacen::yo().guardarConfig(
            {{"companias", json::array{{{"nombre", "Con web"}, {"web", "conweb.es"}, {"telefono", "900 1"}},
                                       {{"nombre", "Sin web"}, {"web", ""}, {"telefono", "900 2"}}}}});
        seccion();
        QWidget* con = filaCompania("Con web");
        QVERIFY(botonDe(con, "Quitar la web"));
        QVERIFY(botonDe(con, "Abrir la web"));
        QVERIFY(!botonDe(filaCompania("Sin web"), "Quitar la web"));
        QVERIFY(!botonDe(filaCompania("Sin web"), "Abrir la web"));
        // Web and telephone are joined by a separator. Once the web is gone the line is just "900
        // 1", with no separator left over.
        QCOMPARE(con->findChild<QLabel*>("linea")->text(), QStringLiteral("conweb.es  ·  900 1"));
        QString pregunta;
        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            pregunta = d->windowTitle();
            d->findChild<QPushButton*>("si")->click();
        });
        botonDe(con, "Quitar la web")->click();
        refrescar();
        QCOMPARE(pregunta, QStringLiteral("¿Quitar la web de Con web?"));
        // Looked up again: the refresh may have replaced the row that the old pointer referred to.
        con = filaCompania("Con web");
        QVERIFY(!botonDe(con, "Quitar la web"));
        QCOMPARE(con->findChild<QLabel*>("linea")->text(), QStringLiteral("900 1"));
        // Stored again at the end of the list, without its web.
        const json::object guardada = Almacen::yo().companias().back().as_object();
        QCOMPARE(aQ(guardada.at("nombre").as_string()), QStringLiteral("Con web"));
        QCOMPARE(aQ(guardada.at("web").as_string()), QString());
        QCOMPARE(aQ(guardada.at("telefono").as_string()), QStringLiteral("900 1"));
    }

    void abrirLaWeb_data() {
        QTest::addColumn<QString>("web");
        QTest::addColumn<QString>("abierto"); // empty: refused
        // The rule in numbers of rows: a bare domain is taken as https, an address that has that
        // scheme passes unchanged, and the last three, a program path, a local file and another
        // scheme, must not reach the system.
        QTest::newRow("dominio") << "mapfre.es"
                                 << "https://mapfre.es";
        QTest::newRow("https") << "https://www.axa.es"
                               << "https://www.axa.es";
        QTest::newRow("programa") << "C:\\Windows\\System32\\cmd.exe"
                                  << "";
        QTest::newRow("fichero") << "file:///etc/passwd"
                                 << "";
        QTest::newRow("otro esquema") << "ms-msdt:/id"
                                      << "";
    }
    void abrirLaWeb() {
        QFETCH(QString, web);
        QFETCH(QString, abierto);
        // Stored directly and not through the form, so the rule is tested at the moment of
        // opening, whatever way the value came in.
        Almacen::yo().guardarConfig(
            {{"companias", json::array{{{"nombre", "C"}, {"web", aJ(web)}, {"telefono", ""}}}}});
        seccion();
        botonDe(filaCompania("C"), "Abrir la web")->click();
        if (abierto.isEmpty()) {
            // Nothing was handed to the system, and the user is told which company has the address
            // that was refused.
            QCOMPARE(m_abiertos, QStringList());
            QCOMPARE(avisoMostrado(),
                     QStringLiteral("La web de C no es una dirección http o https: no se abre."));
        } else {
            QCOMPARE(m_abiertos, QStringList{abierto});
            QCOMPARE(avisoMostrado(), QString());
        }
    }

    void barcosPorLasTresPestanas() {
        seccion();
        rellenarYGuardar({{"nombre", "Barcos"}});
        companias()->findChild<QPushButton*>("anadirRamo")->click();
        refrescar();
        Almacen& a = Almacen::yo();
        QCOMPARE(a.ramos().last(), QStringLiteral("Barcos"));
        // A new type has no entry in the group map, and having no entry is how "Otros ramos" is
        // represented.
        QVERIFY(!a.ramosGrupo().contains("Barcos"));
        QCOMPARE(textoTitulo(companias()->findChild<QWidget*>("tituloRamos")), QStringLiteral("RAMOS (16)"));
        QComboBox* l = companias()->listaGrupo("Barcos");
        QVERIFY(l);
        QCOMPARE(l->count(), 7);
        QCOMPARE(l->currentText(), QStringLiteral("Otros ramos"));

        // Chooses a group as the user would. The list is looked up on each call because the
        // refresh at its end may replace it.
        const auto elegir = [&](const QString& texto) {
            QComboBox* lista = companias()->listaGrupo("Barcos");
            const int i = lista->findText(texto);
            QVERIFY(i >= 0);
            lista->setCurrentIndex(i);
            emit lista->activated(i);
            refrescar();
        };
        elegir("Autos");
        // The map keeps the group's key, "autos", and not the label "Autos" that the list shows.
        QCOMPARE(a.ramosGrupo().value("Barcos"), QStringLiteral("autos"));
        QCOMPARE(companias()->listaGrupo("Barcos")->currentText(), QStringLiteral("Autos"));
        // The list takes the colour of its group, so the style has to change along with the
        // choice.
        QVERIFY(companias()->listaGrupo("Barcos")->styleSheet().contains("#1F7A8C", Qt::CaseInsensitive));
        elegir("Otros ramos");
        // Going back removes the entry instead of storing a value for the default group, so the
        // map ends as it began.
        QVERIFY(!a.ramosGrupo().contains("Barcos"));
        QCOMPARE(companias()->listaGrupo("Barcos")->currentText(), QStringLiteral("Otros ramos"));
    }

    void ramoDuplicadoNoCambiaNada() {
        seccion();
        QSignalSpy cambios(&Almacen::yo(), &Almacen::cambio);
        // A tab is chosen as well: with an existing name, neither the list nor the group of
        // "Hogar" may change.
        rellenarYGuardar({{"nombre", "Hogar"}}, "Vida");
        companias()->findChild<QPushButton*>("anadirRamo")->click();
        refrescar();
        QCOMPARE(cambios.count(), 0);
        // The settings record does not exist until something is saved, so its absence shows that
        // not even an identical copy was written.
        QVERIFY(!Almacen::yo().porId(QString::fromLatin1(kIdConfig)));
        QCOMPARE(avisoMostrado(), QString());
        QCOMPARE(filas("filaRamo").size(), 15);
    }

    void quitarUnRamo() {
        // Gives the type a group of its own first, so that removing it has two things to clear:
        // the list and the map.
        Almacen::yo().guardarConfig({{"ramosGrupo", {{"Viaje", "vida"}}}});
        seccion();
        QString pregunta;
        alAbrirse<DialogoPapel>([&](DialogoPapel* d) {
            pregunta = d->windowTitle();
            d->findChild<QPushButton*>("si")->click();
        });
        QWidget* fila = nullptr;
        for (QWidget* f : filas("filaRamo"))
            if (f->property("ramo").toString() == "Viaje") fila = f;
        // Set after the preparation, so just the removal is counted.
        QSignalSpy cambios(&Almacen::yo(), &Almacen::cambio);
        botonDe(fila, "Quitar el ramo de la lista")->click();
        refrescar();
        QCOMPARE(pregunta,
                 QStringLiteral("¿Quitar «Viaje» de la lista?\nLos seguros que ya lo tienen no cambian."));
        // List and group are stored in one change. Two would announce a state in between, with a
        // group for a type that is no longer listed.
        QCOMPARE(cambios.count(), 1);
        QVERIFY(!Almacen::yo().ramos().contains("Viaje"));
        QVERIFY(Almacen::yo().ramosGrupo().isEmpty());
        QCOMPARE(filas("filaRamo").size(), 14);
    }

    // --- General block ----------------------------------------------------------------------

    // A value from elsewhere that the list does not offer is the one in force: it is shown as
    // it is, in its place among the others, and stays stored until another is chosen.
    void veinteDiasSeMuestranComoVeinte() {
        // Neither way in checks these values against the lists on the page: 20 falls between 15
        // and 30, and goes there when shown.
        Almacen::yo().guardarConfig({{"diasAviso", 20}, {"diasAvisoAlAbrir", 2}});
        seccion();
        auto* l = m_seccion->general()->findChild<QComboBox*>("diasAviso");
        QCOMPARE(l->currentText(), QStringLiteral("20 días"));
        QStringList textos;
        for (int k = 0; k < l->count(); ++k)
            textos << l->itemText(k);
        QCOMPARE(textos,
                 (QStringList{"7 días", "15 días", "20 días", "30 días", "45 días", "60 días", "90 días"}));
        QCOMPARE(Almacen::yo().diasAviso(), 20);
        // Building or refreshing the page must not write the value back, so 20 is still stored
        // after both.
        refrescar();
        QCOMPARE(Almacen::yo().diasAviso(), 20);
        const int i = l->findText("45 días");
        l->setCurrentIndex(i);
        // The selection alone does not save; the page stores the value on activated(), as when the
        // user chooses.
        emit l->activated(i);
        QCOMPARE(Almacen::yo().diasAviso(), 45);

        auto* alAbrir = m_seccion->general()->findChild<QComboBox*>("diasAvisoAlAbrir");
        QCOMPARE(alAbrir->currentText(), QStringLiteral("2 días"));
        // The first choice is in words and 2 comes right after it, so the extra value is placed by
        // its number here too.
        QCOMPARE(alAbrir->itemText(0), QStringLiteral("hoy y mañana"));
        QCOMPARE(alAbrir->itemText(1), QStringLiteral("2 días"));
    }

    void avisoAlAbrirSeGuardaComoBooleano() {
        seccion();
        auto* c = m_seccion->general()->findChild<QCheckBox*>("avisoAlAbrir");
        QVERIFY(c->isChecked());
        c->click();
        // The type matters as well as the value: as_bool() throws if the settings hold a number or
        // a text.
        QVERIFY(Almacen::yo().cfg().at("avisoAlAbrir").is_bool());
        QCOMPARE(Almacen::yo().cfg().at("avisoAlAbrir").as_bool(), false);
        refrescar();
        auto* lista = m_seccion->general()->findChild<QComboBox*>("diasAvisoAlAbrir");
        QVERIFY(lista->isEnabled()); // usable with the box unticked
    }

    void pestanasNotasYTareas() {
        seccion();
        // The box is found again on each call, because the refresh may have rebuilt the block
        // since the last one.
        const auto marcar = [&](const QString& id) {
            auto* c = m_seccion->general()->findChild<QCheckBox*>("pestana-" + id);
            QVERIFY(c);
            c->click();
            refrescar();
        };
        QCOMPARE(m_seccion->general()->findChild<QCheckBox*>("pestana-notas")->text(),
                 QStringLiteral("Bloc de notas"));
        marcar("notas");
        marcar("tareas");
        // Stored in the order in which they were ticked.
        QCOMPARE(Almacen::yo().pestanasExtra(), (QStringList{"notas", "tareas"}));
        QVERIFY(m_seccion->general()->findChild<QCheckBox*>("pestana-tareas")->isChecked());
        QStringList ids;
        for (const Pestana& p : pestanasVisibles())
            ids << p.id;
        QVERIFY(ids.indexOf("tareas") >= 0);
        // The visible tabs do not follow that order: "tareas" was ticked second and still comes
        // before "notas", right after "renovaciones".
        QVERIFY(ids.indexOf("tareas") < ids.indexOf("notas"));
        QCOMPARE(ids.indexOf("tareas"), ids.indexOf("renovaciones") + 1);
        marcar("tareas");
        // Unticking takes out that one tab and leaves the other in place.
        QCOMPARE(Almacen::yo().pestanasExtra(), (QStringList{"notas"}));
    }

    void carpetaQueNoExisteYAbrir() {
        const QString base = QDir::toNativeSeparators(m_entorno->raiz() + "/Clientes");
        // Set as a local value of this computer. The folder is not created, which is the state
        // under test.
        Almacen::yo().guardarLocal("carpetaBase", base);
        seccion();
        auto* ruta = m_seccion->general()->findChild<QLabel*>("rutaCarpeta");
        QCOMPARE(ruta->text(), base);
        // Red marks a path that does not exist; the colour is compared again after the folder has
        // been made.
        QCOMPARE(ruta->palette().color(QPalette::WindowText), QColor(0xC0392B));
        QVERIFY(m_seccion->general()->findChild<QLabel*>("carpetaNoExiste"));
        QCOMPARE(m_seccion->general()->findChild<QLabel*>("carpetaNoExiste")->text(),
                 QStringLiteral("Esta carpeta todavía no existe: se creará al guardar el primer documento."));
        // The button creates the missing folder and then opens it, so the checks below need both
        // the folder and the noted path.
        m_seccion->general()->findChild<QPushButton*>("abrirCarpeta")->click();
        QVERIFY(QFileInfo(base).isDir());
        QCOMPARE(m_abiertos, QStringList{base});
        // The block updates itself after opening, with no refresh from outside. The old warning
        // has just to be released before it is looked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_seccion->general()->findChild<QLabel*>("carpetaNoExiste"));
        QVERIFY(
            m_seccion->general()->findChild<QLabel*>("rutaCarpeta")->palette().color(QPalette::WindowText) !=
            QColor(0xC0392B));
    }

    void carpetasQueFaltan() {
        Almacen& a = Almacen::yo();
        a.guardarLocal("carpetaBase", m_entorno->raiz() + "/Clientes");
        seccion();
        // No client without a folder: no button.
        QVERIFY(!botonCrearCarpetas());
        const QString ana = a.guardar("cliente", {{"nombre", "Ana"}, {"dni", "1"}})->id;
        a.guardar("cliente", {{"nombre", "Luis"}, {"dni", "2"}});
        // Gives Ana her folder and, with it, makes the base folder, so Luis is the one client left
        // without.
        QVERIFY(QDir().mkpath(rutaCarpeta(*a.porId(ana))));
        refrescar(); // the base folder exists now
        // Saved after the count, so the number on the page is 1 while two clients, Luis and Eva,
        // now lack a folder.
        a.guardar("cliente", {{"nombre", "Eva"}, {"dni", "3"}});
        // The count comes from a worker: meanwhile the block answers, and its answer changes the
        // button alone, not the fields the user may be using.
        const QPointer<QWidget> dias = m_seccion->general()->findChild<QComboBox*>("diasAviso");
        QVERIFY(dias);
        // Called on the section itself and not through the helper, which would wait for the count
        // and hide the state in between.
        m_seccion->refrescar();
        QVERIFY(m_seccion->general()->contandoCarpetas());
        QVERIFY(botonCrearCarpetas());
        QCOMPARE(botonCrearCarpetas()->text(),
                 QStringLiteral("Crear la carpeta que falta")); // the last count
        asentar();
        QVERIFY(dias);
        auto* b = botonCrearCarpetas();
        QVERIFY(b);
        // The count has arrived: the text goes from singular to plural, and the field beside it is
        // still the same widget.
        QCOMPARE(b->text(), QStringLiteral("Crear las 2 carpetas que faltan"));
        b->click();
        QCOMPARE(avisoMostrado(), QStringLiteral("Creadas 2 carpetas."));
        refrescar();
        QVERIFY(!botonCrearCarpetas());
        // One missing: said in the singular.
        a.guardar("cliente", {{"nombre", "Sol"}, {"dni", "4"}});
        refrescar();
        b = botonCrearCarpetas();
        QVERIFY(b);
        QCOMPARE(b->text(), QStringLiteral("Crear la carpeta que falta"));
        b->click();
        QCOMPARE(avisoMostrado(), QStringLiteral("Creada 1 carpeta."));
    }

    // The line that says where the copy went is brought into view, on one page and on two.
    void lineaDeLaCopiaALaVista_data() {
        QTest::addColumn<bool>("ancho");
        QTest::newRow("dos páginas") << true;
        QTest::newRow("una página") << false;
    }
    void lineaDeLaCopiaALaVista() {
        QFETCH(bool, ancho);
        QVERIFY(QDir().mkpath(m_entorno->raiz() + "/perfil/Documents"));
        // The window is just 600 high, so that the page is longer than what fits and the line has
        // to be scrolled to.
        seccion(ancho, {ancho ? 1360 : 900, 600});
        QScrollArea* s = m_seccion->desplazable(0);
        QVERIFY(s);
        // Starts from the top, so a line found in view at the end was brought there by the copy.
        s->verticalScrollBar()->setValue(0);
        auto* boton = m_seccion->findChild<QPushButton*>("hacerCopia");
        QVERIFY(boton);
        auto* panel = m_seccion->findChild<PanelSincronizacion*>();
        QVERIFY(panel);
        QSignalSpy hecha(panel, &PanelSincronizacion::copiaTerminada);
        boton->click();
        QVERIFY(hecha.wait(10000));
        // The new line still has to be laid out and scrolled to after the signal, which takes a
        // turn of the event loop.
        QCoreApplication::processEvents();
        auto* linea = m_seccion->findChild<QLabel*>("mensajeCopia");
        QVERIFY(linea && linea->isVisible());
        QVERIFY2(linea->text().startsWith(QStringLiteral("Copia guardada en:")), qPrintable(linea->text()));
        // isVisible() says nothing about scrolling, so the label's rectangle is put in the
        // coordinates of the visible area. It must fit whole: a line cut at the edge fails, and
        // the message gives position, size and height available.
        const QRect enVista(linea->mapTo(s->viewport(), QPoint(0, 0)), linea->size());
        QVERIFY2(s->viewport()->rect().contains(enVista),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 fuera de %5 de alto")
                                .arg(enVista.x())
                                .arg(enVista.y())
                                .arg(enVista.width())
                                .arg(enVista.height())
                                .arg(s->viewport()->height())));
    }

    void cambiarCarpetaSoloEnEstePc_data() {
        QTest::addColumn<bool>("elegida");
        QTest::newRow("elegida") << true;
        QTest::newRow("cancelado") << false;
    }
    void cambiarCarpetaSoloEnEstePc() {
        QFETCH(bool, elegida);
        ShellFalso shell;
        const QString nueva = m_entorno->raiz() + "/Red/Clientes";
        shell.respuesta = elegida ? Valor(nueva) : Valor();
        // The desktop keeps using this local object, so terminar() has to come before the test
        // returns.
        Escritorio::iniciar(&shell);
        seccion();
        // Read before the click, because a cancelled choice must leave exactly this folder.
        const QString antes = Almacen::yo().carpetaBase();
        m_seccion->general()->findChild<QPushButton*>("cambiarCarpeta")->click();
        refrescar();
        QCOMPARE(shell.metodos, QStringList{"elegirCarpeta"});
        QCOMPARE(Almacen::yo().carpetaBase(), elegida ? nueva : antes);
        // Never in the shared settings.
        QVERIFY(!Almacen::yo().porId(QString::fromLatin1(kIdConfig)));
        QCOMPARE(m_seccion->general()->findChild<QLabel*>("rutaCarpeta")->text(), elegida ? nueva : antes);
        Escritorio::terminar();
    }

    void exportar() {
        QVERIFY(QDir().mkpath(m_entorno->raiz() + "/perfil/Documents"));
        Almacen::yo().guardar("cliente", {{"nombre", "Ana"}});
        ShellFalso shell;
        // The shell says that it could show the folder, which is the one call this export makes to
        // it.
        shell.respuesta = Valor(true);
        Escritorio::iniciar(&shell);
        seccion();
        BloqueGeneral* g = m_seccion->general();
        QSignalSpy fin(g, &BloqueGeneral::exportacionTerminada);
        auto* boton = g->findChild<QPushButton*>("exportar");
        boton->click();
        // The files are written off the window's thread: meanwhile the button says so and a
        // second click starts nothing.
        QVERIFY(!boton->isEnabled());
        QCOMPARE(boton->text(), "Exportando…");
        // Called directly, since a click on a disabled button would do nothing anyway: exportar()
        // itself has to refuse while an export is running. The count of 1 below confirms it.
        g->exportar();
        QVERIFY(fin.wait(30000));
        QCOMPARE(fin.count(), 1);
        // The signal's first value is the error text, empty when the export has worked.
        QCOMPARE(fin.at(0).at(0).toString(), QString());
        QVERIFY(boton->isEnabled());
        QCOMPARE(boton->text(), "Exportar clientes y seguros a Excel");
        QCOMPARE(shell.metodos, QStringList{"mostrarEnCarpeta"});
        QCOMPARE(avisoMostrado(), QStringLiteral("Guardados clientes_… y seguros_….csv y cartera_….xlsx en "
                                                 "Documentos (se abren con Excel)."));
        for (const char* f :
             {"/clientes_2025-03-07.csv", "/seguros_2025-03-07.csv", "/cartera_2025-03-07.xlsx"})
            QVERIFY2(QFileInfo(m_entorno->raiz() + "/perfil/Documents" + f).size() > 0, f);
        Escritorio::terminar();
        // Without a Documents folder the export fails and says why.
        QVERIFY(QDir(m_entorno->raiz() + "/perfil/Documents").removeRecursively());
        // A plain file takes the folder's name, so the export cannot create the folder again and
        // has to fail. The temporary QFile closes at once, and the file stays on disk.
        QVERIFY(QFile(m_entorno->raiz() + "/perfil/Documents").open(QIODevice::WriteOnly));
        g->findChild<QPushButton*>("exportar")->click();
        QVERIFY(fin.wait(30000));
        // The earlier signal is still in the spy, so the last one is read.
        QVERIFY(!fin.last().at(0).toString().isEmpty());
        QVERIFY2(avisoMostrado().startsWith("No se ha podido exportar: "), qPrintable(avisoMostrado()));
    }

    void exportarCalendario() {
        QVERIFY(QDir().mkpath(m_entorno->raiz() + "/perfil/Documents"));
        // One appointment is enough to find its title in the exported calendar.
        Almacen::yo().guardar("cita", {{"titulo", "Visita"}, {"fecha", "2025-03-10"}, {"hora", "10:00"}});
        ShellFalso shell;
        shell.respuesta = Valor(true);
        Escritorio::iniciar(&shell);
        seccion();
        BloqueGeneral* g = m_seccion->general();
        QSignalSpy fin(g, &BloqueGeneral::exportacionTerminada);
        auto* boton = g->findChild<QPushButton*>("exportarCalendario");
        QVERIFY(boton);
        // The full name is checked as assistive tools read it, whatever the visible text is.
        QCOMPARE(boton->accessibleName(), "Exportar calendario (.ics)");
        boton->click();
        QVERIFY(!boton->isEnabled());
        QVERIFY(fin.wait(30000));
        QCOMPARE(fin.at(0).at(0).toString(), QString());
        QVERIFY(boton->isEnabled());
        QCOMPARE(shell.metodos, QStringList{"mostrarEnCarpeta"});
        QCOMPARE(avisoMostrado(), QStringLiteral("Guardado agenda_2025-03-07.ics en Documentos: ábrelo en el "
                                                 "móvil o en otro calendario para añadir la agenda."));
        QFile f(m_entorno->raiz() + "/perfil/Documents/agenda_2025-03-07.ics");
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Opened without text mode, so the line ending is compared as written: calendar files need
        // a carriage return and a line feed, on every system.
        QVERIFY(f.readAll().contains("SUMMARY:Visita\r\n"));
        Escritorio::terminar();
        QVERIFY(QDir(m_entorno->raiz() + "/perfil/Documents").removeRecursively());
        QVERIFY(QFile(m_entorno->raiz() + "/perfil/Documents").open(QIODevice::WriteOnly));
        // The same button serves again, which also shows that it was left usable after the first
        // export.
        boton->click();
        QVERIFY(fin.wait(30000));
        QVERIFY2(avisoMostrado().startsWith("No se ha podido exportar el calendario: "),
                 qPrintable(avisoMostrado()));
    }
};

QTEST_MAIN(TestSeccionConfiguracion)
#include "test_seccion_configuracion.moc"
