// The address book on real widgets: the letter index and the search, the card with its copies
// and calls, noting a call, and the narrow window's card page.
#include "comun/estilo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "secciones/pantallas/ficha_contacto.h"
#include "secciones/pantallas/hoja_suelta.h"
#include "secciones/pantallas/seccion_direcciones.h"
#include "secciones_prueba.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

namespace {

// Saves a contact straight into the shared store, without going through the form, so a test can
// begin with the fields it needs. The returned record carries the id that the tests later use to
// select it or look it up again.
RegistroPtr contacto(json::object d) {
    return Almacen::yo().guardar("contacto", d);
}

// Objects released with deleteLater stay alive until their DeferredDelete event is delivered, and
// processEvents by itself may leave those events queued. Sending them by type to every receiver
// (the null argument) destroys the waiting widgets now, and the second call runs whatever that set
// off. Without it a QPointer would still point at a page that is already on its way out.
void borrarPendientes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs init and cleanup around each test and each data row, so every one gets a newly
// opened bench. A test fills the store, asks the bench for the screen in one of its two layouts,
// acts on the real widgets and then reads titles, rows and records back. The store is reached
// through its singleton by both the test and the screen, so a change made on one side can be
// checked from the other.
class TestSeccionDirecciones : public QObject {
    Q_OBJECT
    BancoSeccion<SeccionDirecciones> m_banco;

    SeccionDirecciones* pantalla(bool ancho) { return m_banco.pantalla(ancho); }
    // The three entries differ in what they exercise: accented initials, Ñ as a letter of its own,
    // and a company with no person. "Proveedor" appears in the notes of one and the category of
    // another, so a search for it has two hits from different fields.
    void tresEntradas() {
        contacto({{"nombre", "Luis"}, {"apellidos", "Álvarez"}, {"telefono", "911"}, {"movil", "600"}});
        contacto({{"nombre", "Íñigo"}, {"apellidos", "Ñúñez"}, {"notas", "Proveedor de lunas"}});
        contacto({{"empresa", "Zapatería Sol"}, {"categoria", "Proveedor"}});
    }

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() { m_banco.abrir(); }
    void cleanup() { m_banco.cerrar(); }

    // Pins the order of the index: Á files as A, and Ñ comes after Z, so Ñúñez is the third row
    // and not the second.
    void listaYFilas() {
        tresEntradas();
        SeccionDirecciones* s = pantalla(true);
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Direcciones (3)"));
        ListaSeccion* l = s->lista();
        // The surname goes first, and both numbers share the second line. The other two entries
        // have no number and so have no second line.
        QCOMPARE(contenido(l, 0), QStringLiteral("Álvarez, Luis\n911  ·  600"));
        // The margin letter loses its accent: Álvarez stands under "A".
        QCOMPARE(l->fila(0).textoMargen, QStringLiteral("A"));
        QCOMPARE(contenido(l, 1), QStringLiteral("Zapatería Sol"));
        QCOMPARE(contenido(l, 2), QStringLiteral("Ñúñez, Íñigo"));
        QCOMPARE(l->fila(2).textoMargen, QStringLiteral("Ñ"));
        // With nothing chosen, the right page keeps its general title and the card holds one hint
        // row.
        QCOMPARE(s->pagina(1)->titulo(), QStringLiteral("Ficha"));
        QCOMPARE(contenido(s->ficha(), 0),
                 QStringLiteral("Elige una dirección de la lista para ver su ficha."));
    }

    // The chosen letter and the search are separate states, and the search wins while it has text.
    // The count follows them: Ñ gives 1, N gives 0, the search gives 2, the letter A gives 1 once
    // the search is empty, and no letter gives 3.
    void letrasYBusqueda() {
        tresEntradas();
        SeccionDirecciones* s = pantalla(true);
        QTest::mouseClick(s->abecedario()->boton(QStringLiteral("Ñ")), Qt::LeftButton);
        QCOMPARE(s->letra(), QStringLiteral("Ñ"));
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Direcciones · Ñ (1)"));
        // Ñúñez must not be counted under N, although accents are dropped for other letters.
        QTest::mouseClick(s->abecedario()->boton(QStringLiteral("N")), Qt::LeftButton);
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Direcciones · N (0)"));
        QCOMPARE(contenido(s->lista(), 0), QStringLiteral("No hay direcciones aquí."));

        // While searching the letter does not count and the title shows none.
        QTest::keyClicks(s->campoBusqueda(), QStringLiteral("  PROVEEDOR "));
        // The blanks around the text are trimmed and its capitals are kept, yet it still finds
        // "Proveedor", so the comparison ignores case.
        QCOMPARE(s->busqueda(), QStringLiteral("PROVEEDOR"));
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Direcciones (2)"));
        // The click changes the letter underneath without touching the result of the search. It
        // shows only when the field is emptied below, where the title comes back with A and not
        // with the earlier N.
        QTest::mouseClick(s->abecedario()->boton(QStringLiteral("A")), Qt::LeftButton);
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Direcciones (2)"));
        // Emptying the search brings the letter back; clicking the chosen letter clears it.
        s->campoBusqueda()->clear();
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Direcciones · A (1)"));
        QTest::mouseClick(s->abecedario()->boton(QStringLiteral("A")), Qt::LeftButton);
        QCOMPARE(s->letra(), QString());
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Direcciones (3)"));
    }

    // Follows one contact from the index to its card, then copies a field and measures on the
    // manual clock how long the notice stays.
    void fichaConCopiaYAvisoDeUnSegundo() {
        // The phone is stored with a blank at each end, so the row and the clipboard below both
        // prove that it is trimmed.
        const RegistroPtr c = contacto({{"nombre", "Ana"},
                                        {"apellidos", "Peña"},
                                        {"telefono", " 911 222 333 "},
                                        {"empresa", "Talleres"},
                                        {"cp", "28001"},
                                        {"poblacion", "Madrid"}});
        SeccionDirecciones* s = pantalla(true);
        clicFila(s->lista(), 0);
        QCOMPARE(s->seleccion(), c->id);
        // A valid tint is how the chosen row is told from the rest.
        QVERIFY(s->lista()->fila(0).tinte.isValid());
        QCOMPARE(s->pagina(1)->titulo(), QStringLiteral("Peña, Ana"));
        QVERIFY(botonDe(s->pagina(1), QStringLiteral("Anotar una llamada")));
        QVERIFY(botonDe(s->pagina(1), QStringLiteral("Modificar")));
        // Six stored fields make three rows, because the name and surname go to the title and the
        // postcode shares a row with the town.
        QCOMPARE(textos(s->ficha()).size(), 3); // empresa, teléfono, dirección
        QCOMPARE(contenido(s->ficha(), 1), QStringLiteral("911 222 333"));
        QCOMPARE(contenido(s->ficha(), 2), QStringLiteral("28001 Madrid"));

        clicFila(s->ficha(), 1);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("911 222 333"));
        // The QPointer turns null when the notice is destroyed, which is what the last checks rely
        // on.
        QPointer<Aviso> aviso = m_banco.ventana()->findChild<Aviso*>();
        QVERIFY(aviso);
        QCOMPARE(aviso->texto(), QStringLiteral("Teléfono copiado"));
        // The notice lasts 1000 ms: it must survive 999 and go with one more. Pending deletions
        // are run at 999 too, so a notice already marked for deletion would be caught there.
        m_banco.entorno().reloj().avanzar(999);
        borrarPendientes();
        QVERIFY(aviso);
        m_banco.entorno().reloj().avanzar(1);
        borrarPendientes();
        QVERIFY(!aviso);
    }

    // With no surname the title has no comma, and the card does not repeat the name, so it has no
    // rows at all.
    void soloNombreSinLineas() {
        contacto({{"nombre", "Ana"}});
        SeccionDirecciones* s = pantalla(true);
        clicFila(s->lista(), 0);
        QCOMPARE(s->pagina(1)->titulo(), QStringLiteral("Ana"));
        QCOMPARE(s->ficha()->numeroFilas(), 0);
    }

    // The card shows at most twenty calls, newest first, so with 22 stored the two oldest, a1 and
    // a2, are left out.
    void veinteLlamadasLaUltimaPrimero() {
        const RegistroPtr c = contacto({{"nombre", "Ana"}});
        // k sets the day, the subject and the state together: even ones are done. The first two
        // call rows, a22 and a21, therefore show one glyph of each kind.
        for (int k = 1; k <= 22; ++k)
            Almacen::yo().guardar("llamada", {{"nombre", "Ana"},
                                              {"contactoId", aJ(c->id)},
                                              {"fecha", aJ(fIso(QDate(2025, 1, k)))},
                                              {"asunto", aJ(QStringLiteral("a%1").arg(k))},
                                              {"hecha", k % 2 == 0}});
        SeccionDirecciones* s = pantalla(true);
        s->seleccionar(c->id);
        FichaContacto* f = s->ficha();
        QCOMPARE(contenido(f, 0), QStringLiteral("LLAMADAS"));
        // One heading and twenty calls. Row r holds call 23 - r, so row 20 is a3.
        QCOMPARE(f->numeroFilas(), 21);
        QCOMPARE(contenido(f, 1), QStringLiteral("22/01/2025  a22"));
        QCOMPARE(f->fila(1).glifo, char32_t(0xe0b2)); // done
        QCOMPARE(f->fila(2).glifo, char32_t(0xe8b5)); // still to make
        QCOMPARE(contenido(f, 20), QStringLiteral("03/01/2025  a3"));
        // A call of the card opens its editor.
        FormularioVisto visto;
        // The answer is prepared before the click because the form opens and closes inside it: by
        // the next statement *abierto must already be true.
        auto abierto = responderFormulario(&visto, [](Formulario* fo) { fo->reject(); });
        clicFila(f, 1);
        QVERIFY(*abierto);
        QCOMPARE(visto.titulo, QStringLiteral("Llamada"));
        QCOMPARE(textoDeMapa(visto.valores, "asunto"), QStringLiteral("a22"));
    }

    // The form is accepted as it opens, so what gets saved is just what the card filled in.
    void anotarUnaLlamada() {
        const RegistroPtr c =
            contacto({{"nombre", "Ana"}, {"apellidos", "Peña Ruiz"}, {"movil", "600111222"}});
        SeccionDirecciones* s = pantalla(true);
        s->seleccionar(c->id);
        FormularioVisto visto;
        auto abierto = responderFormulario(&visto, [](Formulario* f) { f->aceptar(); });
        botonDe(s->pagina(1), QStringLiteral("Anotar una llamada"))->click();
        QVERIFY(*abierto);
        QCOMPARE(visto.titulo, QStringLiteral("Nueva llamada"));
        // The form gets the name in spoken order, unlike the page title, which puts the surname
        // first.
        QCOMPARE(textoDeMapa(visto.valores, "nombre"), QStringLiteral("Ana Peña Ruiz"));
        // The contact has no telefono, so the mobile takes its place.
        QCOMPARE(textoDeMapa(visto.valores, "telefono"), QStringLiteral("600111222"));
        // This id ties the call to the contact, and the card lists the call under it below.
        QCOMPARE(textoDeMapa(visto.valores, "contactoId"), c->id);
        s->refrescar();
        QCOMPARE(contenido(s->ficha(), 0), QStringLiteral("600111222"));
        QCOMPARE(contenido(s->ficha(), 1), QStringLiteral("LLAMADAS"));
        // The date comes from the test clock. The two blanks that separate date and subject stay
        // even when the subject is empty.
        QCOMPARE(contenido(s->ficha(), 2), QStringLiteral("07/03/2025  ")); // no subject
        QCOMPARE(s->ficha()->fila(2).glifo, char32_t(0xe8b5));
    }

    void modificarEnDosPaginas_data() {
        QTest::addColumn<int>("respuesta"); // 0 dismiss, 1 save, 2 delete
        QTest::addColumn<bool>("sigueElegida");
        QTest::newRow("cancelar") << 0 << true;
        QTest::newRow("guardar") << 1 << true;
        QTest::newRow("borrar") << 2 << false;
    }
    // Runs the editor of a chosen contact through its three endings. The selection must survive
    // the first two, and deletion must empty it and take the right page back to its hint title.
    void modificarEnDosPaginas() {
        QFETCH(int, respuesta);
        QFETCH(bool, sigueElegida);
        const RegistroPtr c = contacto({{"nombre", "Ana"}});
        SeccionDirecciones* s = pantalla(true);
        s->seleccionar(c->id);
        FormularioVisto visto;
        // The answer is captured by value, and the lambda runs later, inside the click on
        // "Modificar".
        auto abierto = responderFormulario(&visto, [respuesta](Formulario* f) {
            if (respuesta == 0) return f->reject();
            if (respuesta == 1) {
                escribir(f, QStringLiteral("apellidos"), QStringLiteral("Peña"));
                return f->aceptar();
            }
            // The confirmation has to have its answer waiting before pedirBorrar is called, since
            // that call brings the dialog up. The button is found by its object name, not by its
            // label.
            responder<QDialog>([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("si"))->click(); });
            f->pedirBorrar();
        });
        botonDe(s->pagina(1), QStringLiteral("Modificar"))->click();
        QVERIFY(*abierto);
        QCOMPARE(visto.titulo, QStringLiteral("Dirección"));
        // A stored contact can be deleted from its form. The form for a new one does not offer it.
        QVERIFY(visto.borrar);
        borrarPendientes();
        QCOMPARE(s->seleccion(), sigueElegida ? c->id : QString());
        // Saving adds the surname, so the title becomes "Peña, Ana". Cancelling leaves "Ana".
        QCOMPARE(s->pagina(1)->titulo(), respuesta == 1 ? QStringLiteral("Peña, Ana")
                                         : sigueElegida ? QStringLiteral("Ana")
                                                        : QStringLiteral("Ficha"));
    }

    void nuevaQuedaElegida() {
        SeccionDirecciones* s = pantalla(true);
        FormularioVisto visto;
        auto abierto = responderFormulario(&visto, [](Formulario* f) {
            escribir(f, QStringLiteral("nombre"), QStringLiteral("Eva"));
            f->aceptar();
        });
        botonDe(s->pagina(0), QStringLiteral("Nueva dirección"))->click();
        QVERIFY(*abierto);
        QCOMPARE(visto.titulo, QStringLiteral("Nueva dirección"));
        QVERIFY(!visto.borrar);
        QCOMPARE(visto.color, QColor(0x2E8B57));
        // Taking the first record is enough because the store starts empty and this form adds the
        // only contact.
        QCOMPARE(s->seleccion(), Almacen::yo().lista("contacto").first()->id);
        QCOMPARE(s->pagina(1)->titulo(), QStringLiteral("Eva"));
    }

    void fichaEnVentanaEstrecha_data() {
        QTest::addColumn<bool>("borrar");
        QTest::newRow("cancelar deja la página") << false;
        QTest::newRow("borrar la cierra") << true;
    }
    // In the single-page layout the card opens as a loose sheet over the whole window. Deleting
    // the contact must close that sheet, while cancelling the form must leave it open until
    // "Volver".
    void fichaEnVentanaEstrecha() {
        QFETCH(bool, borrar);
        const RegistroPtr c = contacto({{"nombre", "Ana"}, {"telefono", "911"}});
        SeccionDirecciones* s = pantalla(false);
        QVERIFY(!s->libro()->dosPaginas());
        clicFila(s->lista(), 0);
        QPointer<HojaSuelta> hoja = s->hoja();
        QVERIFY(hoja);
        QVERIFY(hoja->isVisible());
        QCOMPARE(hoja->geometry(), m_banco.ventana()->rect());
        QCOMPARE(hoja->pagina()->titulo(), QStringLiteral("Ana"));
        // The sheet has a card of its own, reached through fichaHoja and not through ficha.
        QCOMPARE(contenido(s->fichaHoja(), 0), QStringLiteral("911"));
        QVERIFY(botonDe(hoja->pagina(), QStringLiteral("Volver")));
        auto abierto = responderFormulario(nullptr, [borrar](Formulario* f) {
            if (!borrar) return f->reject();
            responder<QDialog>([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("si"))->click(); });
            f->pedirBorrar();
        });
        botonDe(hoja->pagina(), QStringLiteral("Modificar"))->click();
        QVERIFY(*abierto);
        // Without this step the closed sheet could still be alive, and the row that deletes would
        // fail.
        borrarPendientes();
        QCOMPARE(bool(hoja), !borrar);
        // Deletion marks the record and keeps it, so porId still finds it by its id.
        QCOMPARE(Almacen::yo().porId(c->id)->borrado, borrar);
        if (hoja) {
            botonDe(hoja->pagina(), QStringLiteral("Volver"))->click();
            borrarPendientes();
            QVERIFY(!hoja);
        }
    }

    // The sheet covers the window and not just the screen, so it has to be destroyed along with
    // the screen. No events run between the delete and the check: it must go at once.
    void hojaSeVaConLaPantalla() {
        contacto({{"nombre", "Ana"}});
        SeccionDirecciones* s = pantalla(false);
        s->verFicha(Almacen::yo().lista("contacto").first()->id);
        QPointer<HojaSuelta> hoja = s->hoja();
        QVERIFY(hoja);
        delete s;
        QVERIFY(!hoja);
    }
};

// Supplies this test program's main. The .moc include after it is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestSeccionDirecciones)
#include "test_seccion_direcciones.moc"
