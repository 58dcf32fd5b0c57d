/*
 * Drives the appointment form, opened from a day page or directly with editarCita, and checks both
 * what it shows on opening and what the store holds afterwards. Each test first arms a handler for
 * the next form and then causes it to open. The handler notes what it sees, fills in or closes the
 * form, and the opening call returns after that, so the checks come last. Window and environment
 * are new for each test and each data row.
 */
#include "agenda_prueba.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "seccion_agenda/pantallas/editar_cita.h"
#include "seccion_agenda/pantallas/pagina_dia.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// Today is Friday 7 March 2025.
namespace {

// Gives an empty text both for a missing key and for a value that is not a string, so a comparison
// with QString() does not tell the two apart.
QString texto(const json::object& o, const char* clave) {
    const json::value* v = o.if_contains(clave);
    return v && v->is_string() ? aQ(v->get_string()) : QString();
}

// `clave` must name a text row, as the first cast is not checked at run time. What is typed stays
// in the form until aceptar() is called.
void escribir(Formulario* f, const QString& clave, const QString& valor) {
    auto* fila = static_cast<FilaTexto*>(f->fila(clave));
    auto* linea = qobject_cast<QLineEdit*>(fila->control());
    QVERIFY(linea);
    linea->setText(valor);
}

// A copy of what the form showed on opening. It stays readable once the form is gone, and does not
// include what the handler changes later.
struct Visto {
    QString titulo;
    json::object valores;
    QStringList campos;
    bool borrar = false;
};

// Notes what the next form shows, then runs `fin` on it.
void alAbrirseFormulario(Visto* v, std::function<void(Formulario*)> fin) {
    // The notes are taken before `fin` runs, because `fin` edits or closes the form. `fin` is
    // copied, while `v` is only pointed to and must live until the form has opened.
    alAbrirse<Formulario>([v, fin](Formulario* f) {
        v->titulo = f->titulo();
        v->valores = f->valores();
        for (const Campo& c : f->campos())
            v->campos << c.etiqueta;
        v->borrar = f->findChild<QPushButton*>(QStringLiteral("borrar")) != nullptr;
        fin(f);
    });
}

// Chooses `texto` in the form's drop-down `clave`, as the user would.
void elegir(Formulario* f, const QString& clave, const QString& texto) {
    auto* fila = qobject_cast<FilaOpciones*>(f->fila(clave));
    QVERIFY(fila);
    QComboBox* lista = fila->lista();
    const int i = lista->findText(texto);
    QVERIFY2(i >= 0, qPrintable(texto));
    lista->setCurrentIndex(i);
    // setCurrentIndex does not emit `activated`, which Qt keeps for choices made by the user, so
    // it is emitted here. It also counts when the entry was already the current one, a case in
    // which setCurrentIndex emits nothing.
    emit lista->activated(i);
}

// A row that is missing or is not a drop-down gives "(sin fila)", which matches no expected text,
// so the test fails with a readable message.
QString mostrado(Formulario* f, const QString& clave) {
    auto* fila = qobject_cast<FilaOpciones*>(f->fila(clave));
    return fila ? fila->lista()->currentText() : QStringLiteral("(sin fila)");
}

int filaDeHora(const CuerpoDia* l, const QString& marca) {
    for (int i = 0; i < l->filas().size(); ++i)
        if (l->filas()[i].textoMarca == marca) return i;
    return -1;
}

} // namespace

class TestEditarCita : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    std::unique_ptr<QWidget> m_ventana;

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        m_ventana = ventanaDePrueba();
    }
    void cleanup() {
        // The window goes first, so that its widgets are destroyed while the environment they were
        // built over still exists.
        m_ventana.reset();
        m_entorno.reset();
    }

    void nuevaDesdeUnaHora() {
        PaginaDia p(QDate(2025, 3, 10), {}, true, m_ventana.get());
        p.resize(600, 600);
        p.show();
        CuerpoDia* l = p.lista();
        const int i = filaDeHora(l, "11:00");
        Visto v;
        alAbrirseFormulario(&v, [](Formulario* f) {
            // The spaces around the subject are deliberate: the record must hold "Visita a Ana"
            // without them.
            escribir(f, "titulo", "  Visita a Ana ");
            f->aceptar();
        });
        // The 11:00 row has no appointment, so a click inside it proposes a new one at that hour
        // instead of opening an existing one.
        clicEn(l, l->rectFila(i).topLeft() + QPoint(200, 15));
        QCOMPARE(v.titulo, QStringLiteral("Nueva cita"));
        QCOMPARE(v.campos, (QStringList{"Asunto", "Fecha", "Hora de inicio", "Hora de fin", "Avisar", "Lugar",
                                        "Repetir", "Notas"}));
        QVERIFY(!v.borrar);
        QCOMPARE(texto(v.valores, "fecha"), QStringLiteral("2025-03-10"));
        QCOMPARE(texto(v.valores, "hora"), QStringLiteral("11:00"));
        QCOMPARE(texto(v.valores, "repetir"), QStringLiteral("No se repite"));
        // With a time, a new appointment reminds a quarter of an hour before.
        QCOMPARE(texto(v.valores, "aviso"), QStringLiteral("15 minutos antes"));
        const QList<RegistroPtr> citas = Almacen::yo().lista("cita");
        QCOMPARE(citas.size(), 1);
        QCOMPARE(citas[0]->s("titulo"), QStringLiteral("Visita a Ana"));
        // The form works with the text "15 minutos antes", but the record must hold a number. The
        // type is checked apart from the value.
        QVERIFY(citas[0]->valor("aviso")->is_number());
        QCOMPARE(citas[0]->i("aviso"), 15);
        QCOMPARE(citas[0]->s("fecha"), QStringLiteral("2025-03-10"));
        QCOMPARE(citas[0]->s("hora"), QStringLiteral("11:00"));
        // Back on the page after the store's announcement.
        p.refrescar();
        QCOMPARE(l->filas()[i].citas.first().titulo, QStringLiteral("Visita a Ana"));
    }

    void nuevaDesdeElBotonDeLaPagina() {
        PaginaDia p(QDate(2025, 3, 12), {}, true, m_ventana.get());
        Visto v;
        alAbrirseFormulario(&v, [](Formulario* f) { f->reject(); });
        // The page's button passes on the day but no hour, unlike a click on a row, so the time
        // stays empty.
        QTest::mouseClick(p.botonNueva(), Qt::LeftButton);
        QCOMPARE(v.titulo, QStringLiteral("Nueva cita"));
        QCOMPARE(texto(v.valores, "fecha"), QStringLiteral("2025-03-12"));
        QCOMPARE(texto(v.valores, "hora"), QString());
    }

    void editar() {
        const RegistroPtr c =
            nuevaCita("Firma", "2025-03-10", "09:00", {{"clienteId", "c1"}, {"lugar", "Oficina"}});
        PaginaDia p(QDate(2025, 3, 10), {}, true, m_ventana.get());
        p.resize(600, 600);
        p.show();
        CuerpoDia* l = p.lista();
        Visto v;
        alAbrirseFormulario(&v, [](Formulario* f) {
            escribir(f, "titulo", "Firma de la póliza");
            f->aceptar();
        });
        // Box 0 is the appointment itself. A click on it edits, and the form then has its "borrar"
        // button.
        clicEn(l, l->rectCaja(filaDeHora(l, "09:00"), 0).center());
        QCOMPARE(v.titulo, QStringLiteral("Cita"));
        QVERIFY(v.borrar);
        QCOMPARE(texto(v.valores, "lugar"), QStringLiteral("Oficina"));
        const QList<RegistroPtr> citas = Almacen::yo().lista("cita");
        QCOMPARE(citas.size(), 1);
        // The same id and a single record: the change was saved over the appointment, not as a
        // second one.
        QCOMPARE(citas[0]->id, c->id);
        QCOMPARE(citas[0]->s("titulo"), QStringLiteral("Firma de la póliza"));
        // Keys the form does not show travel untouched.
        QCOMPARE(citas[0]->s("clienteId"), QStringLiteral("c1"));
        QCOMPARE(citas[0]->s("hora"), QStringLiteral("09:00"));
    }

    void borrar_data() {
        QTest::addColumn<bool>("si");
        QTest::newRow("sí") << true;
        QTest::newRow("no") << false;
    }
    void borrar() {
        QFETCH(bool, si);
        const RegistroPtr c = nuevaCita("Firma", "2025-03-10");
        Visto v;
        alAbrirseFormulario(&v, [si](Formulario* f) {
            // Armed before "borrar" is pressed, since that click does not return until the
            // confirmation has been answered.
            alAbrirse<QDialog>([si](QDialog* d) {
                d->findChild<QPushButton*>(si ? QStringLiteral("si") : QStringLiteral("no"))->click();
            });
            f->findChild<QPushButton*>(QStringLiteral("borrar"))->click();
            // After a "no" the form is still open and has to be closed here for editarCita to
            // return. After a "sí" it closes by itself.
            if (!si) f->reject();
        });
        editarCita(m_ventana.get(), {.r = c});
        QVERIFY(v.borrar);
        QCOMPARE(numeroCitas(), si ? 0 : 1);
        // A deleted record disappears from lista(), which numeroCitas() counts, but porId() still
        // finds it, marked as `borrado`.
        QCOMPARE(Almacen::yo().porId(c->id)->borrado, si);
    }

    void cancelarNoGuardaNada_data() {
        QTest::addColumn<bool>("nueva");
        QTest::newRow("nueva") << true;
        QTest::newRow("existente") << false;
    }
    void cancelarNoGuardaNada() {
        QFETCH(bool, nueva);
        // An empty pointer is what makes editarCita open the form for a new appointment.
        const RegistroPtr c = nueva ? RegistroPtr() : nuevaCita("Firma", "2025-03-10");
        // Read after the appointment is created, so that only a write made by the form could
        // change it.
        const quint64 generacion = Almacen::yo().generacion();
        Visto v;
        alAbrirseFormulario(&v, [](Formulario* f) {
            escribir(f, "titulo", "Cambiado");
            f->findChild<QPushButton*>("cancelar")->click();
        });
        editarCita(m_ventana.get(), {.r = c, .dia = QDate(2025, 4, 1)});
        QCOMPARE(v.titulo, nueva ? QStringLiteral("Nueva cita") : QStringLiteral("Cita"));
        QCOMPARE(Almacen::yo().generacion(), generacion);
        QCOMPARE(numeroCitas(), nueva ? 0 : 1);
        if (!nueva) QCOMPARE(Almacen::yo().porId(c->id)->s("titulo"), QStringLiteral("Firma"));
    }

    void sinAsuntoNoSeGuarda() {
        Visto v;
        QString error;
        alAbrirseFormulario(&v, [&error](Formulario* f) {
            // Without a subject, aceptar() saves nothing and leaves the form open with its
            // message. The message is read before reject(), which then closes the form.
            f->aceptar();
            error = f->error();
            f->reject();
        });
        editarCita(m_ventana.get());
        QCOMPARE(error, QStringLiteral("Falta: Asunto"));
        QCOMPARE(texto(v.valores, "fecha"), QStringLiteral("2025-03-07")); // today
        QCOMPARE(numeroCitas(), 0);
    }

    void extraDesdeUnaFichaDeCliente() {
        Visto v;
        alAbrirseFormulario(&v, [](Formulario* f) { f->aceptar(); });
        editarCita(m_ventana.get(),
                   {.hora = "10:00",
                    .extra = {{"clienteId", "cli-7"}, {"titulo", "López, Ana"}, {"hora", "12:30"}}});
        QCOMPARE(v.titulo, QStringLiteral("Nueva cita"));
        QCOMPARE(texto(v.valores, "titulo"), QStringLiteral("López, Ana"));
        // A key given in both takes the value of `extra`.
        QCOMPARE(texto(v.valores, "hora"), QStringLiteral("12:30"));
        const QList<RegistroPtr> citas = Almacen::yo().lista("cita");
        QCOMPARE(citas.size(), 1);
        // The form has no row for `clienteId`, yet the key reaches the saved record along with the
        // visible ones.
        QCOMPARE(citas[0]->s("clienteId"), QStringLiteral("cli-7"));
        QCOMPARE(citas[0]->s("titulo"), QStringLiteral("López, Ana"));
        // No day was given, so the form started from today.
        QCOMPARE(citas[0]->s("fecha"), QStringLiteral("2025-03-07"));
        QCOMPARE(citas[0]->s("repetir"), QStringLiteral("No se repite"));
    }

    // "Avisar" shows a choice and stores minutes; "No" stores nothing.
    void avisarCadaEleccion_data() {
        QTest::addColumn<QString>("eleccion");
        QTest::addColumn<int>("minutos"); // -1: no value
        QTest::newRow("No") << "No" << -1;
        // Zero is a real value, a reminder at the very hour, and is stored as a number. "No"
        // removes the key instead, so the two must not be confused.
        QTest::newRow("A la hora") << "A la hora" << 0;
        QTest::newRow("5") << "5 minutos antes" << 5;
        QTest::newRow("15") << "15 minutos antes" << 15;
        QTest::newRow("30") << "30 minutos antes" << 30;
        QTest::newRow("1 hora") << "1 hora antes" << 60;
        // 24 hours of 60 minutes.
        QTest::newRow("1 día") << "1 día antes" << 1440;
    }
    void avisarCadaEleccion() {
        QFETCH(QString, eleccion);
        QFETCH(int, minutos);
        // Starts with a reminder of 5 minutes, so that choosing "No" has to remove a stored value
        // and not just leave the key unset.
        const RegistroPtr c = nuevaCita("Firma", "2025-03-10", "09:00", {{"aviso", 5}});
        QString antes;
        alAbrirse<Formulario>([&](Formulario* f) {
            antes = mostrado(f, "aviso");
            elegir(f, "aviso", eleccion);
            f->aceptar();
        });
        editarCita(m_ventana.get(), {.r = c});
        QCOMPARE(antes, QStringLiteral("5 minutos antes"));
        const RegistroPtr r = Almacen::yo().porId(c->id);
        if (minutos < 0) {
            QVERIFY(!r->valor("aviso"));
        } else {
            QVERIFY(r->valor("aviso") && r->valor("aviso")->is_number());
            QCOMPARE(r->i("aviso"), minutos);
        }
    }

    // What another computer stored stays as it was when "Avisar" is not touched.
    void avisoDeOtroEquipoSeConserva_data() {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("mostrado");
        // 45 is not among the choices tried in avisarCadaEleccion, and still it gets a text of its
        // own instead of being shown as "No".
        QTest::newRow("45 minutos") << "45"
                                    << "45 minutos antes";
        // Whole hours are shown as hours: 120 / 60 = 2.
        QTest::newRow("2 horas") << "120"
                                 << "2 horas antes";
        // This row and the two after it hold values that are not a usable number of minutes. They
        // are shown as "No", but saving must not turn them into a missing key.
        QTest::newRow("texto") << "\"mucho\""
                               << "No";
        QTest::newRow("negativo") << "-30"
                                  << "No";
        QTest::newRow("mapa") << "{\"m\":5}"
                              << "No";
    }
    void avisoDeOtroEquipoSeConserva() {
        QFETCH(QString, guardado);
        QFETCH(QString, mostrado);
        // The column holds JSON text, so one column serves for numbers, strings and maps: "45" is
        // parsed as a number and "\"mucho\"" as a string.
        const json::value v = json::parse(guardado.toStdString());
        const RegistroPtr c = nuevaCita("Firma", "2025-03-10", "09:00", {{"aviso", v}});
        QString visto;
        alAbrirse<Formulario>([&](Formulario* f) {
            // The `::` is needed because the fetched variable `mostrado` hides the helper of the
            // same name.
            visto = ::mostrado(f, "aviso");
            escribir(f, "titulo", "Firma nueva");
            f->aceptar();
        });
        editarCita(m_ventana.get(), {.r = c});
        QCOMPARE(visto, mostrado);
        const RegistroPtr r = Almacen::yo().porId(c->id);
        QCOMPARE(r->s("titulo"), QStringLiteral("Firma nueva"));
        QVERIFY(r->valor("aviso"));
        // Compared as serialized JSON, which also catches a change of type: the number 45 and the
        // string "45" are written differently.
        QCOMPARE(json::serialize(*r->valor("aviso")), json::serialize(v));
    }

    void sinHoraNoAvisaHastaTenerla_data() {
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("elegido");
        QTest::addColumn<QString>("visto");
        QTest::addColumn<int>("minutos");
        // An empty `hora` means that no time is set, and an empty `elegido` that "Avisar" is not
        // touched.
        QTest::newRow("sin hora") << ""
                                  << ""
                                  << "No" << -1;
        QTest::newRow("con la hora puesta") << "11:00"
                                            << ""
                                            << "15 minutos antes" << 15;
        // "No" is what the row already shows, but choosing it counts as a decision: the time set
        // afterwards no longer brings the 15 minutes.
        QTest::newRow("«No» elegido antes de la hora") << "11:00"
                                                       << "No"
                                                       << "No" << -1;
        QTest::newRow("otro aviso elegido") << "11:00"
                                            << "1 hora antes"
                                            << "1 hora antes" << 60;
    }
    void sinHoraNoAvisaHastaTenerla() {
        QFETCH(QString, hora);
        QFETCH(QString, elegido);
        QFETCH(QString, visto);
        QFETCH(int, minutos);
        QString antes, despues;
        alAbrirse<Formulario>([&](Formulario* f) {
            antes = mostrado(f, "aviso");
            escribir(f, "titulo", "Visita");
            // The choice comes before the time on purpose, so that setting the time has the chance
            // to overwrite it.
            if (!elegido.isEmpty()) elegir(f, "aviso", elegido);
            if (!hora.isEmpty()) f->fijar("hora", aJ(hora));
            // Shown as soon as the time is set, not only once saved.
            despues = mostrado(f, "aviso");
            f->aceptar();
        });
        editarCita(m_ventana.get(), {.dia = QDate(2025, 3, 12)});
        QCOMPARE(antes, QStringLiteral("No"));
        QCOMPARE(despues, visto);
        const QList<RegistroPtr> citas = Almacen::yo().lista("cita");
        QCOMPARE(citas.size(), 1);
        // A missing key becomes -1, which keeps it apart from a stored 0.
        QCOMPARE(citas[0]->valor("aviso") ? int(citas[0]->i("aviso")) : -1, minutos);
    }

    void valoresDeUnaCitaExistenteIgnoranLoPropuesto() {
        const RegistroPtr c = nuevaCita("Firma", "2025-03-10", "09:00");
        Visto v;
        alAbrirseFormulario(&v, [](Formulario* f) { f->reject(); });
        // Day, hour and subject all contradict the stored appointment, so any proposed value that
        // got through would show in the form.
        editarCita(m_ventana.get(),
                   {.r = c, .dia = QDate(2030, 1, 1), .hora = "18:00", .extra = {{"titulo", "X"}}});
        QCOMPARE(texto(v.valores, "fecha"), QStringLiteral("2025-03-10"));
        QCOMPARE(texto(v.valores, "hora"), QStringLiteral("09:00"));
        QCOMPARE(texto(v.valores, "titulo"), QStringLiteral("Firma"));
    }
};

QTEST_MAIN(TestEditarCita)
#include "test_editar_cita.moc"
