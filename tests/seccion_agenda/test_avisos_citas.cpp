/*
 * Checks when appointment reminders fall due, come back, go away or stay silent, using a
 * hand-driven clock and the real store. A typical test saves appointments, creates the reminder
 * object over them, moves the clock to one millisecond before the due minute and then over it, and
 * compares the pending list and the count of `nuevos` signals. Two table-driven tests skip that
 * object and call the pure functions on a single record. Store changes made after the start take
 * effect only once the event loop turns, so those tests call `asentar` before looking.
 */
#include "datos/almacen.h"
#include "datos/protocolo_sync.h"
#include "entorno_prueba.h"
#include "seccion_agenda/avisos_citas.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// The environment's clock starts on Friday 2025-03-07 at 09:15:30, Madrid time.
namespace {

// Reads the text as local time, so the expected instants follow the same zone rules as the
// appointments, summer time included.
qint64 ms(const QString& fechaHora) {
    return QDateTime::fromString(fechaHora, QStringLiteral("yyyy-MM-dd HH:mm")).toMSecsSinceEpoch();
}

// Saves an appointment and returns its stored record. An empty `hora` or a null `aviso` leaves the
// key out altogether, which is how the tests get an all-day appointment or one without a reminder.
// Title and date always replace whatever `mas` holds under those keys.
RegistroPtr cita(const QString& fecha, const QString& hora, json::value aviso, json::object mas = {}) {
    mas["titulo"] = "Visita";
    mas["fecha"] = aJ(fecha);
    if (!hora.isEmpty()) mas["hora"] = aJ(hora);
    if (!aviso.is_null()) mas["aviso"] = std::move(aviso);
    return Almacen::yo().guardar(QStringLiteral("cita"), mas);
}

// What a synchronisation pass brings from another computer: the record as it is there, merged
// without being marked as changed here.
void desdeOtroEquipo(const QString& id, json::object datos) {
    auto r = std::make_shared<Registro>();
    r->id = id;
    r->tipo = QStringLiteral("cita");
    r->datos = std::move(datos);
    const RegistroPtr antes = Almacen::yo().porId(id);
    // The incoming copy must be newer than the one here: 1000 past the stored `mod`, or plain 1000
    // for an id the store has not seen.
    r->mod = (antes ? antes->mod : 0) + 1000;
    ResultadoSync res;
    res.ok = true;
    res.registros.push_back(r);
    res.cursor = Almacen::yo().cursor() + 1;
    Almacen::yo().aplicarSync(res);
    // The end of the pass announces it.
    emit Almacen::yo().cambio();
}

// Keeps the order of the list, so comparing the result checks order as well as content.
QStringList claves(const QList<AvisoCita>& l) {
    QStringList c;
    for (const AvisoCita& a : l)
        c << a.clave();
    return c;
}

// Reads the dismissed keys straight from the store's local values, where they are a JSON array
// written as a string. A missing value, another type or text that does not parse gives an empty
// list.
QStringList descartadosGuardados() {
    const json::value* v = Almacen::yo().local().if_contains("avisosDescartados");
    if (!v || !v->is_string()) return {};
    QStringList l;
    for (const QJsonValue& e : QJsonDocument::fromJson(aQ(v->get_string()).toUtf8()).array())
        l << e.toString();
    return l;
}

} // namespace

// Holds one environment and at most one reminder object per test. Qt Test runs `init` and
// `cleanup` around each data row too, so no row sees the appointments or the clock position of
// another.
class TestAvisosCitas : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Declared after the environment so that it is destroyed before it: its timers run on that
    // environment's clock.
    std::unique_ptr<AvisosCitas> m_avisos;

    RelojManual& reloj() { return m_entorno->reloj(); }
    // Moves the clock to `fechaHora` (minus `menosMs`), firing the timers on the way.
    void hasta(const QString& fechaHora, qint64 menosMs = 0) {
        // Works out the distance from the current instant, so a test can name absolute times. The
        // first call to reach 09:45 moves 29 minutes 30 seconds, because the clock starts at
        // 09:15:30. The target has to lie ahead of the clock.
        reloj().avanzar(ms(fechaHora) - menosMs - reloj().ahoraMs());
    }
    // Appointments saved before this call are read at the start; a reminder already overdue is
    // pending when it returns. A signal spy attached afterwards misses whatever was announced
    // during the start.
    AvisosCitas& empezar() {
        m_avisos = std::make_unique<AvisosCitas>();
        m_avisos->empezar();
        return *m_avisos;
    }
    // The program closes and starts again: what it keeps is in the store's local values.
    AvisosCitas& reiniciar() {
        // The old object goes before the new one is built, as in a real restart; `empezar` alone
        // would have both alive for a moment. References returned earlier dangle from here on.
        m_avisos.reset();
        return empezar();
    }
    // The store's announcement is answered once the event loop turns.
    void asentar() { QCoreApplication::processEvents(); }

private slots:
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() {
        // Same order as the members' destruction: first the object that uses the clock, then the
        // environment that owns it.
        m_avisos.reset();
        m_entorno.reset();
    }

    // The accepted values are whole, non-negative numbers of minutes up to a limit. 15.0 counts as
    // 15 and 10080 passes although the form has no such choice, while 7.5, -30 and 600000 (some
    // 416 days) are refused. A number inside a string or a list is not converted.
    void minutosDelValor_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<int>("minutos"); // -1: no reminder
        QTest::addColumn<QString>("texto");
        QTest::newRow("sin valor") << ""
                                   << "10:00" << -1 << "No";
        QTest::newRow("a la hora") << "0"
                                   << "10:00" << 0 << "A la hora";
        QTest::newRow("15") << "15"
                            << "10:00" << 15 << "15 minutos antes";
        QTest::newRow("un día") << "1440"
                                << "10:00" << 1440 << "1 día antes";
        QTest::newRow("15 con decimales") << "15.0"
                                          << "10:00" << 15 << "15 minutos antes";
        QTest::newRow("otro equipo: 45") << "45"
                                         << "10:00" << 45 << "45 minutos antes";
        QTest::newRow("otro equipo: 2 horas") << "120"
                                              << "10:00" << 120 << "2 horas antes";
        QTest::newRow("otro equipo: 1 semana") << "10080"
                                               << "10:00" << 10080 << "7 días antes";
        QTest::newRow("negativo") << "-30"
                                  << "10:00" << -1 << "No";
        QTest::newRow("fracción") << "7.5"
                                  << "10:00" << -1 << "No";
        QTest::newRow("enorme") << "1e300"
                                << "10:00" << -1 << "No";
        QTest::newRow("más de un año") << "600000"
                                       << "10:00" << -1 << "No";
        QTest::newRow("texto") << "\"15\""
                               << "10:00" << -1 << "No";
        QTest::newRow("verdadero") << "true"
                                   << "10:00" << -1 << "No";
        QTest::newRow("mapa") << "{\"a\":1}"
                              << "10:00" << -1 << "No";
        QTest::newRow("lista") << "[15]"
                               << "10:00" << -1 << "No";
        // No time is fine, since the day itself has a start. An unreadable time is different:
        // there is no instant to count back from.
        QTest::newRow("sin hora") << "15"
                                  << "" << 15 << "15 minutos antes";
        // The two results part here: the minutes need a readable time and come out empty, while
        // the text depends on the `aviso` value alone and still says 15 minutes.
        QTest::newRow("hora rara") << "15"
                                   << "10h" << -1 << "15 minutos antes";
    }
    void minutosDelValor() {
        QFETCH(QString, json);
        QFETCH(QString, hora);
        QFETCH(int, minutos);
        QFETCH(QString, texto);
        // Empty text stands for an absent value; the parser would throw on it.
        const json::value v = json.isEmpty() ? json::value() : json::parse(json.toStdString());
        const RegistroPtr r = cita("2025-03-10", hora, v);
        const std::optional<int> m = minutosAviso(*r);
        // Folds "no reminder" into -1 for the table. The row with -30 still tells them apart:
        // returning the raw number would give -30, not -1.
        QCOMPARE(m.value_or(-1), minutos);
        QCOMPARE(textoAviso(r->valor("aviso")), texto);
    }

    // The threshold is exclusive: an occurrence starting exactly then is already past. For a
    // weekly series from 3 March, a threshold of 10 March 09:59 gives the 10th at 10:00, and one
    // of 10:00 gives the 17th.
    void ocurrenciaSiguiente_data() {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("repetir");
        QTest::addColumn<QStringList>("excepciones");
        QTest::addColumn<QString>("umbral");
        QTest::addColumn<QString>("esperada"); // empty: none
        QTest::newRow("única, por venir") << "2025-03-10"
                                          << "" << QStringList{} << "2025-03-07 09:00"
                                          << "2025-03-10 10:00";
        QTest::newRow("única, pasada") << "2025-03-06"
                                       << "" << QStringList{} << "2025-03-07 09:00"
                                       << "";
        QTest::newRow("única, a su misma hora") << "2025-03-10"
                                                << "" << QStringList{} << "2025-03-10 10:00"
                                                << "";
        QTest::newRow("semanal, antes de empezar") << "2025-03-10"
                                                   << "Cada semana" << QStringList{} << "2025-01-01 00:00"
                                                   << "2025-03-10 10:00";
        QTest::newRow("semanal, la misma semana") << "2025-03-03"
                                                  << "Cada semana" << QStringList{} << "2025-03-10 09:59"
                                                  << "2025-03-10 10:00";
        QTest::newRow("semanal, pasada la hora") << "2025-03-03"
                                                 << "Cada semana" << QStringList{} << "2025-03-10 10:00"
                                                 << "2025-03-17 10:00";
        // Only a well-formed date removes a day. The 10th is skipped, "basura" is ignored, and
        // "2025-3-17" lacks the zero in its month, so the 17th stays and is the answer.
        QTest::newRow("semanal, sin el día quitado")
            << "2025-03-03"
            << "Cada semana" << QStringList{"2025-03-10", "basura", "2025-3-17"} << "2025-03-08 00:00"
            << "2025-03-17 10:00";
        // Months without the day are skipped, not shortened to their last day: from 31 January the
        // next is 31 March. With March taken out, April has no 31st, so the next row lands on 31
        // May.
        QTest::newRow("mensual el 31") << "2025-01-31"
                                       << "Cada mes" << QStringList{} << "2025-02-01 00:00"
                                       << "2025-03-31 10:00";
        QTest::newRow("mensual sin marzo") << "2025-01-31"
                                           << "Cada mes" << QStringList{"2025-03-31"} << "2025-02-01 00:00"
                                           << "2025-05-31 10:00";
        // The same rule by years: 29 February 2024 recurs only in the next leap year, 2028.
        QTest::newRow("anual 29 de febrero") << "2024-02-29"
                                             << "Cada año" << QStringList{} << "2024-03-01 00:00"
                                             << "2028-02-29 10:00";
        QTest::newRow("repetición desconocida") << "2025-03-03"
                                                << "Cada día" << QStringList{} << "2025-03-05 00:00"
                                                << "";
        // Clocks go forward on 30 March 2025, so the two Mondays are 167 hours apart, not 168. The
        // series keeps its wall-clock time of 10:00; adding seven days in milliseconds would give
        // 11:00.
        QTest::newRow("cambio de hora de verano") << "2025-03-24"
                                                  << "Cada semana" << QStringList{} << "2025-03-25 00:00"
                                                  << "2025-03-31 10:00";
    }
    void ocurrenciaSiguiente() {
        QFETCH(QString, fecha);
        QFETCH(QString, repetir);
        QFETCH(QStringList, excepciones);
        QFETCH(QString, umbral);
        QFETCH(QString, esperada);
        json::object mas;
        if (!repetir.isEmpty()) mas["repetir"] = aJ(repetir);
        json::array ex;
        for (const QString& e : excepciones)
            ex.emplace_back(aJ(e));
        if (!excepciones.isEmpty()) mas["excepciones"] = ex;
        // The 15 minutes of notice must not shift the answer: the expected values are the starts
        // at 10:00, not 09:45.
        const RegistroPtr r = cita(fecha, "10:00", 15, mas);
        const std::optional<QDateTime> s =
            ocurrenciaTras(*r, QDateTime::fromString(umbral, QStringLiteral("yyyy-MM-dd HH:mm")));
        // No occurrence becomes a null string, which Qt compares as equal to the empty text of the
        // table.
        QCOMPARE(s ? s->toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString(), esperada);
    }

    // Each choice of the form reminds at its minute, not one millisecond before.
    void venceAlMinutoJusto_data() {
        QTest::addColumn<int>("minutos");
        QTest::addColumn<QString>("vence");
        QTest::newRow("a la hora") << 0 << "2025-03-10 10:00";
        QTest::newRow("5 minutos") << 5 << "2025-03-10 09:55";
        QTest::newRow("15 minutos") << 15 << "2025-03-10 09:45";
        QTest::newRow("30 minutos") << 30 << "2025-03-10 09:30";
        QTest::newRow("1 hora") << 60 << "2025-03-10 09:00";
        QTest::newRow("1 día") << 1440 << "2025-03-09 10:00";
    }
    void venceAlMinutoJusto() {
        QFETCH(int, minutos);
        QFETCH(QString, vence);
        const RegistroPtr r = cita("2025-03-10", "10:00", minutos);
        // Same start as the other one, so if it reminded by mistake the list and the signal count
        // below would both show two.
        cita("2025-03-10", "10:00", json::value()); // no reminder
        AvisosCitas& a = empezar();
        QSignalSpy nuevos(&a, &AvisosCitas::nuevos);
        hasta(vence, 1);
        QVERIFY(a.pendientes().isEmpty());
        QCOMPARE(nuevos.count(), 0);
        reloj().avanzar(1);
        // The key is made from the record's id and the start of the occurrence, not from the due
        // time: it holds 10:00 even when the reminder comes at 09:55 or the day before.
        QCOMPARE(claves(a.pendientes()),
                 QStringList{claveAviso(r->id, QDateTime::fromMSecsSinceEpoch(ms("2025-03-10 10:00")))});
        QCOMPARE(a.pendientes().first().titulo, QStringLiteral("Visita"));
        QCOMPARE(a.pendientes().first().venceMs, ms(vence));
        QCOMPARE(nuevos.count(), 1);
        // Nothing more comes for it: it is there until the user answers it.
        hasta("2025-03-11 12:00");
        // In the one-day row this is 50 hours after the due time. The one-day limit on late
        // reminders decides what may appear, and does not remove one already showing.
        QCOMPARE(a.pendientes().size(), 1);
        QCOMPARE(nuevos.count(), 1);
    }

    // Each date of a series has a key of its own, so dismissing the 10th leaves the later ones
    // alone.
    void cadaOcurrenciaDeUnaSerie() {
        json::object mas;
        mas["repetir"] = "Cada semana";
        mas["excepciones"] = json::array{"2025-03-17"};
        const RegistroPtr r = cita("2025-03-10", "10:00", 15, mas);
        AvisosCitas& a = empezar();
        QSignalSpy nuevos(&a, &AvisosCitas::nuevos);
        hasta("2025-03-10 09:45");
        QCOMPARE(nuevos.count(), 1);
        a.descartar(a.pendientes().first().clave());
        // The 17th was taken out of the series: the 24th is next.
        hasta("2025-03-24 09:45", 1);
        // Still one signal at a millisecond before 09:45 on the 24th; a reminder for the 17th
        // would have made it two.
        QCOMPARE(nuevos.count(), 1);
        QVERIFY(a.pendientes().isEmpty());
        reloj().avanzar(1);
        QCOMPARE(nuevos.count(), 2);
        QCOMPARE(a.pendientes().first().inicio.date(), QDate(2025, 3, 24));
        QCOMPARE(a.pendientes().first().id, r->id);
    }

    void posponer() {
        cita("2025-03-07", "10:00", 15);
        AvisosCitas& a = empezar();
        hasta("2025-03-07 09:45");
        QCOMPARE(a.pendientes().size(), 1);
        // Attached after the first reminder has come, so it counts only the returns.
        QSignalSpy nuevos(&a, &AvisosCitas::nuevos);
        a.posponer(a.pendientes().first().clave());
        QVERIFY(a.pendientes().isEmpty());
        // Postponing counts from the moment of the answer: put off at 09:45 it returns at 09:50,
        // and put off then, at 09:55. Each return is announced again as new.
        reloj().avanzar(AvisosCitas::kMsPosponer - 1);
        QVERIFY(a.pendientes().isEmpty());
        reloj().avanzar(1);
        QCOMPARE(a.pendientes().size(), 1);
        QCOMPARE(nuevos.count(), 1);
        // Postponed again and again, always five minutes more.
        a.posponer(a.pendientes().first().clave());
        reloj().avanzar(AvisosCitas::kMsPosponer);
        QCOMPARE(a.pendientes().size(), 1);
        QCOMPARE(nuevos.count(), 2);
    }

    // The dismissal has to survive both an edit and a restart. It does so because it is kept by
    // key in the store's local values, and neither the id nor the start changes here.
    void descartadoNoVuelve() {
        const RegistroPtr r = cita("2025-03-07", "10:00", 15);
        AvisosCitas& a = empezar();
        hasta("2025-03-07 09:45");
        const QString clave = a.pendientes().first().clave();
        a.descartar(clave);
        QVERIFY(a.pendientes().isEmpty());
        QCOMPARE(descartadosGuardados(), QStringList{clave});
        // An edit of the appointment that keeps its time, and a start of the program again.
        json::object d = r->datos;
        d["lugar"] = "Oficina";
        Almacen::yo().guardar("cita", d, r->id);
        asentar();
        QVERIFY(a.pendientes().isEmpty());
        hasta("2025-03-07 09:50");
        // At 09:50 the reminder is five minutes overdue, well inside the day in which a start
        // would bring it back, so only the saved dismissal keeps it away.
        AvisosCitas& otra = reiniciar();
        QVERIFY(otra.pendientes().isEmpty());
        QVERIFY(otra.descartado(clave));
    }

    // A reminder that came while the program was closed, less than a day ago, comes at start.
    void perdidoMientrasCerrado_data() {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<int>("minutos");
        QTest::addColumn<bool>("viene");
        QTest::newRow("hace un rato, ya empezada") << "2025-03-07 08:00" << 15 << true;
        // What counts is the age of the due time, not of the appointment. Now is 09:15:30 on the
        // 7th: a start at 09:31 was due at 09:16 the day before, 30 seconds short of a day, and
        // comes. A start at 09:29 was due at 09:14, a minute and a half over, and does not.
        QTest::newRow("hace casi un día") << "2025-03-06 09:31" << 15 << true;
        QTest::newRow("hace más de un día") << "2025-03-06 09:29" << 15 << false;
        QTest::newRow("un día antes, mañana") << "2025-03-08 09:00" << 1440 << true;
        QTest::newRow("ayer, avisada hace dos días") << "2025-03-06 10:00" << 1440 << false;
    }
    void perdidoMientrasCerrado() {
        QFETCH(QString, inicio);
        QFETCH(int, minutos);
        QFETCH(bool, viene);
        // Splits "2025-03-07 08:00" into its date, the first ten characters, and its time, after
        // the space.
        cita(inicio.left(10), inicio.mid(11), minutos);
        AvisosCitas& a = empezar();
        QCOMPARE(a.pendientes().size(), viene ? 1 : 0);
        if (!viene) return;
        // Once: answered, it does not come at the next start.
        a.descartar(a.pendientes().first().clave());
        reloj().avanzar(60 * 1000);
        QVERIFY(reiniciar().pendientes().isEmpty());
    }

    // Without a time, an appointment reminds from the start of its day.
    void sinHora_data() {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<int>("minutos");
        QTest::addColumn<QString>("vence"); // empty: already at start
        // The day starts at midnight, so this one was due at 00:00, a little over nine hours ago,
        // and is there at once. Tomorrow's with a day's notice falls on that same midnight.
        QTest::newRow("hoy, a la hora: al abrir") << "2025-03-07" << 0 << "";
        QTest::newRow("mañana, un día antes: al abrir") << "2025-03-08" << 1440 << "";
        QTest::newRow("el lunes, a la hora") << "2025-03-10" << 0 << "2025-03-10 00:00";
        QTest::newRow("el lunes, un día antes") << "2025-03-10" << 1440 << "2025-03-09 00:00";
    }
    void sinHora() {
        QFETCH(QString, fecha);
        QFETCH(int, minutos);
        QFETCH(QString, vence);
        const RegistroPtr r = cita(fecha, "", minutos);
        AvisosCitas& a = empezar();
        if (!vence.isEmpty()) {
            QVERIFY(a.pendientes().isEmpty());
            hasta(vence, 1);
            QVERIFY(a.pendientes().isEmpty());
            reloj().avanzar(1);
        }
        QCOMPARE(a.pendientes().size(), 1);
        QVERIFY(a.pendientes().first().todoElDia);
        QCOMPARE(a.pendientes().first().inicio.date(), QDate::fromString(fecha, Qt::ISODate));
    }

    // The computer slept for two days: what fell due more than a day ago is too late to tell.
    void trasDormirDosDias() {
        cita("2025-03-07", "10:00", 15);
        const RegistroPtr reciente = cita("2025-03-09", "12:30", 60);
        AvisosCitas& a = empezar();
        QVERIFY(a.pendientes().isEmpty());
        // Time jumps, without the timers firing on the way, as after a suspension.
        reloj().fijar(ms("2025-03-09 12:00"));
        // Any change in the store makes the reminders look at the clock again, even a record that
        // is no appointment.
        Almacen::yo().guardar("tarea", {{"titulo", "Despertar"}});
        asentar();
        QCOMPARE(
            claves(a.pendientes()),
            QStringList{claveAviso(reciente->id, QDateTime::fromMSecsSinceEpoch(ms("2025-03-09 12:30")))});
    }

    // Another computer moves an appointment whose reminder shows: the reminder goes, and the new
    // time reminds; one put in the next ten minutes reminds at once.
    void otroEquipoMueveLaCita() {
        const RegistroPtr r = cita("2025-03-07", "09:30", 15);
        AvisosCitas& a = empezar();
        QCOMPARE(a.pendientes().size(), 1); // due at 09:15
        QSignalSpy nuevos(&a, &AvisosCitas::nuevos);
        json::object d = r->datos;
        d["hora"] = "11:00";
        desdeOtroEquipo(r->id, d);
        asentar();
        // Makes sure the merge itself took the new time before judging what the reminders did with
        // it.
        QCOMPARE(Almacen::yo().porId(r->id)->s("hora"), QStringLiteral("11:00"));
        QVERIFY(a.pendientes().isEmpty());
        hasta("2025-03-07 10:45", 1);
        QCOMPARE(nuevos.count(), 0);
        reloj().avanzar(1);
        QCOMPARE(nuevos.count(), 1);
        QCOMPARE(a.pendientes().first().inicio.time(), QTime(11, 0));

        // Saved at 10:45 with a due time of 10:40, already past, so it is announced without the
        // clock moving.
        const RegistroPtr pronto = cita("2025-03-07", "10:55", 15);
        asentar();
        QCOMPARE(nuevos.count(), 2);
        QCOMPARE(a.pendientes().size(), 2);
        // Deleted: gone from the list.
        Almacen::yo().borrar(pronto->id);
        asentar();
        QCOMPARE(a.pendientes().size(), 1);
    }

    // Values from another computer that this one cannot read: nothing breaks, nothing reminds,
    // and the good ones beside them still do.
    void valoresAjenos() {
        // The null case ends up as a record with no `aviso` at all, since `cita` leaves nulls out.
        for (const char* v : {"\"mucho\"", "-30", "1e300", "{\"a\":1}", "[]", "null", "9223372036854775807"})
            cita("2025-03-07", "10:00", json::parse(v));
        json::object raro;
        raro["repetir"] = "Cada semana";
        // An exceptions value of the wrong type counts as no exceptions; the series goes on and
        // reminds at 10:15.
        raro["excepciones"] = "no es una lista";
        cita("2025-03-07", "10:30", 15, raro);
        cita("el martes", "10:00", 15);
        cita("2025-03-07", "25:99", 15);
        AvisosCitas& a = empezar();
        // And through a synchronisation pass, which keeps them as they came.
        desdeOtroEquipo("ajena-1",
                        {{"titulo", "X"}, {"fecha", "2025-03-07"}, {"hora", "10:00"}, {"aviso", "pronto"}});
        desdeOtroEquipo("ajena-2",
                        {{"titulo", "Y"}, {"fecha", "2025-03-07"}, {"hora", "10:40"}, {"aviso", 30}});
        asentar();
        hasta("2025-03-07 10:15");
        QCOMPARE(a.pendientes().size(), 2);
        // The 10:30 appointment is first although the other, due at 10:10, fell due five minutes
        // earlier: the list does not go by due time.
        QCOMPARE(a.pendientes().first().inicio.time(), QTime(10, 30));
        QCOMPARE(a.pendientes().last().id, QStringLiteral("ajena-2"));
        QCOMPARE(Almacen::yo().porId("ajena-1")->s("aviso"), QStringLiteral("pronto"));
        // A value that cannot be read is neither corrected nor marked as changed here, so the
        // other computer's data stays as it was.
        QVERIFY(!Almacen::yo().porId("ajena-1")->sucio);
        // A damaged local list of dismissed ones is no list.
        Almacen::yo().guardarLocal("avisosDescartados", "{no es json");
        // With no readable dismissals nothing is held back, and both are less than a day overdue,
        // so both come again.
        QCOMPARE(reiniciar().pendientes().size(), 2);
    }

    // A few appointments change among many: only those are read again.
    void sigueAlAlmacenSinRecorrerlo() {
        // Spread over 30 days from 10 March. As 30 is even, a day's offset has the parity of `k`:
        // the 10th gets only reminders at the hour itself, which makes 10:00 that day the earliest
        // due time, and the 11th only 15-minute ones.
        for (int k = 0; k < 200; ++k)
            cita(QDate(2025, 3, 10).addDays(k % 30).toString(Qt::ISODate), "10:00", k % 2 ? 15 : 0);
        AvisosCitas& a = empezar();
        QCOMPARE(a.plan()->planificadas(), size_t(200));
        const RegistroPtr r = cita("2025-03-08", "12:00", 30);
        asentar();
        QCOMPARE(a.plan()->planificadas(), size_t(201));
        // 12:00 less 30 minutes, ahead of the other 200. Once it is deleted the next due time must
        // fall back to the 10th, so the plan cannot keep a stale one.
        QCOMPARE(a.plan()->proximo().value_or(0), ms("2025-03-08 11:30"));
        Almacen::yo().borrar(r->id);
        asentar();
        QCOMPARE(a.plan()->planificadas(), size_t(200));
        QCOMPARE(a.plan()->proximo().value_or(0), ms("2025-03-10 10:00"));
    }
};

// Gives the tests a `QCoreApplication`, which `asentar` needs to turn the event loop, without
// requiring a display.
QTEST_GUILESS_MAIN(TestAvisosCitas)
#include "test_avisos_citas.moc"
