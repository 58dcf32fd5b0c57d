#include "agenda_prueba.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "seccion_agenda/pantallas/editar_cita.h"
#include "seccion_agenda/pantallas/pagina_dia.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// Today is Friday 7 March 2025.
namespace {

QString texto(const json::object& o, const char* clave) {
    const json::value* v = o.if_contains(clave);
    return v && v->is_string() ? aQ(v->get_string()) : QString();
}

void escribir(Formulario* f, const QString& clave, const QString& valor) {
    auto* fila = static_cast<FilaTexto*>(f->fila(clave));
    auto* linea = qobject_cast<QLineEdit*>(fila->control());
    QVERIFY(linea);
    linea->setText(valor);
}

struct Visto {
    QString titulo;
    json::object valores;
    QStringList campos;
    bool borrar = false;
};

// Notes what the next form shows, then runs `fin` on it.
void alAbrirseFormulario(Visto* v, std::function<void(Formulario*)> fin) {
    alAbrirse<Formulario>([v, fin](Formulario* f) {
        v->titulo = f->titulo();
        v->valores = f->valores();
        for (const Campo& c : f->campos())
            v->campos << c.etiqueta;
        v->borrar = f->findChild<QPushButton*>(QStringLiteral("borrar")) != nullptr;
        fin(f);
    });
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
            escribir(f, "titulo", "  Visita a Ana ");
            f->aceptar();
        });
        clicEn(l, l->rectFila(i).topLeft() + QPoint(200, 15));
        QCOMPARE(v.titulo, QStringLiteral("Nueva cita"));
        QCOMPARE(v.campos, (QStringList{"Asunto", "Fecha", "Hora de inicio", "Hora de fin", "Lugar",
                                        "Repetir", "Notas"}));
        QVERIFY(!v.borrar);
        QCOMPARE(texto(v.valores, "fecha"), QStringLiteral("2025-03-10"));
        QCOMPARE(texto(v.valores, "hora"), QStringLiteral("11:00"));
        QCOMPARE(texto(v.valores, "repetir"), QStringLiteral("No se repite"));
        const QList<RegistroPtr> citas = Almacen::yo().lista("cita");
        QCOMPARE(citas.size(), 1);
        QCOMPARE(citas[0]->s("titulo"), QStringLiteral("Visita a Ana"));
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
        clicEn(l, l->rectCaja(filaDeHora(l, "09:00"), 0).center());
        QCOMPARE(v.titulo, QStringLiteral("Cita"));
        QVERIFY(v.borrar);
        QCOMPARE(texto(v.valores, "lugar"), QStringLiteral("Oficina"));
        const QList<RegistroPtr> citas = Almacen::yo().lista("cita");
        QCOMPARE(citas.size(), 1);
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
            alAbrirse<QDialog>([si](QDialog* d) {
                d->findChild<QPushButton*>(si ? QStringLiteral("si") : QStringLiteral("no"))->click();
            });
            f->findChild<QPushButton*>(QStringLiteral("borrar"))->click();
            if (!si) f->reject();
        });
        editarCita(m_ventana.get(), {.r = c});
        QVERIFY(v.borrar);
        QCOMPARE(numeroCitas(), si ? 0 : 1);
        QCOMPARE(Almacen::yo().porId(c->id)->borrado, si);
    }

    void cancelarNoGuardaNada_data() {
        QTest::addColumn<bool>("nueva");
        QTest::newRow("nueva") << true;
        QTest::newRow("existente") << false;
    }
    void cancelarNoGuardaNada() {
        QFETCH(bool, nueva);
        const RegistroPtr c = nueva ? RegistroPtr() : nuevaCita("Firma", "2025-03-10");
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
        QCOMPARE(citas[0]->s("clienteId"), QStringLiteral("cli-7"));
        QCOMPARE(citas[0]->s("titulo"), QStringLiteral("López, Ana"));
        QCOMPARE(citas[0]->s("fecha"), QStringLiteral("2025-03-07"));
        QCOMPARE(citas[0]->s("repetir"), QStringLiteral("No se repite"));
    }

    void valoresDeUnaCitaExistenteIgnoranLoPropuesto() {
        const RegistroPtr c = nuevaCita("Firma", "2025-03-10", "09:00");
        Visto v;
        alAbrirseFormulario(&v, [](Formulario* f) { f->reject(); });
        editarCita(m_ventana.get(),
                   {.r = c, .dia = QDate(2030, 1, 1), .hora = "18:00", .extra = {{"titulo", "X"}}});
        QCOMPARE(texto(v.valores, "fecha"), QStringLiteral("2025-03-10"));
        QCOMPARE(texto(v.valores, "hora"), QStringLiteral("09:00"));
        QCOMPARE(texto(v.valores, "titulo"), QStringLiteral("Firma"));
    }
};

QTEST_MAIN(TestEditarCita)
#include "test_editar_cita.moc"
