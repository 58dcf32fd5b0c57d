// The anniversaries tab on real widgets: the year on two pages and from this month on one page,
// the ages, today's mark and the editor.
#include "comun/estilo.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "secciones/pantallas/seccion_aniversarios.h"
#include "secciones_prueba.h"

#include <QApplication>

namespace {

// Saves straight to the store without the form, so a test can also plant values such as month 13.
// A year of 0 stands for no year.
RegistroPtr aniversario(const QString& nombre, int dia, int mes, int anio = 0,
                        const QString& tipo = QStringLiteral("Cumpleaños")) {
    return Almacen::yo().guardar(
        "aniversario",
        {{"nombre", aJ(nombre)}, {"tipo", aJ(tipo)}, {"dia", dia}, {"mes", mes}, {"anio", anio}});
}

// The index of the line whose content begins with `texto`; -1 when none.
int linea(const ListaSeccion* l, const QString& texto) {
    for (int i = 0; i < l->numeroFilas(); ++i)
        if (contenido(l, i).startsWith(texto)) return i;
    return -1;
}

} // namespace

class TestSeccionAniversarios : public QObject {
    Q_OBJECT
    BancoSeccion<SeccionAniversarios> m_banco;

    SeccionAniversarios* pantalla(bool ancho) { return m_banco.pantalla(ancho); }
    // Call it before building the section, so that the section is built with this date. Noon keeps
    // the time well away from either end of the day.
    void hoyEs(const QDate& d) { m_banco.entorno().reloj().fijar(QDateTime(d, QTime(12, 0))); }

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() { m_banco.abrir(); }
    void cleanup() { m_banco.cerrar(); }

    void edadesAlrededorDeHoy_data() {
        QTest::addColumn<int>("dia");
        QTest::addColumn<int>("anio");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("rojo");
        // Today is 10 March 2025, so 2025 - 1980 = 45, and today's entry alone has the mark and
        // the red.
        QTest::newRow("hoy") << 10 << 1980 << "Eva  Cumpleaños  · cumple 45  ¡HOY!" << true;
        // This year's date has passed, so the age is that of the next one: 2026 - 1980 = 46.
        QTest::newRow("ayer") << 9 << 1980 << "Eva  Cumpleaños  · cumple 46" << false;
        QTest::newRow("mañana") << 11 << 1980 << "Eva  Cumpleaños  · cumple 45" << false;
        QTest::newRow("sin año") << 11 << 0 << "Eva  Cumpleaños" << false;
        // The age would be 2025 - 2025 = 0, and then none is shown, just as without a year.
        QTest::newRow("de este año, aún por llegar") << 11 << 2025 << "Eva  Cumpleaños" << false;
    }
    void edadesAlrededorDeHoy() {
        QFETCH(int, dia);
        QFETCH(int, anio);
        QFETCH(QString, texto);
        QFETCH(bool, rojo);
        hoyEs(QDate(2025, 3, 10));
        aniversario(QStringLiteral("Eva"), dia, 3, anio);
        SeccionAniversarios* s = pantalla(false);
        // One page in March: the heading "MARZO" and the entry.
        QCOMPARE(contenido(s->lista(0), 0), QStringLiteral("MARZO"));
        QCOMPARE(contenido(s->lista(0), 1), texto);
        const LineaSeccion& f = s->lista(0)->fila(1);
        QCOMPARE(f.textoMargen, QString::number(dia));
        QCOMPARE(f.colorMargen, rojo ? QColor(estilo::rojoHoy) : QColor(estilo::morado));
        // The first piece of the first line is the name, which turns red together with the day in
        // the margin.
        QCOMPARE(f.lineas[0][0].color, rojo ? QColor(estilo::rojoHoy) : QColor(estilo::tinta));
    }

    void unaPaginaEmpiezaEnEsteMes() {
        hoyEs(QDate(2025, 5, 20));
        aniversario(QStringLiteral("abril"), 30, 4);
        // The 2nd is already past on 20 May, but the current month is listed whole, so it still
        // comes first.
        aniversario(QStringLiteral("mayo pasado"), 2, 5);
        aniversario(QStringLiteral("mayo"), 25, 5);
        aniversario(QStringLiteral("enero"), 1, 1);
        // No month has this number, so the entry must appear nowhere in the list.
        aniversario(QStringLiteral("mes 13"), 1, 13);
        SeccionAniversarios* s = pantalla(false);
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Aniversarios"));
        QStringList vistos;
        // Two spaces separate the name from the rest, so "mayo  Cumpleaños" gives "mayo", while a
        // heading has none and stays whole.
        for (int i = 0; i < s->lista(0)->numeroFilas(); ++i)
            vistos << contenido(s->lista(0), i).section(QStringLiteral("  "), 0, 0);
        // The year runs from May round to April, and months without entries get no heading.
        QCOMPARE(vistos, (QStringList{"MAYO", "mayo pasado", "mayo", "ENERO", "enero", "ABRIL", "abril"}));
        // No plus buttons and no red on one page.
        QCOMPARE(s->lista(0)->fila(0).botonExtremo, char32_t(0));
        QCOMPARE(s->lista(0)->fila(0).lineas[0][0].color, QColor(estilo::morado));
    }

    void unaPaginaVacia() {
        // Nothing has been saved, so the only line is the hint on how to add an entry.
        SeccionAniversarios* s = pantalla(false);
        QCOMPARE(s->lista(0)->numeroFilas(), 1);
        QCOMPARE(contenido(s->lista(0), 0),
                 QStringLiteral("No hay aniversarios. Pulsa + para añadir cumpleaños, santos…"));
    }

    void dosPaginasConTodosLosMeses() {
        hoyEs(QDate(2025, 3, 10));
        // Both fall on 4 August and Luis is saved first: the checks below expect that order, not
        // the alphabetical one.
        aniversario(QStringLiteral("Luis"), 4, 8);
        aniversario(QStringLiteral("Ana"), 4, 8);
        SeccionAniversarios* s = pantalla(true);
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Aniversarios · enero a junio"));
        QCOMPARE(s->pagina(1)->titulo(), QStringLiteral("Julio a diciembre"));
        QVERIFY(botonDe(s->pagina(0), QStringLiteral("Nuevo aniversario")));
        QVERIFY(s->pagina(1)->acciones().isEmpty());
        // On two pages empty months keep their heading: six lines here, and 6 + 2 entries = 8 on
        // the second page.
        QCOMPARE(s->lista(0)->numeroFilas(), 6);
        QCOMPARE(s->lista(1)->numeroFilas(), 8);
        QCOMPARE(contenido(s->lista(1), 1), QStringLiteral("AGOSTO"));
        QCOMPARE(contenido(s->lista(1), 2).left(4), QStringLiteral("Luis"));
        QCOMPARE(contenido(s->lista(1), 3).left(3), QStringLiteral("Ana"));
        for (int i = 0; i < 6; ++i) {
            const LineaSeccion& f = s->lista(0)->fila(i);
            // Index 2 is March, the current month, whose heading is the only red one.
            QCOMPARE(f.lineas[0][0].color, i == 2 ? QColor(estilo::rojoHoy) : QColor(estilo::morado));
            const QStringList meses{"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio"};
            QCOMPARE(f.ayudaBoton, QStringLiteral("Añadir en ") + meses[i]);
        }
    }

    void anadirEnUnMes() {
        SeccionAniversarios* s = pantalla(true);
        const int octubre = linea(s->lista(1), QStringLiteral("OCTUBRE"));
        QVERIFY(octubre >= 0);
        FormularioVisto visto;
        auto abierto = responderFormulario(&visto, [](Formulario* f) {
            escribir(f, QStringLiteral("nombre"), QStringLiteral("Marta"));
            f->aceptar();
        });
        // Scrolls before asking for the button's rectangle, because the click needs its position
        // in the viewport as it is after scrolling.
        s->lista(1)->mostrarFila(octubre);
        QTest::mouseClick(s->lista(1)->viewport(), Qt::LeftButton, {},
                          s->lista(1)->rectBoton(octubre).center());
        QVERIFY(*abierto);
        QCOMPARE(visto.titulo, QStringLiteral("Nuevo aniversario"));
        QVERIFY(!visto.borrar);
        // The form shows the month by name, taken from the heading whose button was pressed, while
        // the record must store it as the number 10.
        QCOMPARE(textoDeMapa(visto.valores, "mes"), QStringLiteral("Octubre"));
        QCOMPARE(textoDeMapa(visto.valores, "dia"), QStringLiteral("1"));
        QCOMPARE(textoDeMapa(visto.valores, "tipo"), QStringLiteral("Cumpleaños"));
        const RegistroPtr r = Almacen::yo().lista("aniversario").first();
        // The type is checked on the stored value itself, because the form's values are compared
        // only as text.
        QVERIFY(r->valor("dia")->is_number());
        QVERIFY(r->valor("mes")->is_number());
        QCOMPARE(r->i("dia"), 1);
        QCOMPARE(r->i("mes"), 10);
        // The year was left alone in the form, and it reads as 0, meaning none.
        QCOMPARE(r->i("anio"), 0);
    }

    void nuevoDesdeLaCabeceraEnElMesActual() {
        SeccionAniversarios* s = pantalla(false);
        FormularioVisto visto;
        auto abierto = responderFormulario(&visto, [](Formulario* f) { f->reject(); });
        botonDe(s->pagina(0), QStringLiteral("Nuevo aniversario"))->click();
        QVERIFY(*abierto);
        // The clock is not set in this test, so March comes from the date the environment starts
        // with.
        QCOMPARE(textoDeMapa(visto.valores, "mes"), QStringLiteral("Marzo"));
        // Leaving the form with `reject` must not save anything.
        QVERIFY(Almacen::yo().lista("aniversario").isEmpty());
    }

    void mesFueraDeRangoAlEditar_data() {
        QTest::addColumn<int>("mes");
        QTest::addColumn<QString>("nombre");
        // A month outside 1 to 12 is shown as the nearest valid one: 0 becomes Enero and 13
        // becomes Diciembre.
        QTest::newRow("0") << 0 << "Enero";
        QTest::newRow("13") << 13 << "Diciembre";
    }
    void mesFueraDeRangoAlEditar() {
        QFETCH(int, mes);
        QFETCH(QString, nombre);
        const RegistroPtr a = aniversario(QStringLiteral("Raro"), 5, mes, 1970);
        FormularioVisto visto;
        auto abierto = responderFormulario(&visto, [](Formulario* f) { f->aceptar(); });
        // Opens the editor directly instead of clicking a line, as a month outside the range may
        // have no line to click.
        editarAniversario(m_banco.ventana(), a);
        QVERIFY(*abierto);
        QCOMPARE(visto.titulo, QStringLiteral("Aniversario"));
        QVERIFY(visto.borrar);
        QCOMPARE(textoDeMapa(visto.valores, "mes"), nombre);
        QCOMPARE(textoDeMapa(visto.valores, "anio"), QStringLiteral("1970"));
        // Saved as it was shown.
        QCOMPARE(Almacen::yo().porId(a->id)->i("mes"), mes == 0 ? 1 : 12);
    }

    void editarDesdeLaFila() {
        hoyEs(QDate(2025, 3, 10));
        const RegistroPtr a = aniversario(QStringLiteral("Eva"), 10, 3, 1980);
        SeccionAniversarios* s = pantalla(false);
        auto abierto = responderFormulario(nullptr, [](Formulario* f) {
            // The day is set by its key, but the year is a text field, which the form reads when
            // it accepts, so it has to be typed into the widget.
            f->fijar(QStringLiteral("dia"), "12");
            escribir(f, QStringLiteral("anio"), QStringLiteral(""));
            f->aceptar();
        });
        clicFila(s->lista(0), 1);
        QVERIFY(*abierto);
        const RegistroPtr r = Almacen::yo().porId(a->id);
        QCOMPARE(r->i("dia"), 12);
        QCOMPARE(r->i("anio"), 0);
        s->refrescar();
        // With the year emptied the age disappears from the line, which said "cumple 45" before
        // the edit.
        QCOMPARE(contenido(s->lista(0), 1), QStringLiteral("Eva  Cumpleaños"));
    }
};

QTEST_MAIN(TestSeccionAniversarios)
#include "test_seccion_aniversarios.moc"
