/*
 * Checks the text, order, marks and click actions that the agenda's day rows, week blocks and
 * month cells produce for records held in the store. Each test saves appointments, clients,
 * policies, anniversaries or tasks through the shared Almacen, then calls the functions that build
 * the pages' content and compares plain values, so no widget is ever drawn. Today is passed in as
 * an argument, which lets one day be looked at from another. Because the store is shared state,
 * the environment is rebuilt around each run, and the order of saving, handling renewals and
 * reading matters within a test.
 */
#include "agenda_aleatoria.h"
#include "base/formatos.h"
#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "seccion_agenda/celda_mes.h"
#include "seccion_agenda/contenido_dia.h"
#include "seccion_agenda/filas_dia.h"
#include "seccion_agenda/lineas_semana.h"
#include "seguros/renovaciones.h"

#include <QTest>

// Today in these tests is Friday 7 March 2025 (EntornoPrueba's clock).
namespace {

// Handed to the page functions as today. Renewals are placed relative to it: a yearly policy that
// expired on 2020-03-07 renews on this very day.
const QDate kHoy(2025, 3, 7);

// Saves an appointment and returns the stored record. The title and date are written over whatever
// mas holds under those keys, so mas is meant for extra fields such as horaFin.
RegistroPtr cita(const QString& titulo, const QString& fecha, const QString& hora = {},
                 json::object mas = {}) {
    mas["titulo"] = aJ(titulo);
    mas["fecha"] = aJ(fecha);
    // Null and empty differ here: a call without hora stores no such field, while "" stores an
    // empty one. Tests use both forms, and both must count as an appointment without time.
    if (!hora.isNull()) mas["hora"] = aJ(hora);
    return Almacen::yo().guardar("cita", mas);
}

RegistroPtr cliente(const QString& nombre, const QString& apellidos) {
    return Almacen::yo().guardar("cliente", {{"nombre", aJ(nombre)}, {"apellidos", aJ(apellidos)}});
}

// Saves a yearly policy for the client. The expiry date may lie years back, since the renewal
// falls on the same day and month of later years: 2021-03-10 gives a renewal on 10 March 2025.
RegistroPtr poliza(const RegistroPtr& c, const QString& vencimiento, const QString& ramo = "Automóvil",
                   const QString& matricula = {}) {
    json::object d{{"clienteId", aJ(c->id)},
                   {"vencimiento", aJ(vencimiento)},
                   {"renovacion", "Anual"},
                   {"ramo", aJ(ramo)},
                   {"compania", "Mapfre"}};
    // A policy without a plate has no matricula field at all, rather than an empty one.
    if (!matricula.isEmpty()) d["matricula"] = aJ(matricula);
    return Almacen::yo().guardar("poliza", d);
}

// Marks as handled every renewal of one day, with the day as both ends of the range. It reaches
// just the policies saved before the call. A failing QVERIFY leaves this helper, not the test that
// called it, though the test is still recorded as failed.
void gestionar(const QDate& dia) {
    for (const Renovacion& r : renovacionesEntre(dia, dia))
        QVERIFY(marcarGestionada(r, true));
}

QList<FilaDia::Tipo> tipos(const QList<FilaDia>& filas) {
    QList<FilaDia::Tipo> res;
    for (const FilaDia& f : filas)
        res << f.tipo;
    return res;
}

// Keeps the marks of hour rows alone, in row order, so notices, renewals and the like do not
// disturb a comparison of hours.
QStringList marcasHora(const QList<FilaDia>& filas) {
    QStringList res;
    for (const FilaDia& f : filas)
        if (f.tipo == FilaDia::Tipo::hora) res << f.textoMarca;
    return res;
}

// Both ends are included and hours are padded to two digits: 8 to 21 gives fourteen marks, from
// 08:00 to 21:00.
QStringList horasDe(int desde, int hasta) {
    QStringList res;
    for (int h = desde; h <= hasta; ++h)
        res << QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
    return res;
}

// The result points into the caller's list, so that list must outlive it and stay unchanged. It is
// null when no hour row has the mark; the tests ask for 09:00, 10:00 and 11:00, which lie within
// the hours shown on every day.
const FilaDia* filaHora(const QList<FilaDia>& filas, const QString& marca) {
    for (const FilaDia& f : filas)
        if (f.tipo == FilaDia::Tipo::hora && f.textoMarca == marca) return &f;
    return nullptr;
}

QStringList titulosDe(const QList<TextoCita>& citas) {
    QStringList res;
    for (const TextoCita& t : citas)
        res << t.titulo;
    return res;
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table for the test of
// the same name, which then runs once per row. A new case is usually just a new row.
class TestPaginasAgenda : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    // Runs before each test and again before each data row, so a row never sees records saved by
    // the one before.
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    // Destroys the environment here instead of leaving it to the next init, where the assignment
    // would build the new one while the old one was still alive.
    void cleanup() { m_entorno.reset(); }

    // The expected text is the time, two spaces, the title and the repeat sign, then a second line
    // with place and notes. Parts without content drop out together with their separators.
    void textoCita_data() {
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("horaFin");
        QTest::addColumn<QString>("repetir");
        QTest::addColumn<QString>("lugar");
        QTest::addColumn<QString>("notas");
        QTest::addColumn<QString>("completo");
        QTest::newRow("con inicio y fin") << "09:30"
                                          << "10:15"
                                          << "No se repite"
                                          << ""
                                          << "" << QStringLiteral("09:30–10:15  Firma");
        // The null QString makes the test leave the repetir field out, unlike the other rows,
        // which store some text in it.
        QTest::newRow("fin sin inicio no se muestra") << ""
                                                      << "10:15" << QString() << ""
                                                      << ""
                                                      << "Firma";
        QTest::newRow("semanal") << "09:30"
                                 << ""
                                 << "Cada semana"
                                 << ""
                                 << "" << QStringLiteral("09:30  Firma  ↻");
        // Any text other than an empty one or "No se repite" counts as repeating, so a value the
        // program does not know still shows the sign.
        QTest::newRow("repetición desconocida también marca") << ""
                                                              << ""
                                                              << "a veces"
                                                              << ""
                                                              << "" << QStringLiteral("Firma  ↻");
        // The notes break their line with a carriage return and a line feed; neither may remain at
        // the end of the part shown.
        QTest::newRow("lugar y primera línea de notas")
            << ""
            << ""
            << ""
            << "Oficina"
            << "Llevar DNI\r\nY la póliza" << QStringLiteral("Firma\nOficina · Llevar DNI");
        QTest::newRow("solo notas") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "Llevar DNI" << QStringLiteral("Firma\nLlevar DNI");
        // Only the first line of the notes counts. As it is empty, the second is not used in its
        // place and no second line is added to the text.
        QTest::newRow("notas con la primera línea vacía") << ""
                                                          << ""
                                                          << ""
                                                          << ""
                                                          << "\nsegunda"
                                                          << "Firma";
    }
    void textoCita() {
        QFETCH(QString, hora);
        QFETCH(QString, horaFin);
        QFETCH(QString, repetir);
        QFETCH(QString, lugar);
        QFETCH(QString, notas);
        QFETCH(QString, completo);
        json::object d{{"horaFin", aJ(horaFin)}, {"lugar", aJ(lugar)}, {"notas", aJ(notas)}};
        if (!repetir.isNull()) d["repetir"] = aJ(repetir);
        const RegistroPtr c = cita("Firma", "2025-03-07", hora, d);
        // The leading colons are needed because the test method has the same name and would hide
        // the free function. The tests for horaDeCita and celda do the same.
        QCOMPARE(::textoCita(c).completo(), completo);
        QCOMPARE(::textoCita(c).cita, c);
    }

    // The hour is the number before the colon, or the whole text when there is no colon. Whatever
    // cannot be read as a number gives 0, so such an appointment lands at midnight rather than
    // being lost.
    void horaDeCita_data() {
        QTest::addColumn<QString>("hora");
        QTest::addColumn<int>("h");
        QTest::newRow("normal") << "09:30" << 9;
        QTest::newRow("una cifra") << "7:05" << 7;
        QTest::newRow("sin dos puntos") << "14" << 14;
        QTest::newRow("no es número") << "xx:30" << 0;
        QTest::newRow("texto") << "mañana" << 0;
    }
    void horaDeCita() {
        QFETCH(QString, hora);
        QFETCH(int, h);
        QCOMPARE(::horaDeCita(hora), h);
    }

    // The rows from 08:00 to 21:00 are there even on an empty day. An earlier or later hour gets a
    // row only if an appointment starts in it; 21:59 still belongs to the 21:00 row.
    void filasHora_data() {
        QTest::addColumn<QStringList>("horas");
        QTest::addColumn<QStringList>("marcas");
        QTest::newRow("sin citas") << QStringList{} << horasDe(8, 21);
        QTest::newRow("07:30 añade las 07:00 arriba")
            << QStringList{"07:30"} << QStringList{"07:00"} + horasDe(8, 21);
        QTest::newRow("23:15 añade las 23:00 abajo")
            << QStringList{"23:15"} << horasDe(8, 21) + QStringList{"23:00"};
        QTest::newRow("horas dentro no añaden") << QStringList{"08:00", "21:59"} << horasDe(8, 21);
        QTest::newRow("medianoche añade las 00:00")
            << QStringList{"00:30"} << QStringList{"00:00"} + horasDe(8, 21);
        // Two appointments at 23:15 and 23:45 share one added row, and the gaps stay open: neither
        // 07:00 nor 22:00 appears. The input is out of order to show that the rows are sorted.
        QTest::newRow("varias fuera") << QStringList{"23:15", "06:00", "23:45"}
                                      << QStringList{"06:00"} + horasDe(8, 21) + QStringList{"23:00"};
    }
    void filasHora() {
        QFETCH(QStringList, horas);
        QFETCH(QStringList, marcas);
        for (const QString& h : horas)
            cita("C " + h, "2025-03-10", h);
        const QList<FilaDia> filas = filasDia(QDate(2025, 3, 10), kHoy);
        QCOMPARE(marcasHora(filas), marcas);
        for (const FilaDia& f : filas) {
            // The store holds nothing but timed appointments here, so a row of another kind would
            // be an error.
            QCOMPARE(f.tipo, FilaDia::Tipo::hora);
            // A click beside the boxes proposes that hour on that day.
            QCOMPARE(f.accion.tipo, AccionAgenda::Tipo::nuevaCita);
            QCOMPARE(f.accion.dia, QDate(2025, 3, 10));
            QCOMPARE(f.accion.hora, f.textoMarca);
        }
    }

    void citasEnSusHoras() {
        // Saved later than its place in the day demands, so that the order of saving cannot pass
        // for the order by time.
        cita("Tarde", "2025-03-10", "09:45");
        cita("Pronto", "2025-03-10", "09:05");
        cita("Sin hora", "2025-03-10", "");
        cita("Diez", "2025-03-10", "10:00", {{"horaFin", "11:00"}});
        cita("Otro día", "2025-03-11", "09:00");
        const QList<FilaDia> filas = filasDia(QDate(2025, 3, 10), kHoy);
        // The appointment without time comes above every hour row.
        QCOMPARE(filas.first().tipo, FilaDia::Tipo::citaSinHora);
        QCOMPARE(filas.first().marca, MarcaFila::chincheta);
        QCOMPARE(titulosDe(filas.first().citas), QStringList{"Sin hora"});
        QCOMPARE(filas.first().accion.tipo, AccionAgenda::Tipo::editarCita);
        QCOMPARE(filas.first().accion.cita->s("titulo"), QStringLiteral("Sin hora"));
        // Within one hour the appointments are sorted by their minutes: 09:05 comes before 09:45.
        QCOMPARE(titulosDe(filaHora(filas, "09:00")->citas), (QStringList{"Pronto", "Tarde"}));
        QCOMPARE(filaHora(filas, "10:00")->citas.first().hora, QStringLiteral("10:00–11:00"));
        // The start alone decides the row. An appointment from 10:00 to 11:00 leaves the 11:00 row
        // empty.
        QVERIFY(filaHora(filas, "11:00")->citas.isEmpty());
    }

    // Puts one record of each kind on the same day to fix the order of the rows: notice, renewal,
    // anniversary, task, appointment without time, then the fourteen hours.
    void ordenDeLasFilas() {
        const RegistroPtr ana = cliente("Ana", "López");
        poliza(ana, "2020-03-07");
        Almacen::yo().guardar("aniversario",
                              {{"dia", 7}, {"mes", 3}, {"nombre", "Luis"}, {"tipo", "Cumpleaños"}});
        Almacen::yo().guardar("tarea", {{"titulo", "Llamar"}, {"fecha", "2025-03-07"}, {"hecha", false}});
        cita("Sin hora", "2025-03-07");
        cita("Con hora", "2025-03-07", "12:00");
        poliza(ana, "2020-03-09"); // feeds the notice
        const QList<FilaDia> filas = filasDia(kHoy, kHoy);
        QList<FilaDia::Tipo> esperado{FilaDia::Tipo::aviso, FilaDia::Tipo::renovacion,
                                      FilaDia::Tipo::aniversario, FilaDia::Tipo::tarea,
                                      FilaDia::Tipo::citaSinHora};
        for (int h = 8; h <= 21; ++h)
            esperado << FilaDia::Tipo::hora;
        // Compared before the rows are read by index: a mismatch ends the test here, so the
        // positions used below are known to hold the expected kinds.
        QCOMPARE(tipos(filas), esperado);
        QCOMPARE(filas[2].texto, QStringLiteral("Cumpleaños: Luis"));
        QCOMPARE(filas[2].marca, MarcaFila::tarta);
        QCOMPARE(filas[3].texto, QStringLiteral("Tarea: Llamar"));
        QCOMPARE(filas[3].marca, MarcaFila::casilla);
        // Tasks and anniversaries do nothing when clicked.
        QVERIFY(!filas[2].accion.activa());
        QVERIFY(!filas[3].accion.activa());
        // The same day seen from another day has no notice.
        QCOMPARE(tipos(filasDia(kHoy, kHoy.addDays(-1))).first(), FilaDia::Tipo::renovacion);
    }

    // Handling a renewal leaves its text as it was and shows in the struck and done flags instead.
    // Without a plate the text ends after the company, with no loose separator.
    void filaRenovacion_data() {
        QTest::addColumn<QString>("ramo");
        QTest::addColumn<QString>("matricula");
        QTest::addColumn<bool>("gestionada");
        QTest::addColumn<QString>("texto");
        QTest::newRow("auto con matrícula")
            << "Automóvil"
            << "1234 BCD" << false << QStringLiteral("Renueva: López, Ana · Automóvil Mapfre · 1234 BCD");
        QTest::newRow("hogar") << "Hogar"
                               << "" << false << QStringLiteral("Renueva: López, Ana · Hogar Mapfre");
        QTest::newRow("gestionada") << "Hogar"
                                    << "" << true << QStringLiteral("Renueva: López, Ana · Hogar Mapfre");
    }
    void filaRenovacion() {
        QFETCH(QString, ramo);
        QFETCH(QString, matricula);
        QFETCH(bool, gestionada);
        QFETCH(QString, texto);
        const RegistroPtr ana = cliente("Ana", "López");
        poliza(ana, "2021-03-10", ramo, matricula);
        // Must follow the saving of the policy, as there would be no renewal to mark before it.
        if (gestionada) gestionar(QDate(2025, 3, 10));
        const QList<FilaDia> filas = filasDia(QDate(2025, 3, 10), kHoy);
        // The day looked at is not today, so no notice comes first and the renewal is the first
        // row.
        const FilaDia& f = filas.first();
        QCOMPARE(f.tipo, FilaDia::Tipo::renovacion);
        QCOMPARE(f.texto, texto);
        QCOMPARE(f.tachado, gestionada);
        QCOMPARE(f.hecho, gestionada);
        QCOMPARE(f.glifoRamo, iconoRamo(ramo).codigo);
        QCOMPARE(f.accion.tipo, AccionAgenda::Tipo::abrirCliente);
        QCOMPARE(f.accion.clienteId, ana->id);
    }

    // The notice covers the days from tomorrow up to and including today plus diasAviso. With 7
    // days that is 8 to 14 March: a renewal on the 14th counts and one on the 15th does not.
    void aviso_data() {
        QTest::addColumn<QList<int>>("dias");        // renewals, in days from today
        QTest::addColumn<QList<int>>("gestionados"); // of those, the ones handled
        QTest::addColumn<int>("diasAviso");
        QTest::addColumn<QString>("texto"); // empty: no notice
        QTest::newRow("nada") << QList<int>{} << QList<int>{} << 7 << QString();
        QTest::newRow("hoy no cuenta") << QList<int>{0} << QList<int>{} << 7 << QString();
        QTest::newRow("mañana cuenta") << QList<int>{1} << QList<int>{} << 7
                                       << QStringLiteral("1 renovaciones en los próximos 7 días · ver");
        QTest::newRow("último día cuenta, el siguiente no")
            << QList<int>{7, 8} << QList<int>{} << 7
            << QStringLiteral("1 renovaciones en los próximos 7 días · ver");
        QTest::newRow("gestionadas no cuentan")
            << QList<int>{2, 3} << QList<int>{3} << 30
            << QStringLiteral("1 renovaciones en los próximos 30 días · ver");
        QTest::newRow("todas gestionadas") << QList<int>{2} << QList<int>{2} << 30 << QString();
        QTest::newRow("ayer no cuenta") << QList<int>{-1} << QList<int>{} << 30 << QString();
    }
    void aviso() {
        QFETCH(QList<int>, dias);
        QFETCH(QList<int>, gestionados);
        QFETCH(int, diasAviso);
        QFETCH(QString, texto);
        Almacen::yo().guardarConfig({{"diasAviso", diasAviso}});
        const RegistroPtr ana = cliente("Ana", "López");
        // The offset gives the day of the renewal, and the policy is stored with an expiry two
        // years earlier. For 7 the renewal is on 2025-03-14 and the stored date is 2023-03-14.
        for (int d : dias)
            poliza(ana, fIso(kHoy.addDays(d).addYears(-2)));
        for (int d : gestionados)
            gestionar(kHoy.addDays(d));
        const std::optional<FilaDia> a = avisoProximas(kHoy);
        // No notice at all is read as an empty text, which lets one column describe both outcomes.
        // The checks after the return need a notice to look at.
        QCOMPARE(a ? a->texto : QString(), texto);
        if (!a) return;
        QCOMPARE(a->marca, MarcaFila::campana);
        QCOMPARE(a->accion.tipo, AccionAgenda::Tipo::verRenovaciones);
        QCOMPARE(filasDia(kHoy, kHoy).first().texto, texto);
    }

    // Asks the same question after each change, so an answer kept from before a save, a handled
    // renewal or a new setting would fail. With no setting saved the range is 30 days.
    void avisoSigueAlAlmacen() {
        const RegistroPtr ana = cliente("Ana", "López");
        poliza(ana, "2024-03-09");
        poliza(ana, "2024-03-10");
        QCOMPARE(avisoProximas(kHoy)->texto, QStringLiteral("2 renovaciones en los próximos 30 días · ver"));
        gestionar(QDate(2025, 3, 9));
        QCOMPARE(avisoProximas(kHoy)->texto, QStringLiteral("1 renovaciones en los próximos 30 días · ver"));
        Almacen::yo().guardarConfig({{"diasAviso", 2}});
        // Two days ahead means 8 and 9 March. The renewal on the 9th is already handled and the
        // one on the 10th lies beyond the range.
        QVERIFY(!avisoProximas(kHoy));
        // Seen from 8 March the range becomes the 9th and 10th, so the open renewal on the 10th
        // comes in.
        QCOMPARE(avisoProximas(kHoy.addDays(1))->texto,
                 QStringLiteral("1 renovaciones en los próximos 2 días · ver"));
    }

    // Pages leave renewal rows and week lines to be completed when shown: completed, they are
    // exactly the complete ones.
    void completarMasTarde() {
        const RegistroPtr ana = cliente("Ana", "López");
        poliza(ana, "2020-03-07", "Hogar", "");
        poliza(ana, "2020-03-07", "Automóvil", "1234 BCD");
        gestionar(kHoy);
        // Saved after gestionar, so this renewal stays open while the other two are handled. The
        // comparison thus covers struck and plain rows alike.
        poliza(ana, "2021-03-07", "Vida");
        Almacen::yo().guardar("aniversario", {{"dia", 7}, {"mes", 3}, {"nombre", "Luis"}});
        cita("Firma", "2025-03-07", "09:00");
        cita("Sin hora", "2025-03-07");
        const QList<FilaDia> completas = filasDia(kHoy, kHoy);
        QList<FilaDia> luego = filasDia(kHoy, kHoy, false);
        QCOMPARE(luego.size(), completas.size());
        // All the renewals are today's, which the notice leaves out, so the first three rows are
        // the renewals and row 1 must still be waiting.
        QVERIFY(!luego[1].completa);
        for (int i = 0; i < luego.size(); ++i) {
            // Called on every row, including the hour rows and others that are not renewals. It
            // changes the row in place, which is why this list is not const.
            completarFila(luego[i]);
            QVERIFY(luego[i].completa);
            QCOMPARE(luego[i].texto, completas[i].texto);
            QCOMPARE(luego[i].tachado, completas[i].tachado);
            QCOMPARE(luego[i].hecho, completas[i].hecho);
            QCOMPARE(luego[i].glifoRamo, completas[i].glifoRamo);
            QCOMPARE(luego[i].accion.tipo, completas[i].accion.tipo);
            QCOMPARE(luego[i].accion.clienteId, completas[i].accion.clienteId);
        }
        const QList<LineaBloque> lineas = lineasBloque(kHoy, kHoy);
        QList<LineaBloque> pendientes = lineasBloque(kHoy, kHoy, false);
        QCOMPARE(pendientes.size(), lineas.size());
        for (int i = 0; i < pendientes.size(); ++i) {
            completarLinea(pendientes[i]);
            QCOMPARE(pendientes[i].texto, lineas[i].texto);
            QCOMPARE(pendientes[i].tachado, lineas[i].tachado);
            QCOMPARE(pendientes[i].accion.tipo, lineas[i].accion.tipo);
        }
    }

    // Fixes the order of a day's block in the week: heading, renewals, anniversaries, appointments
    // without time, then those with a time. The line numbers used in the checks below rely on that
    // order.
    void bloqueSemana() {
        const RegistroPtr ana = cliente("Ana", "López");
        poliza(ana, "2020-03-07", "Hogar");
        poliza(ana, "2020-03-07", "Vida");
        gestionar(kHoy); // both handled
        Almacen::yo().guardar("aniversario", {{"dia", 7}, {"mes", 3}, {"nombre", "Luis"}, {"tipo", "Santo"}});
        Almacen::yo().guardar("tarea", {{"titulo", "Llamar"}, {"fecha", "2025-03-07"}});
        const RegistroPtr c9 = cita("Firma", "2025-03-07", "09:00");
        cita("Sin hora", "2025-03-07");
        const QList<LineaBloque> l = lineasBloque(kHoy, kHoy);
        QStringList textos;
        for (const LineaBloque& x : l)
            textos << x.texto;
        // Tasks are not shown in the week.
        QCOMPARE(textos, (QStringList{"Vie 7 mar", QStringLiteral("🛡 Renueva López, Ana · Hogar"),
                                      QStringLiteral("🛡 Renueva López, Ana · Vida"),
                                      QStringLiteral("🎂 Luis"), "Sin hora", "09:00  Firma"}));
        QVERIFY(l[0].hoy);
        QCOMPARE(l[0].accion.tipo, AccionAgenda::Tipo::irADia);
        QCOMPARE(l[0].accion.dia, kHoy);
        QVERIFY(l[1].tachado);
        QCOMPARE(l[1].accion.tipo, AccionAgenda::Tipo::abrirCliente);
        QVERIFY(!l[3].accion.activa());
        QCOMPARE(l[5].accion.tipo, AccionAgenda::Tipo::editarCita);
        QCOMPARE(l[5].accion.cita, c9);
        // The heading is marked only when its day is the one given as today: 8 March seen from the
        // 7th is not.
        QVERIFY(!lineasBloque(kHoy.addDays(1), kHoy).first().hoy);
    }

    void celda_data() {
        QTest::addColumn<int>("citas");
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<QString>("mas");
        QTest::newRow("ninguna") << 0 << QStringList{} << QString();
        QTest::newRow("tres") << 3 << QStringList{"Sin hora", "08:00 C8", "09:00 C9"} << QString();
        QTest::newRow("cinco") << 5 << QStringList{"Sin hora", "08:00 C8", "09:00 C9"}
                               << QStringLiteral("+2 más");
    }
    void celda() {
        QFETCH(int, citas);
        QFETCH(QStringList, lineas);
        QFETCH(QString, mas);
        // Saved in reverse order of time: the cell lists them by time.
        const QStringList horas{"11:00", "10:00", "09:00", "08:00", ""};
        // Takes the last entries of the list, so the one without time is always among them. For 3,
        // i runs from 2 to 4 and saves 09:00, 08:00 and the untimed one; for 0 the loop does not
        // run.
        for (int i = 5 - citas; i < 5; ++i)
            cita(horas[i].isEmpty() ? QStringLiteral("Sin hora")
                                    : "C" + QString::number(horas[i].left(2).toInt()),
                 "2025-03-12", horas[i]);
        // The task must neither take one of the cell's lines nor be added to the count of further
        // appointments.
        Almacen::yo().guardar("tarea", {{"titulo", "Llamar"}, {"fecha", "2025-03-12"}});
        const CeldaMes c = ::celda(QDate(2025, 3, 12), QDate(2025, 3, 1), kHoy, kHoy);
        // At most three appointments are listed and the rest are counted: five give three lines
        // and "+2 más", while exactly three give no extra text.
        QCOMPARE(c.citas, lineas);
        QCOMPARE(c.mas, mas);
    }

    void celdaRenovacionesYAniversarios_data() {
        QTest::addColumn<int>("renovaciones");
        QTest::addColumn<QString>("texto");
        QTest::newRow("ninguna") << 0 << QString();
        QTest::newRow("una") << 1 << QStringLiteral("🛡 1 renovación");
        QTest::newRow("dos") << 2 << QStringLiteral("🛡 2 renovaciónes");
    }
    void celdaRenovacionesYAniversarios() {
        QFETCH(int, renovaciones);
        QFETCH(QString, texto);
        const RegistroPtr ana = cliente("Ana", "López");
        // The policies are alike in every field the test sets, yet each one counts as a renewal of
        // its own.
        for (int i = 0; i < renovaciones; ++i)
            poliza(ana, "2022-03-12");
        Almacen::yo().guardar("aniversario", {{"dia", 12}, {"mes", 3}, {"nombre", "Primera"}});
        Almacen::yo().guardar("aniversario", {{"dia", 12}, {"mes", 3}, {"nombre", "Segunda"}});
        const CeldaMes c = ::celda(QDate(2025, 3, 12), QDate(2025, 3, 1), kHoy, kHoy);
        QCOMPARE(c.renovaciones, renovaciones);
        QCOMPARE(c.textoRenovaciones, texto);
        // The cell has room for a single anniversary, so of the two saved that day just one is
        // named.
        QCOMPARE(c.aniversario, QStringLiteral("🎂 Primera"));
    }

    // A cell asks only for the first three appointments and how many there are: the same as the
    // full list of the day, on a varied agenda, before and after changes.
    void primerasCitasYTotal() {
        llenarAgendaAleatoria(11, 40, 80, 1500);
        int diasConMas = 0;
        // The first round checks the agenda as filled, and the second checks it again after the
        // changes made at the end of the first.
        for (int vuelta = 0; vuelta < 2; ++vuelta) {
            for (QDate d(2024, 12, 1); d <= QDate(2025, 4, 30); d = d.addDays(1)) {
                const QList<RegistroPtr> todas = citasDelDia(d);
                if (todas.size() > 3) ++diasConMas;
                // Covers asking for none, the three a cell shows, and a large number; mid stops at
                // the end of the list when asked for more than there is.
                for (int maximo : {0, 3, 1000}) {
                    // Starts at a value no count can have, so a call that failed to set it would
                    // be noticed.
                    int total = -1;
                    const QList<RegistroPtr> primeras = citasDelDia(d, maximo, &total);
                    QCOMPARE(primeras, todas.mid(0, maximo));
                    QCOMPARE(total, int(todas.size()));
                }
            }
            // Some appointments change, move or go, and the index follows.
            const QList<RegistroPtr> citas = Almacen::yo().lista("cita");
            // The loops walk a list of their own, so saving and deleting do not shift the
            // positions. Every seventh record gets a new time, such as 07:15 for number 7; number
            // 14 is first changed here and then deleted below.
            for (int i = 0; i < citas.size(); i += 7) {
                json::object d = citas[i]->datos;
                d["hora"] = aJ(QStringLiteral("%1:15").arg(i % 24, 2, 10, QLatin1Char('0')));
                Almacen::yo().guardar("cita", d, citas[i]->id);
            }
            for (int i = 3; i < citas.size(); i += 11)
                Almacen::yo().borrar(citas[i]->id);
        }
        // Guards the test itself: without enough days holding more than three appointments, the
        // limited list and the full one would hardly ever differ. The count adds up both rounds of
        // 151 days.
        QVERIFY(diasConMas > 100);
        // An invalid date gives an empty list, and the total may be left out by passing null.
        QVERIFY(!citasDelDia(QDate(), 3, nullptr).size());
    }

    // The month is given by its first day. The three marks do not depend on each other: the chosen
    // day need not be today, and a day of February in the March grid has none of them.
    void marcasDeCelda() {
        const QDate mes(2025, 3, 1);
        const QDate elegido(2025, 3, 20);
        const CeldaMes dentro = ::celda(QDate(2025, 3, 20), mes, elegido, kHoy);
        QVERIFY(dentro.delMes && dentro.elegido && !dentro.hoy);
        const CeldaMes hoy = ::celda(kHoy, mes, elegido, kHoy);
        QVERIFY(hoy.delMes && !hoy.elegido && hoy.hoy);
        const CeldaMes fuera = ::celda(QDate(2025, 2, 28), mes, elegido, kHoy);
        QVERIFY(!fuera.delMes && !fuera.elegido && !fuera.hoy);
        // The week starts on Monday, and X stands for miércoles to tell it from martes.
        QCOMPARE(inicialesSemana(), (QStringList{"L", "M", "X", "J", "V", "S", "D"}));
    }
};

// Runs the tests with a core application only, so no display is needed. The moc output has to be
// included after the class because a class with Q_OBJECT is declared in this source file itself.
QTEST_GUILESS_MAIN(TestPaginasAgenda)
#include "test_paginas_agenda.moc"
