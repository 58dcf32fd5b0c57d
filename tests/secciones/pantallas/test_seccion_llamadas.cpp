// The calls tab on real widgets: both layouts and their limits, ticking, marks and the editor.
#include "comun/estilo.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/recursos.h"
#include "entorno_prueba.h"
#include "secciones/pantallas/seccion_llamadas.h"
#include "secciones_prueba.h"

#include <QApplication>

// Today is Friday 7 March 2025, 09:15:30 in Madrid.
namespace {

// Saves a call without the form, so a test can store combinations that the form would change, such
// as a received call still to be made. By default it is an outgoing call still pending, with no
// time, no subject and no contact.
RegistroPtr llamada(const QString& nombre, const QString& fecha, const QString& hora = {}, bool hecha = false,
                    const QString& sentido = QStringLiteral("Hay que llamar"), const QString& asunto = {}) {
    json::object d{{"nombre", aJ(nombre)},   {"fecha", aJ(fecha)}, {"hora", aJ(hora)},
                   {"sentido", aJ(sentido)}, {"hecha", hecha},     {"asunto", aJ(asunto)},
                   {"contactoId", ""}};
    return Almacen::yo().guardar("llamada", d);
}

} // namespace

// Each test stores calls, opens the screen on a newly opened bench and reads the lists back. Two
// pages give list 0 to pending calls and list 1 to the history, while a single page puts both in
// list 0 with a heading between them. Tests that change a call through the screen refresh it
// before reading rows again.
class TestSeccionLlamadas : public QObject {
    Q_OBJECT
    BancoSeccion<SeccionLlamadas> m_banco;

    SeccionLlamadas* pantalla(bool ancho) { return m_banco.pantalla(ancho); }

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() { m_banco.abrir(); }
    void cleanup() { m_banco.cerrar(); }

    void sinLlamadas_data() {
        QTest::addColumn<bool>("ancho");
        QTest::newRow("dos páginas") << true;
        QTest::newRow("una página") << false;
    }
    // In both layouts the pending list is reduced to its one message row. On a single page this
    // also shows that an empty history adds no heading.
    void sinLlamadas() {
        QFETCH(bool, ancho);
        SeccionLlamadas* s = pantalla(ancho);
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Llamadas por hacer (0)"));
        QCOMPARE(textos(s->lista(0)).size(), 1);
        QCOMPARE(contenido(s->lista(0), 0), QStringLiteral("No hay llamadas pendientes."));
        QVERIFY(botonDe(s->pagina(0), QStringLiteral("Nueva llamada")));
        // Only the two-page layout gives the history a page of its own to check.
        if (ancho) {
            QCOMPARE(s->pagina(1)->titulo(), QStringLiteral("Historial de llamadas"));
            QCOMPARE(contenido(s->lista(1), 0), QStringLiteral("Todavía no hay llamadas anotadas."));
        }
    }

    // The caps are 100 finished calls on one page and 300 on two. 150 goes over the first and fits
    // in the second, and 320 goes over both.
    void limitesDelHistorial_data() {
        QTest::addColumn<bool>("ancho");
        QTest::addColumn<int>("terminadas");
        QTest::addColumn<int>("listadas");
        QTest::newRow("una página, 150") << false << 150 << 100;
        QTest::newRow("dos páginas, 150") << true << 150 << 150;
        QTest::newRow("dos páginas, 320") << true << 320 << 300;
    }
    void limitesDelHistorial() {
        QFETCH(bool, ancho);
        QFETCH(int, terminadas);
        QFETCH(int, listadas);
        // One pending call fills row 0, so on a single page the heading is row 1 and the history
        // starts at row 2.
        llamada(QStringLiteral("por hacer"), QStringLiteral("2025-03-08"));
        // Each call is one day older than the one before, starting at 1 March, so h0 is the
        // newest.
        for (int k = 0; k < terminadas; ++k)
            llamada(QStringLiteral("h%1").arg(k), fIso(QDate(2025, 3, 1).addDays(-k)),
                    QStringLiteral("10:00"), true);
        SeccionLlamadas* s = pantalla(ancho);
        ListaSeccion* h = ancho ? s->lista(1) : s->lista(0);
        const int primera = ancho ? 0 : 2;
        if (!ancho) QCOMPARE(contenido(h, 1), QStringLiteral("HISTORIAL"));
        // The pending call and the heading do not count towards the cap: a single page holds 2 +
        // 100 rows.
        QCOMPARE(h->numeroFilas(), primera + listadas);
        QCOMPARE(contenido(h, primera), QStringLiteral("h0"));
        // The cap cuts off the oldest calls. With 320 stored and 300 listed, the last row is h299.
        QCOMPARE(contenido(h, h->numeroFilas() - 1), QStringLiteral("h%1").arg(listadas - 1));
        // A call line holds the date over the time.
        QCOMPARE(h->fila(primera).extremo.size(), 2);
        QCOMPARE(h->fila(primera).extremo[0].texto, QStringLiteral("01/03/2025"));
        QCOMPARE(h->fila(primera).extremo[1].texto, QStringLiteral("10:00"));
    }

    // A call without a time sorts as if it were the earliest of its day. Pending calls run
    // forwards, so it comes first, and the history runs backwards, so it comes last.
    void sinHoraAntesEnPorHacerYDespuesEnHistorial() {
        // All four calls share one date, which leaves the time to decide the order.
        llamada(QStringLiteral("nueve"), QStringLiteral("2025-03-01"), QStringLiteral("09:00"));
        llamada(QStringLiteral("sin hora"), QStringLiteral("2025-03-01"));
        llamada(QStringLiteral("nueve h"), QStringLiteral("2025-03-01"), QStringLiteral("09:00"), true);
        llamada(QStringLiteral("sin hora h"), QStringLiteral("2025-03-01"), {}, true);
        SeccionLlamadas* s = pantalla(true);
        QCOMPARE(contenido(s->lista(0), 0), QStringLiteral("sin hora"));
        QCOMPARE(contenido(s->lista(0), 1), QStringLiteral("nueve"));
        QCOMPARE(contenido(s->lista(1), 0), QStringLiteral("nueve h"));
        QCOMPARE(contenido(s->lista(1), 1), QStringLiteral("sin hora h"));
    }

    // Ticking a pending call does more than set the flag: its type becomes "Llamada hecha", even
    // when it was noted as received, and the rest of the call is kept.
    void marcarUnaLlamadaPorHacer() {
        const RegistroPtr l = llamada(QStringLiteral("Ana"), QStringLiteral("2025-03-07"), {}, false,
                                      QStringLiteral("Nos ha llamado"), QStringLiteral("Recibo"));
        SeccionLlamadas* s = pantalla(true);
        QCOMPARE(contenido(s->lista(0), 0), QStringLiteral("Ana\nRecibo"));
        // Pending rows carry a tick box in the margin. Once in the history the same call carries a
        // glyph in its place.
        QCOMPARE(s->lista(0)->fila(0).margen, LineaSeccion::Margen::casilla);
        clicCasilla(s->lista(0), 0);
        // The record is fetched again by its id, because l is the one held since before the tick.
        const RegistroPtr r = Almacen::yo().porId(l->id);
        QVERIFY(r->b("hecha"));
        QCOMPARE(r->s("sentido"), QStringLiteral("Llamada hecha"));
        QCOMPARE(r->s("asunto"), QStringLiteral("Recibo"));
        s->refrescar();
        QCOMPARE(contenido(s->lista(0), 0), QStringLiteral("No hay llamadas pendientes."));
        QCOMPARE(s->lista(1)->fila(0).margen, LineaSeccion::Margen::glifo);
        QCOMPARE(s->lista(1)->fila(0).glifo, char32_t(0xe0b2)); // outgoing
    }

    // A new call is finished when its box is ticked or when its type says it has already happened.
    // The mark depends on direction: a finished "Hay que llamar" gets the same one as "Llamada
    // hecha", and a received call gets another. The 0 in the first row is not compared with
    // anything, since that call stays pending.
    void nuevaLlamadaSegunSuTipo_data() {
        QTest::addColumn<QString>("sentido");
        QTest::addColumn<bool>("terminada");
        QTest::addColumn<bool>("enHistorial");
        QTest::addColumn<uint>("marca");
        QTest::newRow("hay que llamar") << "Hay que llamar" << false << false << 0u;
        QTest::newRow("hay que llamar, terminada") << "Hay que llamar" << true << true << 0xe0b2u;
        QTest::newRow("hecha") << "Llamada hecha" << false << true << 0xe0b2u;
        QTest::newRow("recibida") << "Nos ha llamado" << false << true << 0xe0b5u;
    }
    void nuevaLlamadaSegunSuTipo() {
        QFETCH(QString, sentido);
        QFETCH(bool, terminada);
        QFETCH(bool, enHistorial);
        QFETCH(uint, marca);
        SeccionLlamadas* s = pantalla(true);
        FormularioVisto visto;
        // The flag is set after the type, and explicitly to false for "hecha" and "recibida".
        // Those calls still end up finished, so saving goes by the type and not just by the box.
        auto abierto = responderFormulario(&visto, [sentido, terminada](Formulario* f) {
            escribir(f, QStringLiteral("nombre"), QStringLiteral("Luis"));
            f->fijar(QStringLiteral("sentido"), aJ(sentido));
            f->fijar(QStringLiteral("hecha"), terminada);
            f->aceptar();
        });
        botonDe(s->pagina(0), QStringLiteral("Nueva llamada"))->click();
        QVERIFY(*abierto);
        QCOMPARE(visto.titulo, QStringLiteral("Nueva llamada"));
        QVERIFY(!visto.borrar);
        QCOMPARE(textoDeMapa(visto.valores, "fecha"), QStringLiteral("2025-03-07"));
        // The clock stands at 09:15:30, and the form takes hours and minutes only.
        QCOMPARE(textoDeMapa(visto.valores, "hora"), QStringLiteral("09:15"));
        QCOMPARE(textoDeMapa(visto.valores, "sentido"), QStringLiteral("Hay que llamar"));
        // A call begun from this tab is not tied to any contact.
        QCOMPARE(textoDeMapa(visto.valores, "contactoId"), QString());
        s->refrescar();
        // The stored flag is checked apart from the rows, because the list a call appears in is
        // derived from it.
        QCOMPARE(Almacen::yo().lista("llamada").first()->b("hecha"), enHistorial);
        if (enHistorial) {
            QCOMPARE(contenido(s->lista(1), 0), QStringLiteral("Luis"));
            QCOMPARE(s->lista(1)->fila(0).glifo, char32_t(marca));
            QCOMPARE(contenido(s->lista(0), 0), QStringLiteral("No hay llamadas pendientes."));
        } else {
            QCOMPARE(contenido(s->lista(0), 0), QStringLiteral("Luis"));
        }
    }

    // Editing a stored call follows another rule than creating one: here the unticked box is
    // obeyed, although the type "Nos ha llamado" would make a new call finished. The type itself
    // stays as it was.
    void desmarcarTerminadaEnElEditor() {
        const RegistroPtr l = llamada(QStringLiteral("Ana"), QStringLiteral("2025-03-01"),
                                      QStringLiteral("10:00"), true, QStringLiteral("Nos ha llamado"));
        SeccionLlamadas* s = pantalla(false);
        FormularioVisto visto;
        auto abierto = responderFormulario(&visto, [](Formulario* f) {
            f->fijar(QStringLiteral("hecha"), false);
            f->aceptar();
        });
        clicFila(s->lista(0), 2); // after the empty line and "HISTORIAL"
        QVERIFY(*abierto);
        QCOMPARE(visto.titulo, QStringLiteral("Llamada"));
        // The form of a stored call offers deletion, unlike the one for a new call.
        QVERIFY(visto.borrar);
        QCOMPARE(visto.color, QColor(estilo::naranja));
        const RegistroPtr r = Almacen::yo().porId(l->id);
        QVERIFY(!r->b("hecha"));
        QCOMPARE(r->s("sentido"), QStringLiteral("Nos ha llamado"));
        s->refrescar();
        // The call counts as pending again, so the title goes from 0 to 1.
        QCOMPARE(s->pagina(0)->titulo(), QStringLiteral("Llamadas por hacer (1)"));
    }

    void telefonoEnNaranja() {
        // Saved without the llamada helper to leave out the type and the done flag. A call lacking
        // them counts as pending, since it appears in list 0.
        json::object d{{"nombre", "Ana"}, {"telefono", "600"}, {"fecha", "ayer"}, {"hora", "10:00"}};
        Almacen::yo().guardar("llamada", d);
        SeccionLlamadas* s = pantalla(true);
        const LineaSeccion& f = s->lista(0)->fila(0);
        QCOMPARE(contenido(s->lista(0), 0), QStringLiteral("Ana  600"));
        // The first index is the text line and the second the piece within it: piece 0 is the name
        // and piece 1 the phone, the one that takes the colour.
        QCOMPARE(f.lineas[0][1].color, QColor(estilo::naranja));
        // A date that does not read as one shows nothing; the time still shows.
        QCOMPARE(f.extremo[0].texto, QString());
        QCOMPARE(f.extremo[1].texto, QStringLiteral("10:00"));
    }
};

QTEST_MAIN(TestSeccionLlamadas)
#include "test_seccion_llamadas.moc"
