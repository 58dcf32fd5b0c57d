// The notepad on real widgets and the manual clock: saving 800 ms after the last keystroke, the
// saves when an editor goes away (the window closing too), deletions here and elsewhere.
#include "comun/pantallas/libro.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "main/pantallas/agenda_app.h"
#include "main/pantallas/barra.h"
#include "main/pantallas/carpeta.h"
#include "marco/nav.h"
#include "motor/abi_app.h"
#include "secciones/notas.h"
#include "secciones/pantallas/hoja_suelta.h"
#include "secciones/pantallas/seccion_aniversarios.h"
#include "secciones/pantallas/seccion_direcciones.h"
#include "secciones/pantallas/seccion_llamadas.h"
#include "secciones/pantallas/seccion_notas.h"
#include "secciones/pantallas/seccion_tareas.h"
#include "secciones_prueba.h"

#include "comun/pantallas/aviso.h"
#include "comun/pantallas/dialogo_papel.h"
#include "comun/pantallas/modal.h"
#include "servidor_falso.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTextBlock>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

// The application's C entry points, declared by hand so that two tests can start and close it just
// as the engine does. The start call returns the main widget as a bare pointer, and the caller has
// to cast it back.
extern "C" void* agenda_app_iniciar(const AgendaArranqueC* arranque);
extern "C" void agenda_app_cerrar();

// Today is Friday 7 March 2025.
namespace {

// The note's own date is fixed at 1 January, far from the clock's today. That lets a test tell the
// stored date, which saving must keep, from the day of the last change, which the index shows.
RegistroPtr nota(const QString& titulo, const QString& texto = {}) {
    return Almacen::yo().guardar("nota",
                                 {{"titulo", aJ(titulo)}, {"texto", aJ(texto)}, {"fecha", "2025-01-01"}});
}

// Forces deletions queued with deleteLater to happen now. Here it matters twice over: an editor or
// sheet has really gone afterwards, and anything a departing editor writes has been written before
// the store is checked.
void borrarPendientes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The application as the engine starts it, shown at the desk's usual size (null when it did not
// start).
std::unique_ptr<QWidget> aplicacionMostrada() {
    // The braces zero every field, so the version is the only value handed over.
    AgendaArranqueC arranque{};
    arranque.version = AGENDA_ABI_VERSION;
    // The smart pointer owns the widget, so each test decides when it is destroyed.
    std::unique_ptr<QWidget> vista(static_cast<QWidget*>(agenda_app_iniciar(&arranque)));
    if (vista) {
        // Wide enough for the two-page notepad, which both tests using it check with dosPaginas.
        vista->resize(1360, 860);
        vista->show();
    }
    return vista;
}

} // namespace

// Most tests put the notes screen alone on the bench, while the last two start the whole
// application. Time is moved by hand: a pending save fires only when a test advances the clock, so
// the tests can stop just before and just after it. Whether a note was written is read from the
// store, by comparing its record, its mod or its text.
class TestSeccionNotas : public QObject {
    Q_OBJECT
    BancoSeccion<SeccionNotas> m_banco;

    SeccionNotas* pantalla(bool ancho) { return m_banco.pantalla(ancho); }
    RelojManual& reloj() { return m_banco.entorno().reloj(); }

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() { m_banco.abrir(); }
    void cleanup() { m_banco.cerrar(); }

    // Every office tab has its own screen, in both layouts.
    void pestanasRegistradas_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("clase");
        QTest::newRow("tareas") << "tareas"
                                << "SeccionTareas";
        QTest::newRow("llamadas") << "llamadas"
                                  << "SeccionLlamadas";
        QTest::newRow("aniversarios") << "aniversarios"
                                      << "SeccionAniversarios";
        QTest::newRow("direcciones") << "direcciones"
                                     << "SeccionDirecciones";
        QTest::newRow("notas") << "notas"
                               << "SeccionNotas";
    }
    void pestanasRegistradas() {
        QFETCH(QString, id);
        QFETCH(QString, clase);
        // The tab is built directly, with no bench window, once for each layout.
        for (bool ancho : {true, false}) {
            std::unique_ptr<PantallaPestana> p(crearPantalla(Pestana{id, id}, ancho));
            // The meta-object gives the real class behind the base pointer. A screen class without
            // Q_OBJECT would report its base's name and fail here.
            QCOMPARE(QString::fromLatin1(p->metaObject()->className()), clase);
        }
    }

    void indiceVacioYPaginaSinNota() {
        SeccionNotas* s = pantalla(true);
        QCOMPARE(s->indice()->titulo(), QStringLiteral("Bloc de notas"));
        QCOMPARE(contenido(s->lista(), 0), QStringLiteral("No hay notas. Pulsa + para escribir una."));
        QCOMPARE(s->libro()->derecha()->titulo(), QStringLiteral("Nota"));
        QVERIFY(!s->editor());
        // The hint on the right page is a list of its own, so it is searched for there. s->lista()
        // is the index on the left.
        const auto* l = s->libro()->derecha()->findChild<ListaSeccion*>();
        QVERIFY(l);
        QCOMPARE(contenido(l, 0), QStringLiteral("Elige una nota del índice o crea una nueva."));
    }

    void nuevaNota_data() {
        QTest::addColumn<bool>("ancho");
        QTest::newRow("dos páginas") << true;
        QTest::newRow("una página") << false;
    }
    // The button writes the note at once, with a title and today's date, and opens it. There is no
    // form in between and nothing to confirm.
    void nuevaNota() {
        QFETCH(bool, ancho);
        SeccionNotas* s = pantalla(ancho);
        botonDe(s->indice(), QStringLiteral("Nueva nota"))->click();
        const QList<RegistroPtr> notas = Almacen::yo().lista("nota");
        QCOMPARE(notas.size(), 1);
        QCOMPARE(notas[0]->s("titulo"), QStringLiteral("Nota nueva"));
        QCOMPARE(notas[0]->s("fecha"), QStringLiteral("2025-03-07"));
        QCOMPARE(contenido(s->lista(), 0), QStringLiteral("Nota nueva"));
        // The editor sits on the right page in the wide layout and inside the loose sheet in the
        // narrow one, and each has its own accessor.
        EditorNota* e = ancho ? s->editor() : s->editorMovil();
        QVERIFY(e);
        QCOMPARE(e->id(), notas[0]->id);
        QCOMPARE(e->campoTitulo()->text(), QStringLiteral("Nota nueva"));
        // The sheet exists only in the narrow layout.
        QCOMPARE(bool(s->hoja()), !ancho);
        if (ancho) {
            QCOMPARE(s->seleccion(), notas[0]->id);
            QVERIFY(s->lista()->fila(0).tinte.isValid());
        } else {
            QVERIFY(botonDe(e, QStringLiteral("Volver")));
        }
        QVERIFY(botonDe(e, QStringLiteral("Borrar la nota")));
    }

    // Each keystroke restarts the 800 ms wait. The keys fall at 0, 500, 1000 and 1500 ms, and the
    // loop ends at 2000, so the save is due at 2300: nothing at 2299, written at 2300.
    void guardaUnaVez800msTrasLaUltimaTecla() {
        const RegistroPtr vieja = nota(QStringLiteral("vieja"));
        // A second between notes gives each its own time of change. n is neither the newest nor
        // the oldest, so reaching the top of the index later is due to the save.
        reloj().avanzar(1000);
        const RegistroPtr n = nota(QStringLiteral("n"));
        reloj().avanzar(1000);
        nota(QStringLiteral("otra"));
        SeccionNotas* s = pantalla(true);
        s->seleccionar(n->id);
        // The note's record is replaced at each save: it must change once, 800 ms after the
        // last keystroke.
        QPlainTextEdit* texto = s->editor()->campoTexto();
        for (const char* letra : {"h", "o", "l", "a"}) {
            QTest::keyClicks(texto, QLatin1String(letra));
            reloj().avanzar(500);
        }
        // Comparing the record pointers is stricter than comparing text: the same pointer means
        // that nothing was saved at all.
        QCOMPARE(Almacen::yo().porId(n->id), n);
        QVERIFY(s->editor()->guardadoPendiente());
        reloj().avanzar(299);
        QCOMPARE(Almacen::yo().porId(n->id), n);
        reloj().avanzar(1);
        const RegistroPtr guardada = Almacen::yo().porId(n->id);
        QVERIFY(guardada != n);
        QVERIFY(!s->editor()->guardadoPendiente());
        // Long enough for any leftover timer to fire. The record must still be the one from the
        // single save.
        reloj().avanzar(5000);
        QCOMPARE(Almacen::yo().porId(n->id), guardada);
        QCOMPARE(Almacen::yo().porId(n->id)->s("texto"), QStringLiteral("hola"));
        // Saving the text leaves the note's own date alone, although the index now shows today as
        // the day of its last change.
        QCOMPARE(Almacen::yo().porId(n->id)->s("fecha"), QStringLiteral("2025-01-01"));
        s->refrescar();
        QCOMPARE(contenido(s->lista(), 0), QStringLiteral("n"));
        QCOMPARE(s->lista()->fila(0).extremo[0].texto, QStringLiteral("07/03/2025"));
        // The editor keeps its fields through the redraw.
        QCOMPARE(s->editor()->campoTexto()->toPlainText(), QStringLiteral("hola"));
    }

    // Leaving an editor by choosing another note must save what is pending straight away. Only 100
    // ms have passed here, so the timer cannot be what wrote it.
    void elegirOtraAntesDeTiempoGuarda() {
        const RegistroPtr a = nota(QStringLiteral("a"));
        reloj().avanzar(1000);
        const RegistroPtr b = nota(QStringLiteral("b"));
        SeccionNotas* s = pantalla(true);
        s->seleccionar(a->id);
        QTest::keyClicks(s->editor()->campoTexto(), QStringLiteral("escrito"));
        reloj().avanzar(100);
        // b was made a second later, so it is first in the index and row 0 is the one to click.
        QCOMPARE(contenido(s->lista(), 0), QStringLiteral("b"));
        clicFila(s->lista(), 0);
        QCOMPARE(s->seleccion(), b->id);
        QCOMPARE(Almacen::yo().porId(a->id)->s("texto"), QStringLiteral("escrito"));
        QCOMPARE(s->editor()->id(), b->id);
        QVERIFY(!s->editor()->guardadoPendiente());
    }

    // An empty title is allowed and stored empty. The words in brackets belong to the index alone
    // and must not get into the note.
    void tituloVacio() {
        const RegistroPtr n = nota(QStringLiteral("Compras"));
        SeccionNotas* s = pantalla(true);
        s->seleccionar(n->id);
        s->editor()->campoTitulo()->clear();
        reloj().avanzar(800);
        s->refrescar();
        QCOMPARE(contenido(s->lista(), 0), QStringLiteral("(sin título)"));
        QCOMPARE(Almacen::yo().porId(n->id)->s("titulo"), QString());
    }

    // Covers both ways of leaving an editor, choosing another note and destroying the screen, and
    // neither may write when nothing was changed.
    void abrirYDejarSinCambiosNoGuarda() {
        const RegistroPtr a = nota(QStringLiteral("a"), QStringLiteral("texto"));
        reloj().avanzar(1000);
        const RegistroPtr b = nota(QStringLiteral("b"));
        SeccionNotas* s = pantalla(true);
        // The spy is set up after the notes are made, so it counts only what the screen itself
        // causes.
        QSignalSpy cambios(&Almacen::yo(), &Almacen::cambio);
        s->seleccionar(a->id);
        s->seleccionar(b->id);
        borrarPendientes();
        delete s;
        QCOMPARE(cambios.count(), 0);
        QCOMPARE(Almacen::yo().porId(a->id), a);
        // A needless save would give a a newer time of change and move it ahead of b.
        QCOMPARE(notasOrdenadas().first(), b);
    }

    // The screen's destruction has to save by itself: the clock does not move and no events are
    // run before the store is read.
    void otraPestanaGuardaAlMomento() {
        const RegistroPtr n = nota(QStringLiteral("n"));
        SeccionNotas* s = pantalla(true);
        s->seleccionar(n->id);
        QTest::keyClicks(s->editor()->campoTitulo(), QStringLiteral(" mas"));
        delete s; // the desk drops the screen when another tab is shown
        QCOMPARE(Almacen::yo().porId(n->id)->s("titulo"), QStringLiteral("n mas"));
    }

    void borrarEnDosPaginas_data() {
        QTest::addColumn<bool>("si");
        QTest::newRow("confirmado") << true;
        QTest::newRow("no") << false;
    }
    // Deletes a note with typing still unsaved. A yes must throw that typing away, and a no must
    // leave it to be saved as usual.
    void borrarEnDosPaginas() {
        QFETCH(bool, si);
        const RegistroPtr n = nota(QStringLiteral("n"));
        SeccionNotas* s = pantalla(true);
        s->seleccionar(n->id);
        QTest::keyClicks(s->editor()->campoTexto(), QStringLiteral("a medias"));
        QString pregunta;
        // The question is captured by reference, which works because the dialog is answered during
        // the click, while the string is still in scope. The text of all its labels is joined, so
        // the check does not depend on which one holds the question.
        auto abierto = responder<QDialog>([si, &pregunta](QDialog* d) {
            for (QLabel* l : d->findChildren<QLabel*>())
                pregunta += l->text();
            d->findChild<QPushButton*>(si ? QStringLiteral("si") : QStringLiteral("no"))->click();
        });
        botonDe(s->editor(), QStringLiteral("Borrar la nota"))->click();
        QVERIFY(*abierto);
        QVERIFY(pregunta.contains(QStringLiteral("¿Borrar esta nota?")));
        borrarPendientes();
        // Well past the 800 ms, so a save that had outlived the deletion would show up in the
        // record.
        reloj().avanzar(2000);
        const RegistroPtr r = Almacen::yo().porId(n->id);
        QCOMPARE(r->borrado, si);
        if (si) {
            // The pending save was dropped, and the going editor did not write the note back.
            QCOMPARE(r->s("texto"), QString());
            QVERIFY(!s->editor());
            // The deleted note is no longer selected, and the right page goes back to the one with
            // the hint.
            QCOMPARE(s->seleccion(), QString());
            QCOMPARE(s->libro()->derecha()->titulo(), QStringLiteral("Nota"));
        } else {
            // The refused deletion did not cancel the save, which ran when the clock moved on.
            QCOMPARE(r->s("texto"), QStringLiteral("a medias"));
            QVERIFY(s->editor());
        }
    }

    // The sheet is the only place where the note is shown in this layout, so deleting the note has
    // to take the sheet with it.
    void borrarEnVentanaEstrechaCierraLaPagina() {
        const RegistroPtr n = nota(QStringLiteral("n"));
        SeccionNotas* s = pantalla(false);
        clicFila(s->lista(), 0);
        QPointer<HojaSuelta> hoja = s->hoja();
        QVERIFY(hoja);
        // The sheet covers the window from edge to edge, not just the screen's area.
        QCOMPARE(hoja->geometry(), m_banco.ventana()->rect());
        auto abierto =
            responder<QDialog>([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("si"))->click(); });
        botonDe(s->editorMovil(), QStringLiteral("Borrar la nota"))->click();
        QVERIFY(*abierto);
        borrarPendientes();
        QVERIFY(!hoja);
        QVERIFY(Almacen::yo().porId(n->id)->borrado);
    }

    // "Volver" saves during the click: the text is read before the sheet's deferred deletion has
    // been run.
    void volverEnVentanaEstrechaGuarda() {
        const RegistroPtr n = nota(QStringLiteral("n"));
        SeccionNotas* s = pantalla(false);
        s->abrirMovil(n->id);
        QPointer<HojaSuelta> hoja = s->hoja();
        QTest::keyClicks(s->editorMovil()->campoTexto(), QStringLiteral("x"));
        botonDe(s->editorMovil(), QStringLiteral("Volver"))->click();
        QCOMPARE(Almacen::yo().porId(n->id)->s("texto"), QStringLiteral("x"));
        borrarPendientes();
        QVERIFY(!hoja);
    }

    // Deleted here while a save is pending: the save is dropped, never written back.
    void borradaAquiNoSeReescribe() {
        const RegistroPtr n = nota(QStringLiteral("n"));
        SeccionNotas* s = pantalla(true);
        s->seleccionar(n->id);
        QTest::keyClicks(s->editor()->campoTexto(), QStringLiteral("tarde"));
        // The answer is tied to the application's own dialog class and is prepared before the
        // click that opens it.
        alAbrirse<DialogoPapel>([](DialogoPapel* c) { c->findChild<QPushButton*>("si")->click(); });
        botonDe(s->editor(), QStringLiteral("Borrar la nota"))->click();
        // This is the very moment when the dropped save would have fired.
        reloj().avanzar(800);
        borrarPendientes();
        QVERIFY(Almacen::yo().porId(n->id)->borrado);
        QCOMPARE(Almacen::yo().porId(n->id)->s("texto"), QString());
        // Destroying the screen is the other occasion on which an editor could write, so the
        // deletion is checked again after it.
        delete s;
        QVERIFY(Almacen::yo().porId(n->id)->borrado);
    }

    // Two computers on one note, through the scripted service: this one (F) has the note open;
    // the other (E) changed or deleted it, and its version arrives with a pass. What F did
    // before: nothing, typing not yet saved, or typing saved but not yet taken by the service
    // (which kept E's newer version). What F does after: nothing or typing.
    void dosEquipos_data() {
        QTest::addColumn<QString>("antes"); // nada, escrito, guardado
        QTest::addColumn<bool>("borrada");  // E deleted it (otherwise E changed it)
        QTest::addColumn<bool>("escribeLuego");
        QTest::addColumn<QString>("enEditor"); // what F's editor shows after the pass
        QTest::addColumn<QString>("enNota");   // what the note holds once F's editor has gone
        QTest::addColumn<bool>("sigueBorrada");
        QTest::addColumn<QString>("conflicto"); // the text of the "(conflicto)" note, "" for none
        QTest::addColumn<QString>("avisoDice"); // a word of the snack message, "" for none
        QTest::newRow("sin tocar, cambiada") << "nada" << false << false << "de E"
                                             << "de E" << false << ""
                                             << "";
        QTest::newRow("sin tocar, cambiada, luego escribe") << "nada" << false << true << "de E"
                                                            << "de E+" << false << ""
                                                            << "";
        QTest::newRow("escrito, cambiada") << "escrito" << false << false << "viejo F"
                                           << "viejo F" << false << "de E"
                                           << "conflicto";
        QTest::newRow("guardado sin enviar, cambiada") << "guardado" << false << false << "viejo F"
                                                       << "viejo F" << false << "de E"
                                                       << "conflicto";
        // (a tombstone keeps whatever values it came with)
        QTest::newRow("sin tocar, borrada") << "nada" << true << false << "viejo"
                                            << "de E" << true << ""
                                            << "";
        QTest::newRow("sin tocar, borrada, luego escribe") << "nada" << true << true << "viejo"
                                                           << "viejo+" << false << ""
                                                           << "recuperado";
        QTest::newRow("escrito, borrada") << "escrito" << true << false << "viejo F"
                                          << "viejo F" << false << ""
                                          << "recuperado";
    }
    // The order of the steps is the test: connect, bring F to its starting state, feed in E's
    // version, run a pass, look at the editor, perhaps type again, and only then destroy the
    // screen and read the store. Checking the store earlier would miss what an editor writes as it
    // goes.
    void dosEquipos() {
        QFETCH(QString, antes);
        QFETCH(bool, borrada);
        QFETCH(bool, escribeLuego);
        QFETCH(QString, enEditor);
        QFETCH(QString, enNota);
        QFETCH(bool, sigueBorrada);
        QFETCH(QString, conflicto);
        QFETCH(QString, avisoDice);
        ServidorFalso servicio;
        // Requests that the test does not script get a plain success.
        servicio.porDefecto(200, R"({"ok":true})");
        {
            // The inner block keeps this spy to the connection, so its signal cannot be taken for
            // the end of the later pass.
            QSignalSpy fin(&Almacen::yo(), &Almacen::sincronizado);
            Almacen::yo().cambiarServidor(servicio.url(), QStringLiteral("clave"));
            // QSignalSpy::wait sees only signals that arrive after it is called. One that has
            // already come must be looked for first, or the wait would run out its ten seconds and
            // fail.
            QVERIFY(!fin.isEmpty() || fin.wait(10000));
        }
        const RegistroPtr n = nota(QStringLiteral("t"), QStringLiteral("viejo"));
        SeccionNotas* s = pantalla(true);
        s->seleccionar(n->id);
        EditorNota* e = s->editor();
        QPlainTextEdit* campo = e->campoTexto();
        QTextCursor c = campo->textCursor();
        // The caret goes inside the word, between "vie" and "jo", to see whether it stays there
        // when E's text replaces the note's.
        c.setPosition(3);
        campo->setTextCursor(c);
        if (antes != "nada") {
            campo->moveCursor(QTextCursor::End);
            QTest::keyClicks(campo, QStringLiteral(" F"));
        }
        // The save is local only: sucio shows that the service has not taken it yet, which is what
        // sets this case apart from "escrito".
        if (antes == "guardado") {
            reloj().avanzar(800);
            QVERIFY(Almacen::yo().porId(n->id)->sucio);
            QCOMPARE(Almacen::yo().porId(n->id)->s("texto"), QStringLiteral("viejo F"));
        }
        // The lead is one minute. What F keeps must still end with a higher mod than this, as
        // checked at the end, or E's version would win again on the next pass.
        const qint64 modE = reloj().ahoraMs() + 60000; // E's clock is ahead: its version wins the merge
        // The same values are sent when E deletes the note. That is why the untouched, deleted row
        // expects "de E" in the store while its editor still shows "viejo".
        json::object d{{"titulo", "t"}, {"texto", "de E"}, {"fecha", "2025-01-01"}};
        // The note's fields travel as JSON text inside the outer JSON, and the deletion mark as 1
        // or 0.
        json::object r{{"id", aJ(n->id)},
                       {"mod", modE},
                       {"tipo", "nota"},
                       {"datos", json::serialize(d)},
                       {"borrado", borrada ? 1 : 0}};
        json::object respuesta{{"ok", true}, {"registros", json::array{r}}};
        const std::string cuerpo = json::serialize(respuesta);
        servicio.responder(200, QByteArray(cuerpo.data(), qsizetype(cuerpo.size())));
        QSignalSpy fin(&Almacen::yo(), &Almacen::sincronizado);
        Almacen::yo().sincronizar();
        QVERIFY(!fin.isEmpty() || fin.wait(10000));
        // The signal's first argument tells whether the pass succeeded. Without this check a
        // failed pass would look like one that brought no change.
        QVERIFY(fin.last().at(0).toBool());

        QCOMPARE(e->texto(), enEditor);
        // Only in this case is the text replaced under an untouched caret. In the other cases F
        // has typed, or its text stays.
        if (antes == "nada" && !borrada) QCOMPARE(campo->textCursor().position(), 3); // kept
        if (escribeLuego) {
            campo->moveCursor(QTextCursor::End);
            QTest::keyClicks(campo, QStringLiteral("+"));
            reloj().avanzar(800);
        }
        // The notice is looked up in the bench's window, before more time passes on the clock.
        QPointer<Aviso> aviso = m_banco.ventana()->findChild<Aviso*>();
        if (avisoDice.isEmpty())
            QVERIFY(!aviso);
        else
            QVERIFY2(aviso && aviso->texto().contains(avisoDice), qPrintable(aviso ? aviso->texto() : "-"));
        // Taken after the pass, so that any write made by the departing editor shows as a
        // different value.
        const qint64 modTrasPaso = Almacen::yo().porId(n->id)->mod;
        delete s; // leaving the editor
        borrarPendientes();
        const RegistroPtr fin1 = Almacen::yo().porId(n->id);
        QCOMPARE(fin1->borrado, sigueBorrada);
        QCOMPARE(fin1->s("texto"), enNota);
        // An editor left without changes writes nothing.
        if (antes == "nada" && !escribeLuego) {
            QCOMPARE(fin1->mod, modTrasPaso);
            QVERIFY(!fin1->sucio);
        }
        // What F keeps goes out with the next pass: newer than E's version.
        if (antes != "nada" || escribeLuego) {
            // F's text is marked to be sent.
            QVERIFY(fin1->sucio);
            QVERIFY(fin1->mod > modE);
        }
        // Gathers every conflict note and compares the whole list, so a second copy would fail as
        // surely as a missing one. It must hold E's text, since F's stays in the note itself.
        QStringList conflictos;
        for (const RegistroPtr& x : Almacen::yo().lista("nota"))
            if (x->s("titulo").startsWith(QStringLiteral("(conflicto)"))) {
                // The prefix is put before the note's title once, and the copy also waits to be
                // sent.
                QCOMPARE(x->s("titulo"), QStringLiteral("(conflicto) t"));
                QVERIFY(x->sucio);
                conflictos << x->s("texto");
            }
        QCOMPARE(conflictos, conflicto.isEmpty() ? QStringList() : QStringList{conflicto});
    }

    // A burst of typing that never pauses for 800 ms is still saved, at least every 5 s.
    void guardaMientrasSeSigueEscribiendo() {
        const RegistroPtr n = nota(QStringLiteral("n"));
        SeccionNotas* s = pantalla(true);
        s->seleccionar(n->id);
        QPlainTextEdit* campo = s->editor()->campoTexto();
        // The moments at which a save was noticed, in milliseconds since the first key.
        QList<qint64> guardados;
        qint64 ultimo = Almacen::yo().porId(n->id)->mod;
        // Twelve seconds in steps of 500 ms make 24 keys. No gap reaches 800 ms, so the wait after
        // the last keystroke never runs out and only the upper limit can cause a save.
        for (int ms = 0; ms < 12000; ms += 500) {
            QTest::keyClicks(campo, QStringLiteral("a"));
            reloj().avanzar(500);
            const RegistroPtr r = Almacen::yo().porId(n->id);
            if (r->mod != ultimo) {
                ultimo = r->mod;
                // The clock has already moved on by this step, so the save is noted at its end.
                guardados << ms + 500;
                // What is saved is what had been typed by then.
                QCOMPARE(r->s("texto"), campo->toPlainText());
            }
        }
        QVERIFY2(guardados.size() >= 2, qPrintable(QString::number(guardados.size())));
        // Saves are noticed only at the end of a step, so the limit is 5000 ms plus one step of
        // 500. The first is measured from 0.
        for (int i = 0; i < guardados.size(); ++i)
            QVERIFY(guardados[i] - (i ? guardados[i - 1] : 0) <= 5500);
        delete s;
        // The last keys had no timed save left to wait for, so the destruction of the screen has
        // to write them, making up all 24 letters.
        QCOMPARE(Almacen::yo().porId(n->id)->s("texto"), QString(24, u'a'));
    }

    // A word longer than the line breaks anywhere; a line of tens of thousands of characters is
    // shown in pieces, and what is stored, typed or copied is the line as it is.
    void lineaLarga() {
        QString larga;
        // The letters run through the alphabet so that a lost, repeated or swapped piece would
        // change the text.
        for (int i = 0; i < 30000; ++i)
            larga += QChar(u'a' + i % 26);
        // "inicio" and its line break take 7 characters, which is the 7 in the positions below.
        const QString original = QStringLiteral("inicio\n") + larga + QStringLiteral(" y más\nfin");
        const RegistroPtr n = nota(QStringLiteral("n"), original);
        SeccionNotas* s = pantalla(true);
        s->seleccionar(n->id);
        EditorNota* e = s->editor();
        QPlainTextEdit* campo = e->campoTexto();
        QCOMPARE(campo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        QVERIFY(!e->cargando());
        // The first and last lines take a block each, so this asks the long line to be cut into
        // more than 30000 / kTrozoLinea pieces, rounded down.
        QVERIFY(campo->document()->blockCount() > 3 + 30000 / EditorNota::kTrozoLinea - 1);
        // A block's length counts its own separator, hence the one extra.
        for (QTextBlock b = campo->document()->begin(); b.isValid(); b = b.next())
            QVERIFY(b.length() <= EditorNota::kTrozoLinea + 1);
        // The cuts exist only in the editor's document. texto() has to join the pieces and still
        // keep the two real line breaks.
        QCOMPARE(e->texto(), original);
        campo->grab(); // lays out and paints the visible pieces
        // Leaving it untouched writes nothing.
        const qint64 mod = Almacen::yo().porId(n->id)->mod;
        // Choosing an empty id drops the editor without opening another.
        s->seleccionar(QString());
        borrarPendientes();
        QCOMPARE(Almacen::yo().porId(n->id)->mod, mod);

        s->seleccionar(n->id);
        // The earlier pointers belonged to the editor that has just been destroyed, so both are
        // fetched again.
        e = s->editor();
        campo = e->campoTexto();
        // Copying across the cut between two pieces gives the line without a break.
        const int cruce = 7 + EditorNota::kTrozoLinea;
        QTextCursor c = campo->textCursor();
        // The selection spans ten positions, and one of them is the cut: five characters before it
        // and four after, so nine are copied. Taking off the 7 turns the editor position into one
        // within the long line.
        c.setPosition(cruce - 5);
        c.setPosition(cruce + 5, QTextCursor::KeepAnchor);
        campo->setTextCursor(c);
        campo->copy();
        QCOMPARE(QApplication::clipboard()->text(), larga.mid(cruce - 7 - 5, 9));
        // A line break typed inside a piece, and text typed at its end, are stored as typed.
        c = campo->textCursor();
        // With two cuts before it, the third piece starts at 7 + 2 * kTrozoLinea + 2, so the caret
        // lands eight characters into it.
        c.setPosition(7 + 2 * EditorNota::kTrozoLinea + 10);
        campo->setTextCursor(c);
        QTest::keyClick(campo, Qt::Key_Return);
        campo->moveCursor(QTextCursor::End);
        QTest::keyClicks(campo, QStringLiteral("!"));
        reloj().avanzar(800);
        QString esperado = original + QStringLiteral("!");
        // (two cuts before it in the editor, none in the note)
        esperado.insert(7 + 2 * EditorNota::kTrozoLinea + 10 - 2, u'\n');
        // The typed break must survive as a real one although breaks made by cutting are removed,
        // so the editor has to tell the two apart.
        QCOMPARE(Almacen::yo().porId(n->id)->s("texto"), esperado);
    }

    // A large note is read into its editor on a worker thread: the editor waits read-only, then
    // shows it whole; left untouched, it writes nothing.
    void notaGrande() {
        QString texto;
        const QString linea = QString(79, u'x') + u'\n';
        // Twice the size at which loading moves to the worker thread, so the note is clearly over
        // it.
        while (texto.size() < 2 * EditorNota::kCargaEnHilo)
            texto += linea;
        // One last line with no break, long enough to be cut into pieces as well, so both
        // treatments meet in one note.
        texto += QString(50000, u'y');
        const RegistroPtr n = nota(QStringLiteral("grande"), texto);
        const qint64 mod = n->mod;
        SeccionNotas* s = pantalla(true);
        s->seleccionar(n->id);
        EditorNota* e = s->editor();
        // Set up straight after the selection, before any events run, so the signal cannot be
        // missed.
        QSignalSpy cargada(e, &EditorNota::cargada);
        QVERIFY(e->cargando());
        // Both fields are locked while loading, so nothing can be typed that the arriving text
        // would replace.
        QVERIFY(e->campoTexto()->isReadOnly());
        QVERIFY(e->campoTitulo()->isReadOnly());
        // The worker thread runs in real time, which the manual clock does not drive, so this wait
        // is a real one.
        QVERIFY(cargada.wait(20000));
        QVERIFY(!e->cargando());
        QVERIFY(!e->campoTexto()->isReadOnly());
        QCOMPARE(e->campoTitulo()->text(), QStringLiteral("grande"));
        QCOMPARE(e->texto(), texto);
        QCOMPARE(e->campoTexto()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        e->campoTexto()->grab();
        // Leaving a note before it has loaded writes nothing either.
        const RegistroPtr otra = nota(QStringLiteral("otra"), texto);
        s->seleccionar(otra->id);
        // Makes sure the note is left halfway through loading. An editor that took its still
        // incomplete field for the text would overwrite the note, and the check on otra below
        // would show it.
        QVERIFY(s->editor()->cargando());
        s->seleccionar(n->id);
        borrarPendientes();
        QCOMPARE(Almacen::yo().porId(n->id)->mod, mod);
        QCOMPARE(Almacen::yo().porId(otra->id)->s("texto"), texto);
        // Coming back to the first note made a new editor, which loads it afresh, so it needs its
        // own spy.
        QSignalSpy otraVez(s->editor(), &EditorNota::cargada);
        QVERIFY(otraVez.wait(20000));
        // After loading, the caret is at the start, so the character goes in front of the whole
        // text.
        QTest::keyClicks(s->editor()->campoTexto(), QStringLiteral("¡"));
        reloj().avanzar(800);
        QCOMPARE(Almacen::yo().porId(n->id)->s("texto"), QStringLiteral("¡") + texto);
    }

    // After a click on a note, and after the open note is deleted, the keyboard stays in the
    // index of the real window: what is typed next never lands in the bar's search field (which
    // would go looking for clients).
    void elTecladoSeQuedaEnElIndice_data() {
        QTest::addColumn<bool>("borrar");
        QTest::newRow("clic en otra nota") << false;
        QTest::newRow("borrar la nota abierta") << true;
    }
    // Runs in the real application window because focus can only go astray where the index, the
    // editor and the bar's search field live together.
    void elTecladoSeQuedaEnElIndice() {
        QFETCH(bool, borrar);
        std::unique_ptr<QWidget> vista = aplicacionMostrada();
        QVERIFY(vista);
        auto* app = qobject_cast<AgendaApp*>(vista.get());
        QVERIFY(app);
        vista->activateWindow();
        // Qt has no focus widget while no window of the application is active, so the focus checks
        // below mean nothing until this has succeeded.
        QVERIFY(QTest::qWaitForWindowActive(vista.get()));
        // The notes tab is one of the optional ones and has to be switched on before navigating to
        // it.
        Almacen::yo().guardarConfig({{"pestanasExtra", json::array{"notas"}}});
        nota(QStringLiteral("Primera"));
        nota(QStringLiteral("Segunda"));
        Nav::yo().ir(QStringLiteral("notas"));
        borrarPendientes();
        // The cast gives null if the navigation ended on any other screen.
        auto* s = qobject_cast<SeccionNotas*>(app->carpeta()->pantalla());
        QVERIFY(s);
        QVERIFY(s->libro()->dosPaginas());
        QCOMPARE(s->lista()->numeroFilas(), 2);

        clicFila(s->lista(), 0);
        borrarPendientes();
        QVERIFY(s->editor());
        const QString primera = s->editor()->id();
        if (borrar) {
            // A text edit takes its mouse clicks on the viewport. The click moves the keyboard
            // into the editor, so deleting the note destroys the very widget that holds it.
            QTest::mouseClick(s->editor()->campoTexto()->viewport(), Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->editor()->campoTexto()));
            auto abierto = responder<QDialog>(
                [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("si"))->click(); });
            botonDe(s->editor(), QStringLiteral("Borrar la nota"))->click();
            QVERIFY(*abierto);
            QVERIFY(Almacen::yo().porId(primera)->borrado);
            // The confirmation gone, the window is active again, as the desktop makes it.
            vista->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(vista.get()));
        } else {
            clicFila(s->lista(), 1);
            QVERIFY(s->editor());
            QVERIFY(s->editor()->id() != primera);
        }
        borrarPendientes();
        // The section must still be the same object. Had it been rebuilt, s would be dangling and
        // the focus check would be about another list.
        QCOMPARE(app->carpeta()->pantalla(), static_cast<PantallaPestana*>(s));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->lista()));

        // Typed into whatever holds the keyboard.
        QTest::keyClicks(nullptr, QStringLiteral("ana"));
        borrarPendientes();
        // Three signs that nothing reached the bar: the tab has not changed, no search is under
        // way and the field is empty.
        QCOMPARE(Nav::yo().pestana(), QStringLiteral("notas"));
        QCOMPARE(Nav::yo().busqueda(), QString());
        QCOMPARE(app->carpeta()->barra()->campoBusqueda()->text(), QString());
        // The application is closed first and its widget destroyed afterwards.
        agenda_app_cerrar();
        vista.reset();
    }

    // The window closes while a save is pending: the real close path of the application writes
    // the agenda with the typed text in it.
    void cerrarLaVentanaConGuardadoPendiente() {
        std::unique_ptr<QWidget> vista = aplicacionMostrada();
        QVERIFY(vista);
        auto* app = qobject_cast<AgendaApp*>(vista.get());
        QVERIFY(app);
        QApplication::processEvents();
        Almacen::yo().guardarConfig({{"pestanasExtra", json::array{"notas"}}});
        const RegistroPtr n = nota(QStringLiteral("Pendiente"));
        Nav::yo().ir(QStringLiteral("notas"));
        // Refreshes the folder so that it shows the tab just chosen before its screen is asked
        // for.
        app->carpeta()->refrescar();
        QApplication::processEvents();
        auto* s = qobject_cast<SeccionNotas*>(app->carpeta()->pantalla());
        QVERIFY(s);
        QVERIFY(s->libro()->dosPaginas());
        s->seleccionar(n->id);
        QTest::keyClicks(s->editor()->campoTexto(), QStringLiteral("escrito justo antes de cerrar"));
        // Together with the next check this fixes the starting point: the text is in the editor
        // only. The clock is not moved again, so the timed save cannot be what writes it.
        QVERIFY(s->editor()->guardadoPendiente());
        QCOMPARE(Almacen::yo().porId(n->id)->s("texto"), QString());

        agenda_app_cerrar();
        // Read from disk and not from the store, since what counts is that the agenda file got the
        // text. The phrase has no accents, so it can be searched for as plain bytes.
        QFile f(m_banco.entorno().ficheroAgenda());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("escrito justo antes de cerrar"));
        // The widget goes only after the file has been checked, so a save made during its
        // destruction cannot hide a close that wrote nothing.
        vista.reset();
    }
};

QTEST_MAIN(TestSeccionNotas)
#include "test_seccion_notas.moc"
