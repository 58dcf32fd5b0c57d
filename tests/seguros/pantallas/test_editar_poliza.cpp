/*
 * Checks the policy form opened by editarPoliza() and the link opened by abrirEnlacePoliza(), by
 * what ends up in the store, on screen and in the system opener. The form holds its caller until
 * it closes, so each form test first hands alAbrirse() a function that runs once the form is up,
 * fills or reads it and closes it. What that function saw is kept in local variables and compared
 * after editarPoliza() returns. Each test has its own store and window, made in init() and dropped
 * in cleanup().
 */
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/modal.h"
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "escritorio/escritorio.h"
#include "seguros/pantallas/editar_poliza.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Today is Friday 7 March 2025.
namespace {

// A missing key gives an empty text, so the comparison that follows fails with a readable message
// instead of reading through a null pointer.
QString texto(const json::object& o, const char* clave) {
    const json::value* v = o.if_contains(clave);
    return v ? textoDe(*v) : QString();
}

// Takes the data by value so that it can add the client's identifier, replacing any that came in
// it. No client record is saved for "cli-1" or "cli-2": for these tests the identifier alone ties
// the policy to its client.
RegistroPtr nuevaPoliza(const QString& clienteId, json::object datos) {
    datos["clienteId"] = aJ(clienteId);
    return Almacen::yo().guardar(QStringLiteral("poliza"), datos);
}

void escribir(Formulario* f, const QString& clave, const QString& valor) {
    // static_cast checks nothing, so the key must be that of a text row. A key without a row stays
    // null and is caught by the next line; the control itself is checked with qobject_cast.
    auto* fila = static_cast<FilaTexto*>(f->fila(clave));
    QVERIFY2(fila, qPrintable(clave));
    auto* linea = qobject_cast<QLineEdit*>(fila->control());
    QVERIFY2(linea, qPrintable(clave));
    linea->setText(valor);
}

// Only means something while the form is on screen, since isVisible() is false for every child of
// a hidden window. A field may have no row, which is why the pointer is tested first.
QStringList clavesMostradas(Formulario* f) {
    QStringList res;
    for (const Campo& c : f->campos())
        if (f->fila(c.clave) && f->fila(c.clave)->isVisible()) res << c.clave;
    return res;
}

// Chooses an entry of a drop-down as a user does.
void elegir(QComboBox* c, const QString& texto) {
    const int i = c->findText(texto);
    QVERIFY2(i >= 0, qPrintable(texto));
    // Changing the index from code doesn't emit activated(), which Qt keeps for choices made by
    // the user. It is emitted by hand so that whatever listens to that signal reacts too.
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// The text of the snack message shown in the window of `w`; empty when none.
QString avisoMostrado(QWidget* w) {
    const QList<Aviso*> avisos = w->window()->findChildren<Aviso*>();
    return avisos.isEmpty() ? QString() : avisos.last()->texto();
}

} // namespace

class TestEditarPoliza : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    std::unique_ptr<QWidget> m_ventana;
    QStringList m_abiertos;

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        m_ventana = ventanaDePrueba();
        m_abiertos.clear();
        // Notes the address and answers true, as if it had been opened; no browser starts during
        // the tests.
        Escritorio::fijarAbridorSistema([this](const QString& d) {
            m_abiertos << d;
            return true;
        });
    }
    void cleanup() {
        // Replaced first because it captures this object; the window goes before the environment
        // it was made in.
        Escritorio::fijarAbridorSistema({});
        m_ventana.reset();
        m_entorno.reset();
    }

    // Accepts the form twice. The first time there is no branch, so it must stay open with an
    // error and keep what was typed; the second time, with "Decesos" chosen, it must save.
    void nuevaConLosValoresDePartida() {
        QString titulo, ramoMostrado, error;
        QStringList grupoMostrado;
        json::object vistos;
        // Both start with the value that makes the test fail, so a form function that never ran
        // can't pass for a good result.
        bool conBorrar = true, abiertoSinRamo = false;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            // Read before anything is touched, so these are the values the form proposes by
            // itself.
            vistos = f->valores();
            conBorrar = f->findChild<QPushButton*>(QStringLiteral("borrar")) != nullptr;
            // No branch yet: the drop-down says so, and the fields are those of an empty branch.
            auto* ramo = f->fila(QStringLiteral("ramo"))->findChild<QComboBox*>();
            ramoMostrado = ramo->currentText();
            grupoMostrado = clavesMostradas(f);
            escribir(f, QStringLiteral("capitalAsegurado"), QStringLiteral("250.000"));
            // It is not saved as a branch nobody chose, nor loses what was typed.
            f->aceptar();
            abiertoSinRamo = f->isVisible();
            error = f->error();
            elegir(ramo, QStringLiteral("Decesos"));
            f->aceptar();
        });
        editarPoliza(m_ventana.get(), QStringLiteral("cli-1"));
        QCOMPARE(titulo, QStringLiteral("Nuevo seguro"));
        QVERIFY(!conBorrar);
        QCOMPARE(texto(vistos, "estado"), QStringLiteral("Vigente"));
        QCOMPARE(texto(vistos, "renovacion"), QStringLiteral("Anual"));
        QCOMPARE(texto(vistos, "formaPago"), QStringLiteral("Anual"));
        QCOMPARE(texto(vistos, "efecto"), QStringLiteral("2025-03-07"));
        // One year after the effective date, in line with the yearly renewal: from 2025-03-07 to
        // 2026-03-07.
        QCOMPARE(texto(vistos, "vencimiento"), QStringLiteral("2026-03-07"));
        QCOMPARE(ramoMostrado, QString());
        QVERIFY2(grupoMostrado.contains("capitalAsegurado") && !grupoMostrado.contains("matricula"),
                 qPrintable(grupoMostrado.join(',')));
        QVERIFY(abiertoSinRamo);
        QCOMPARE(error, QStringLiteral("Falta: Ramo"));
        const QList<RegistroPtr> polizas = Almacen::yo().polizasDe(QStringLiteral("cli-1"));
        QCOMPARE(polizas.size(), 1);
        QCOMPARE(polizas[0]->s("ramo"), QStringLiteral("Decesos"));
        // Typed before the rejected attempt and still there after the branch was chosen. It is
        // kept as text, with its dot, not turned into a number.
        QCOMPARE(polizas[0]->s("capitalAsegurado"), QStringLiteral("250.000"));
        QCOMPARE(polizas[0]->s("clienteId"), QStringLiteral("cli-1"));
        // The company nobody chose stays empty: no first company of the list.
        QCOMPARE(polizas[0]->s("compania"), QString());
        // No key beginning with "_s" may get into the stored record.
        for (const auto& kv : polizas[0]->datos)
            QVERIFY2(!aQ(kv.key()).startsWith(QLatin1String("_s")), kv.key().data());
    }

    // Values another computer wrote that this one does not offer show as they are and are saved
    // as they are when the user saves without touching them.
    void valoresAjenosSeConservan() {
        // "Suspendida", "Bienal" and "Bimestral" are the values under test: a drop-down limited to
        // its own entries would show another one and overwrite them on saving.
        const RegistroPtr p = nuevaPoliza(QStringLiteral("cli-1"), {{"ramo", "Automóvil"},
                                                                    {"estado", "Suspendida"},
                                                                    {"renovacion", "Bienal"},
                                                                    {"formaPago", "Bimestral"},
                                                                    {"vencimiento", "2025-06-01"},
                                                                    {"garantias", json::array{"Lunas"}}});
        QStringList mostrados;
        alAbrirse<Formulario>([&](Formulario* f) {
            for (const char* clave : {"estado", "renovacion", "formaPago"})
                mostrados << f->fila(QString::fromUtf8(clave))->findChild<QComboBox*>()->currentText();
            f->aceptar();
        });
        editarPoliza(m_ventana.get(), QStringLiteral("cli-1"), p);
        QCOMPARE(mostrados, (QStringList{"Suspendida", "Bienal", "Bimestral"}));
        const RegistroPtr g = Almacen::yo().porId(p->id);
        QCOMPARE(g->s("estado"), QStringLiteral("Suspendida"));
        QCOMPARE(g->s("renovacion"), QStringLiteral("Bienal"));
        QCOMPARE(g->s("formaPago"), QStringLiteral("Bimestral"));
        QCOMPARE(g->s("ramo"), QStringLiteral("Automóvil"));
        // The branch hasn't changed, so the list of covers has to survive, and still as an array
        // rather than as text.
        QVERIFY(g->valor("garantias") && g->valor("garantias")->is_array());
    }

    // Changing the branch removes what belonged only to the old one (covers and excess), but not
    // what the new form still shows, nor "gestionadas".
    void hogarQueFueAutomovil() {
        const RegistroPtr p =
            nuevaPoliza(QStringLiteral("cli-1"), {{"ramo", "Automóvil"},
                                                  {"compania", "Mapfre"},
                                                  {"vencimiento", "2025-06-01"},
                                                  {"matricula", "1234abc"},
                                                  {"garantias", json::array{"Terceros", "Lunas"}},
                                                  {"franquicia", "300"},
                                                  {"gestionadas", json::array{"2024-06-01"}}});
        QString titulo;
        bool conBorrar = false;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            conBorrar = f->findChild<QPushButton*>(QStringLiteral("borrar")) != nullptr;
            // Sets the field through the form itself, not through the drop-down, and must come
            // before the next line: the amount typed there is for the "Hogar" branch.
            f->fijar(QStringLiteral("ramo"), json::value("Hogar"));
            escribir(f, QStringLiteral("capitalContinente"), QStringLiteral("150000"));
            f->aceptar();
        });
        editarPoliza(m_ventana.get(), QStringLiteral("cli-1"), p);
        QCOMPARE(titulo, QStringLiteral("Seguro"));
        QVERIFY(conBorrar);
        const RegistroPtr g = Almacen::yo().porId(p->id);
        QCOMPARE(g->s("ramo"), QStringLiteral("Hogar"));
        QVERIFY(!g->valor("garantias"));
        QVERIFY(!g->valor("franquicia"));
        // Earlier data the home form still shows, upper-cased like any plate.
        QCOMPARE(g->s("matricula"), QStringLiteral("1234ABC"));
        QCOMPARE(g->s("capitalContinente"), QStringLiteral("150000"));
        // The entry from 2024-06-01 must come through the edit with its type and count unchanged.
        QVERIFY(g->valor("gestionadas") && g->valor("gestionadas")->is_array());
        QCOMPARE(g->valor("gestionadas")->get_array().size(), size_t(1));
        // Editing writes over the same record; a second policy here would mean that it had been
        // saved as new.
        QCOMPARE(Almacen::yo().lista(QStringLiteral("poliza")).size(), 1);
    }

    // The last row goes beyond ASCII: "ñ-12" must give "Ñ-12", which a conversion of only a to z
    // would miss. Hyphens and digits stay as typed.
    void matriculaEnMayusculas_data() {
        QTest::addColumn<QString>("escrita");
        QTest::addColumn<QString>("guardada");
        QTest::newRow("minúsculas") << "1234abc"
                                    << "1234ABC";
        QTest::newRow("ya en mayúsculas") << "M-1234-ZX"
                                          << "M-1234-ZX";
        QTest::newRow("con eñe") << "ñ-12"
                                 << "Ñ-12";
    }
    void matriculaEnMayusculas() {
        QFETCH(QString, escrita);
        QFETCH(QString, guardada);
        alAbrirse<Formulario>([&](Formulario* f) {
            // The branch goes first because the plate isn't among the fields shown while there is
            // none.
            f->fijar(QStringLiteral("ramo"), json::value("Moto"));
            escribir(f, QStringLiteral("matricula"), escrita);
            f->aceptar();
        });
        editarPoliza(m_ventana.get(), QStringLiteral("cli-2"));
        const QList<RegistroPtr> polizas = Almacen::yo().polizasDe(QStringLiteral("cli-2"));
        // Qt Test runs init() and cleanup() around each row of data, so the store starts anew and
        // one policy is the right count for every row.
        QCOMPARE(polizas.size(), 1);
        QCOMPARE(polizas[0]->s("matricula"), guardada);
    }

    void borrarNoPreguntaDosVeces() {
        const RegistroPtr p =
            nuevaPoliza(QStringLiteral("cli-1"), {{"ramo", "Hogar"}, {"vencimiento", "2025-06-01"}});
        int preguntas = 0;
        alAbrirse<Formulario>([&](Formulario* f) {
            // Registered from inside the form's function, with the form already open, so that the
            // dialog it catches is the question. It has to be in place before pedirBorrar(), which
            // asks it.
            alAbrirse<QDialog>([&](QDialog* d) {
                ++preguntas;
                d->findChild<QPushButton*>(QStringLiteral("si"))->click();
            });
            f->pedirBorrar();
        });
        editarPoliza(m_ventana.get(), QStringLiteral("cli-1"), p);
        QCOMPARE(preguntas, 1);
        // Deleting only marks the record: porId() still finds it, while the client's list of
        // policies leaves it out.
        QVERIFY(Almacen::yo().porId(p->id)->borrado);
        QVERIFY(Almacen::yo().polizasDe(QStringLiteral("cli-1")).isEmpty());
    }

    void cancelarNoGuardaNada() {
        const RegistroPtr p =
            nuevaPoliza(QStringLiteral("cli-1"), {{"ramo", "Hogar"}, {"vencimiento", "2025-06-01"}});
        // Taken after the policy is created, so that saving it doesn't count. An equal number at
        // the end shows that neither of the two cancelled forms wrote to the store.
        const quint64 generacion = Almacen::yo().generacion();
        alAbrirse<Formulario>([](Formulario* f) {
            f->fijar(QStringLiteral("numero"), json::value("X-1"));
            f->reject();
        });
        editarPoliza(m_ventana.get(), QStringLiteral("cli-1"), p);
        // The same for a new policy: its proposed values must not be saved by merely opening the
        // form.
        alAbrirse<Formulario>([](Formulario* f) { f->reject(); });
        editarPoliza(m_ventana.get(), QStringLiteral("cli-1"));
        QCOMPARE(Almacen::yo().generacion(), generacion);
        QCOMPARE(Almacen::yo().lista(QStringLiteral("poliza")).size(), 1);
    }

    void enlace_data() {
        QTest::addColumn<QString>("compania");
        QTest::addColumn<QString>("enlace");
        QTest::addColumn<QString>("abierto"); // empty: nothing opened, the message instead
        QTest::newRow("enlace propio") << "Mapfre"
                                       << "https://www.mapfre.es/poliza/77"
                                       << "https://www.mapfre.es/poliza/77";
        QTest::newRow("dominio sin esquema") << "Mapfre"
                                             << " mapfre.es/poliza "
                                             << "https://mapfre.es/poliza";
        QTest::newRow("www sin esquema") << "Mapfre"
                                         << "www.mapfre.es/poliza/77"
                                         << "https://www.mapfre.es/poliza/77";
        // Without a link of its own the policy falls back on its company's web.
        QTest::newRow("web de la compañía") << "Mapfre"
                                            << ""
                                            << "https://www.mapfre.es";
        QTest::newRow("compañía Otra, sin web") << "Otra"
                                                << ""
                                                << "";
        QTest::newRow("compañía desconocida") << "Nadie"
                                              << ""
                                              << "";
        QTest::newRow("enlace en blanco") << "Otra"
                                          << "   "
                                          << "";
        // From here on the company does have a web, and yet nothing must open: a link that is
        // refused doesn't fall back on it. Only a missing one does, as in the "web de la compañía"
        // row.
        QTest::newRow("fichero") << "Mapfre"
                                 << "file:///C:/Windows/System32/calc.exe"
                                 << "";
        // The drive letter and its colon look like a scheme with one letter, so a path like this
        // must not pass for an address.
        QTest::newRow("ruta de Windows") << "Mapfre"
                                         << "C:\\Windows\\System32\\calc.exe"
                                         << "";
        QTest::newRow("ruta de red") << "Mapfre"
                                     << "\\\\servidor\\comun\\x.bat"
                                     << "";
        QTest::newRow("otro esquema") << "Mapfre"
                                      << "javascript:alert(1)"
                                      << "";
        QTest::newRow("ftp") << "Mapfre"
                             << "ftp://ftp.ejemplo.es/x"
                             << "";
        // The scheme is right but there is no host after it, so checking the scheme isn't enough.
        QTest::newRow("http sin servidor") << "Mapfre"
                                           << "http://"
                                           << "";
    }
    void enlace() {
        QFETCH(QString, compania);
        QFETCH(QString, enlace);
        QFETCH(QString, abierto);
        json::object d{{"ramo", "Hogar"}, {"compania", aJ(compania)}};
        // With an empty text the key is left out altogether, so those rows try a policy that has
        // no link field, not one with a blank link.
        if (!enlace.isEmpty()) d["enlace"] = aJ(enlace);
        const RegistroPtr p = nuevaPoliza(QStringLiteral("cli-1"), d);
        abrirEnlacePoliza(m_ventana.get(), p);
        if (abierto.isEmpty()) {
            QVERIFY(m_abiertos.isEmpty());
            QCOMPARE(avisoMostrado(m_ventana.get()),
                     QStringLiteral("Este seguro no tiene enlace. Ponlo en el seguro o en Configuración > "
                                    "Compañías."));
        } else {
            // Comparing the whole list also makes sure that it was opened just once.
            QCOMPARE(m_abiertos, QStringList{abierto});
            QCOMPARE(avisoMostrado(m_ventana.get()), QString());
        }
    }

    void webDeCompaniaNoWebSeRechaza() {
        // A company's "web" arrives from other computers too.
        json::object cfg;
        // Two companies share the name, the first with a file address and the second with a good
        // one. The refusal of the first must not lead on to the second.
        cfg["companias"] = json::array{json::object{{"nombre", "Rara"}, {"web", "file:///etc/passwd"}},
                                       json::object{{"nombre", "Rara"}, {"web", "https://rara.es"}}};
        Almacen::yo().guardarConfig(cfg);
        const RegistroPtr p = nuevaPoliza(QStringLiteral("cli-1"), {{"ramo", "Hogar"}, {"compania", "Rara"}});
        abrirEnlacePoliza(m_ventana.get(), p);
        // Only the first company of that name counts.
        QVERIFY(m_abiertos.isEmpty());
        QVERIFY(!avisoMostrado(m_ventana.get()).isEmpty());
    }

    void sinVentanaNoHayMensaje() {
        const RegistroPtr p = nuevaPoliza(QStringLiteral("cli-1"), {{"ramo", "Hogar"}, {"compania", "Otra"}});
        // A hidden child inside the visible window. Its window() is m_ventana, so a message shown
        // by mistake would be found there. It is destroyed when the test ends, before cleanup()
        // resets the parent, and so is never deleted twice.
        auto oculto = std::make_unique<QWidget>(m_ventana.get());
        oculto->hide();
        abrirEnlacePoliza(oculto.get(), p);
        QVERIFY(m_abiertos.isEmpty());
        QCOMPARE(avisoMostrado(m_ventana.get()), QString());
    }
};

QTEST_MAIN(TestEditarPoliza)
#include "test_editar_poliza.moc"
