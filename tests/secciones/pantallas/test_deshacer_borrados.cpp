// Every way of deleting a record from its screen says so in a message offering "Deshacer" (and
// Ctrl+Z) for its 3 seconds, which brings the record back exactly; once the message has gone,
// nothing can bring it back that way.
#include "comun/estilo.h"
#include "comun/pantallas/aviso.h"
#include "entorno_prueba.h"
#include "marco/nav.h"
#include "seccion_agenda/pantallas/editar_cita.h"
#include "secciones/pantallas/ficha_contacto.h"
#include "secciones/pantallas/seccion_aniversarios.h"
#include "secciones/pantallas/seccion_llamadas.h"
#include "secciones/pantallas/seccion_notas.h"
#include "secciones/pantallas/seccion_tareas.h"
#include "secciones_prueba.h"
#include "seguros/pantallas/editar_cliente.h"
#include "seguros/pantallas/editar_poliza.h"

#include <QShortcut>

namespace {

// The text must hold a JSON object at its top level, as the data of a record does.
json::object d(const char* texto) {
    return json::parse(texto).as_object();
}

// A deleteLater made inside a test function waits for a return to the event loop, and
// processEvents alone does not carry it out. Sending the DeferredDelete events by hand makes the
// objects really go, so that `avisoDe` can tell a closed message from a live one.
void borrarPendientes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The form of the record opens; "Borrar" is pressed and its question answered "Sí".
std::shared_ptr<bool> borrarEnFormulario() {
    return responderFormulario(nullptr, [](Formulario* f) {
        // The answer must be in place before the click below, because it serves the next dialog to
        // open and the click is what opens the question.
        auto abierto =
            responder<QDialog>([](QDialog* q) { q->findChild<QPushButton*>(QStringLiteral("si"))->click(); });
        f->findChild<QPushButton*>(QStringLiteral("borrar"))->click();
    });
}

// A question of `confirmar` answered "Sí".
std::shared_ptr<bool> responderSi() {
    return responder<QDialog>([](QDialog* q) { q->findChild<QPushButton*>(QStringLiteral("si"))->click(); });
}

// Searches the direct children of the window only; null means that no message is up, which the
// tests use as proof that it has gone.
Aviso* avisoDe(QWidget* ventana) {
    return ventana->findChild<Aviso*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class TestDeshacerBorrados : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Declared after the environment, so it is also destroyed before it if `cleanup` does not get
    // to run.
    std::unique_ptr<QWidget> m_ventana;

    Almacen& a() { return Almacen::yo(); }

private slots:
    // The window must be active before a test starts: Qt delivers shortcuts such as Ctrl+Z to the
    // active window.
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        m_ventana = ventanaDePrueba();
        m_ventana->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_ventana.get()));
    }
    // The window goes first, so that its widgets do not outlive the environment they were made in.
    void cleanup() {
        m_ventana.reset();
        m_entorno.reset();
    }

    void deshacer_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("como"); // "botón", "Ctrl+Z", or "tarde" (after the 3 seconds)
        // Eight kinds by three ways make 24 rows, named like "cita, Ctrl+Z". The ways are read as
        // UTF-8 because of the accent in "botón"; the kinds are plain ASCII.
        for (const char* tipo :
             {"cliente", "poliza", "cita", "tarea", "llamada", "aniversario", "contacto", "nota"})
            for (const char* como : {"botón", "Ctrl+Z", "tarde"})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(tipo), QString::fromUtf8(como))))
                    << QString::fromLatin1(tipo) << QString::fromUtf8(como);
    }
    // Saves a record, deletes it through its own screen, checks the message, then tries to undo in
    // the way the row asks for. The "tarde" rows must leave the record deleted; the other two must
    // bring it back with the same data.
    void deshacer() {
        QFETCH(QString, tipo);
        QFETCH(QString, como);
        QWidget* v = m_ventana.get();
        // A record of the kind, and one more beside it that nothing touches.
        const RegistroPtr cliente = a().guardar("cliente", d(R"({"nombre":"Ana","apellidos":"Núñez"})"));
        // Kept until the end, where the data of the restored record is compared with it as a
        // whole.
        json::object valores;
        // The kinds without a branch of their own (tarea, llamada, contacto, nota) share one
        // object with fields for all of them. Fields a kind does not use must come back too.
        if (tipo == "cliente")
            valores = cliente->datos;
        else if (tipo == "poliza")
            valores =
                d(R"({"ramo":"Automóvil","matricula":"1234-BCD","franquicia":"300","garantias":["Lunas"]})");
        else if (tipo == "cita")
            valores = d(R"({"titulo":"Firma","fecha":"2025-03-10","hora":"09:00","repetir":"No se repite"})");
        else if (tipo == "aniversario")
            valores = d(R"({"nombre":"Boda","tipo":"Aniversario","dia":29,"mes":2})");
        else
            valores =
                d(R"({"titulo":"Una","nombre":"Luis","texto":"línea 1\nlínea 2","fecha":"2025-03-07"})");
        // The id exists only once the client is saved, so it cannot be in the literal. It goes in
        // before saving so that the final comparison covers the link as well.
        if (tipo == "poliza") valores["clienteId"] = aJ(cliente->id);
        // For "cliente" the record under test is the client already saved, not a second one.
        const RegistroPtr r = tipo == "cliente" ? cliente : a().guardar(tipo, valores);
        // The client comes with two policies, which go and come back with it.
        QList<RegistroPtr> polizas;
        if (tipo == "cliente")
            for (const char* ramo : {"Hogar", "Vida riesgo"})
                polizas << a().guardar("poliza",
                                       json::object{{"clienteId", aJ(cliente->id)}, {"ramo", ramo}});
        const RegistroPtr vecino =
            a().guardar(tipo == "cliente" ? QStringLiteral("cliente") : tipo, d(R"({"x":1})"));
        // Moves the manual clock on, so that the deletion happens at a later time than the saving.
        m_entorno->reloj().avanzar(100);
        // Copied now, as a number, to compare with the `mod` the record has after the undo.
        const qint64 modAntes = a().porId(r->id)->mod;

        std::shared_ptr<bool> abierto;
        std::unique_ptr<SeccionNotas> notas;
        QString texto;
        if (tipo == "cliente") {
            // Opens the client's file first, so that the test can see it close with the deletion
            // and open again with the undo.
            Nav::yo().abrirCliente(cliente->id);
            // `borrarCliente` asks its question directly, with no form before it, so one answer is
            // enough here.
            abierto = responderSi();
            QVERIFY(borrarCliente(v, cliente));
            texto = "Cliente eliminado con sus 2 seguros";
        } else if (tipo == "poliza") {
            abierto = borrarEnFormulario();
            editarPoliza(v, cliente->id, r);
            texto = "Seguro eliminado";
        } else if (tipo == "cita") {
            abierto = borrarEnFormulario();
            editarCita(v, {.r = r});
            texto = "Cita borrada";
        } else if (tipo == "tarea") {
            abierto = borrarEnFormulario();
            editarTarea(v, r);
            texto = "Tarea borrada";
        } else if (tipo == "llamada") {
            abierto = borrarEnFormulario();
            editarLlamada(v, r);
            texto = "Llamada borrada";
        } else if (tipo == "aniversario") {
            abierto = borrarEnFormulario();
            editarAniversario(v, r);
            texto = "Aniversario borrado";
        } else if (tipo == "contacto") {
            abierto = borrarEnFormulario();
            editarContacto(v, r);
            texto = "Contacto borrado";
        } else if (tipo == "nota") {
            // A note is deleted from the editor page of its section, not from a form. The section
            // is held outside this branch so that it is still there during the undo, and it goes
            // at the end of the function, before `cleanup` destroys the window.
            notas = std::make_unique<SeccionNotas>(true, v);
            notas->resize(1000, 700);
            notas->show();
            notas->seleccionar(r->id);
            abierto = responderSi();
            botonDe(notas->editor(), QStringLiteral("Borrar la nota"))->click();
            texto = "Nota borrada";
        }
        QVERIFY(*abierto);
        borrarPendientes();
        // A deleted record can still be found by its id; the deletion shows in its `borrado` flag.
        QVERIFY(a().porId(r->id)->borrado);
        for (const RegistroPtr& p : polizas)
            QVERIFY(a().porId(p->id)->borrado);
        if (tipo == "cliente") QVERIFY(!Nav::yo().clienteAbierto());

        Aviso* aviso = avisoDe(v);
        QVERIFY(aviso);
        QCOMPARE(aviso->texto(), texto);
        QVERIFY(aviso->boton());
        QCOMPARE(aviso->boton()->text(), QStringLiteral("Deshacer"));
        QVERIFY(!aviso->boton()->accessibleName().isEmpty());

        if (como == "tarde") {
            // Exactly msAviso after the deletion the message must already be gone.
            m_entorno->reloj().avanzar(estilo::msAviso);
            borrarPendientes();
            QVERIFY(!avisoDe(v));
        }
        // For the two ways that undo, this stops 2 ms before the message ends: at 2998 of 3000 ms
        // it must still work. A "tarde" row has already used up msAviso and goes on for another
        // msAviso - 1.
        m_entorno->reloj().avanzar(estilo::msAviso - 1 - (como == "tarde" ? 0 : 1));
        if (como == "botón") {
            QVERIFY(avisoDe(v));
            QTest::mouseClick(aviso->boton(), Qt::LeftButton);
        } else {
            // The window has the keyboard again once the question has gone (as on the desktop).
            v->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(v));
            // The "tarde" rows press the same keys as the "Ctrl+Z" ones, and the checks below
            // expect them to do nothing.
            QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        }
        borrarPendientes();
        QVERIFY(!avisoDe(v));

        const RegistroPtr ahora = a().porId(r->id);
        QVERIFY(!a().porId(vecino->id)->borrado);
        if (como == "tarde") {
            QVERIFY(ahora->borrado);
            for (const RegistroPtr& p : polizas)
                QVERIFY(a().porId(p->id)->borrado);
            return;
        }
        QVERIFY(!ahora->borrado);
        QVERIFY(ahora->sucio);
        // Strictly above modAntes + 1, so putting back the old `mod`, or the one right after it,
        // would fail.
        QVERIFY(ahora->mod > modAntes + 1);
        QCOMPARE(ahora->tipo, tipo);
        QCOMPARE(ahora->datos, valores);
        if (tipo == "cliente") {
            const QList<RegistroPtr> vueltas = a().polizasDe(cliente->id);
            QCOMPARE(vueltas.size(), 2);
            // Compared by position: the policies must come back with their ids and in the order in
            // which they were saved.
            for (int k = 0; k < 2; ++k) {
                QCOMPARE(vueltas[k]->id, polizas[k]->id);
                QCOMPARE(vueltas[k]->datos, polizas[k]->datos);
            }
            // Its file was open when it went: it is open again.
            QVERIFY(Nav::yo().clienteAbierto() == cliente->id);
        }
        // Undone once: the keys do nothing more.
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        // An unchanged `mod` shows that the second key press did not write the record again.
        QCOMPARE(a().porId(r->id)->mod, ahora->mod);
    }

    // A text field with the keyboard keeps Ctrl+Z for its own undo.
    void ctrlZEnUnCampoEsDelCampo() {
        QWidget* v = m_ventana.get();
        auto* campo = new QLineEdit(v);
        campo->show();
        campo->setFocus();
        const RegistroPtr r = a().guardar("tarea", d(R"({"titulo":"T"})"));
        auto abierto = borrarEnFormulario();
        editarTarea(v, r);
        QVERIFY(*abierto);
        // The form and its question took the activation, so the window and then the field need it
        // back before any typing.
        v->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(v));
        campo->setFocus();
        QTest::keyClicks(campo, "abc");
        QTest::keyClick(campo, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(a().porId(r->id)->borrado);
        QVERIFY(avisoDe(v));
        QCOMPARE(campo->text(), QString()); // the typing undone
        // The field used up the keys, but the message is still up and its button still undoes the
        // deletion.
        QTest::mouseClick(avisoDe(v)->boton(), Qt::LeftButton);
        QVERIFY(!a().porId(r->id)->borrado);
    }

    // A plain message stays out of the way of the mouse and has no action.
    void avisoSinAccion() {
        aviso(m_ventana.get(), QStringLiteral("DNI copiado"));
        Aviso* x = avisoDe(m_ventana.get());
        QVERIFY(x);
        QVERIFY(!x->boton());
        QVERIFY(x->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // Another message in its place takes the chance to undo with it.
    void otroAvisoLoQuita() {
        QWidget* v = m_ventana.get();
        const RegistroPtr r = a().guardar("tarea", d(R"({"titulo":"T"})"));
        auto abierto = borrarEnFormulario();
        editarTarea(v, r);
        QVERIFY(*abierto);
        // Takes the place of the deletion's message while its time is still running, so the failed
        // undo below is due to the replacement and not to the clock.
        aviso(v, QStringLiteral("Otra cosa"));
        v->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(v));
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        borrarPendientes();
        QVERIFY(a().porId(r->id)->borrado);
    }
};

QTEST_MAIN(TestDeshacerBorrados)
#include "test_deshacer_borrados.moc"
