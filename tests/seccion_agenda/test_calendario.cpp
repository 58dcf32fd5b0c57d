// The calendar file read back by libical's own parser: which entries it holds, their times and
// zone, and whether each repeating appointment's rule gives exactly the days the agenda shows.
#include "datos/almacen.h"
#include "disco_pequeno.h"
#include "entorno_prueba.h"
#include "seccion_agenda/calendario.h"
#include "seccion_agenda/contenido_dia.h"
#include "seguros/exportar.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>
#include <libical/ical.h>

namespace {

// Deleter for the unique_ptr below. Freeing the top component frees its whole tree, so the inner
// components found by walking it must not be freed on their own.
struct Libre {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Calendario = std::unique_ptr<icalcomponent, Libre>;

// The parser reads up to a terminating NUL, which QByteArray keeps after its data. The result owns
// the tree; initTestCase checks it for null before anything is looked up in it.
Calendario leer(const QByteArray& texto) {
    return Calendario(icalparser_parse_string(texto.constData()));
}

// The entries by UID.
QMap<QString, icalcomponent*> porUid(icalcomponent* cal) {
    // The values are borrowed from `cal` and end with it, so the caller keeps the calendar alive
    // while it uses the map. Two entries with one UID would leave a single key here, which is why
    // `entradas` counts the components too.
    QMap<QString, icalcomponent*> res;
    for (icalcomponent_kind k : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT})
        for (icalcomponent* c = icalcomponent_get_first_component(cal, k); c;
             c = icalcomponent_get_next_component(cal, k))
            res.insert(QString::fromUtf8(icalcomponent_get_uid(c)), c);
    return res;
}

// Gives the value as the file writes it, so text comes back with its escapes; the decoded text
// comes from libical's own getters. A missing property gives an empty string, so a comparison
// fails instead of dereferencing null.
QString texto(icalcomponent* c, icalproperty_kind k) {
    icalproperty* p = icalcomponent_get_first_property(c, k);
    return p ? QString::fromUtf8(icalproperty_get_value_as_string(p)) : QString();
}

// A missing property and a property without a TZID both give an empty string, so comparing with a
// zone name checks for both.
QString tzid(icalcomponent* c, icalproperty_kind k) {
    icalproperty* p = icalcomponent_get_first_property(c, k);
    icalparameter* z = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
    return z ? QString::fromUtf8(icalparameter_get_tzid(z)) : QString();
}

// Drops the time of day, so that timed and all-day entries can be compared by their days alone.
QDate diaDe(const icaltimetype& t) {
    return QDate(t.year, t.month, t.day);
}

// Starts from the null date, which is already marked as a date without a time; a range bound made
// here therefore stands at the day's midnight. Qt and libical both count months from 1, so no
// shift is needed.
icaltimetype comoIcal(const QDate& d) {
    icaltimetype t = icaltime_null_date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    return t;
}

// The days on which the entry falls between `desde` and `hasta`, by its rule and exceptions as
// libical expands them.
QSet<QDate> diasDe(icalcomponent* c, const QDate& desde, const QDate& hasta) {
    QSet<QDate> dias;
    // libical calls back through a plain C function pointer, so the lambda can capture nothing and
    // the set travels through the void pointer. The call is synchronous, so a pointer to the local
    // set is enough.
    icalcomponent_foreach_recurrence(
        c, comoIcal(desde), comoIcal(hasta),
        [](icalcomponent*, struct icaltime_span* span, void* datos) {
            // The day is read without a zone. The timed entries checked this way start at 09:00 or
            // 10:00, and Madrid is one or two hours ahead of UTC, so the day is the same in either
            // reading.
            const icaltimetype t = icaltime_from_timet_with_zone(span->start, 0, nullptr);
            static_cast<QSet<QDate>*>(datos)->insert(diaDe(t));
        },
        &dias);
    return dias;
}

} // namespace

// One set of records is stored and one calendar parsed in initTestCase, and most slots only look
// into that result. Slots that need another period or changed data build a calendar of their own.
// Qt Test runs the slots in the order they are declared, and `uidsEstables` changes the stored
// weekly appointment, so slots after it see the new title in the store while `m_cal` still holds
// the old one.
class TestCalendario : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_e;
    QMap<QString, QString> m_id; // fixture name → record id
    // Owns the parsed tree that the pointers in `m_uid` lead into.
    Calendario m_cal;
    // Looking up a missing key with operator[] adds it with a null pointer. `entradas` is the
    // first slot and compares the keys before any such lookup, and `uidsEstables` compares them
    // again later.
    QMap<QString, icalcomponent*> m_uid;

    // Stores a record and notes its id under a fixture name, since the tests need it later: the
    // calendar's UIDs are made from these ids. The id is also returned for records that refer to
    // another, as the policy does to its client.
    QString guardar(const QString& nombre, const char* tipo, json::object datos) {
        const QString id = Almacen::yo().guardar(QString::fromUtf8(tipo), datos)->id;
        m_id.insert(nombre, id);
        return id;
    }

private slots:
    void initTestCase() {
        m_e = std::make_unique<EntornoPrueba>(); // today 2025-03-07, Madrid
        // 2025-03-03 is a Monday. Of the four exceptions just 2025-03-10 may reach the file: the
        // others are a text that is no date, a number, and a Monday before the series starts.
        guardar("semanal", "cita",
                {{"titulo", "Reunión semanal"},
                 {"fecha", "2025-03-03"},
                 {"hora", "10:00"},
                 {"horaFin", "11:30"},
                 {"lugar", "Oficina"},
                 {"repetir", "Cada semana"},
                 {"excepciones", json::array{"2025-03-10", "basura", 5, "2025-02-24"}},
                 {"aviso", 15}});
        // Without "hora" this becomes an all-day entry. Starting on the 31st, it must skip the
        // shorter months, and 2025-05-31 is taken out as well.
        guardar("mensual31", "cita",
                {{"titulo", "Cierre de mes"},
                 {"fecha", "2025-01-31"},
                 {"repetir", "Cada mes"},
                 {"excepciones", json::array{"2025-05-31"}}});
        // Begins before the exported period and next falls on 2028-02-29, long after its end. It
        // is expected in the file all the same, because a repeating entry is written with its rule
        // and not day by day.
        guardar("bisiesto", "cita",
                {{"titulo", "Cada cuatro años"},
                 {"fecha", "2024-02-29"},
                 {"hora", "09:00"},
                 {"repetir", "Cada año"}});
        // Three details are tried at once: an end earlier than the start, a reminder given as
        // text, and notes with a line break and a semicolon, which iCalendar text must escape.
        guardar("suelta", "cita",
                {{"titulo", "Firma"},
                 {"fecha", "2025-03-20"},
                 {"hora", "09:00"},
                 {"horaFin", "08:00"},
                 {"aviso", "15"},
                 {"notas", "Llevar DNI\nY recibo; \"original\""}});
        // 1.5 is a number but not a whole count of minutes, so this entry must come out without an
        // alarm. Its date lies inside twelve months but outside the single month of `periodo`.
        guardar("verano", "cita",
                {{"titulo", "Verano"}, {"fecha", "2025-07-01"}, {"hora", "10:00"}, {"aviso", 1.5}});
        // One day before the start of the period and not repeating, so it is left out.
        guardar("pasada", "cita", {{"titulo", "Pasada"}, {"fecha", "2025-03-06"}, {"hora", "10:00"}});
        // Twelve months from 2025-03-07 end on 2026-03-07, and this appointment on that very day
        // is expected to be left out: the end of the period is exclusive.
        guardar("lejana", "cita", {{"titulo", "Lejana"}, {"fecha", "2026-03-07"}});
        // A date not written as yyyy-MM-dd gives no starting day, so not even the weekly rule can
        // bring the record into the file.
        guardar("sinFecha", "cita",
                {{"titulo", "Sin fecha"}, {"fecha", "07/03/2025"}, {"repetir", "Cada semana"}});
        guardar("tarea", "tarea",
                {{"titulo", "Llamar a Ana"},
                 {"fecha", "2025-03-10"},
                 {"prioridad", "Alta"},
                 {"categoria", "Clientes"},
                 {"hecha", false}});
        // Overdue and without a "hecha" field. It still counts as pending, so it must be exported
        // although its date is before the start.
        guardar("vencida", "tarea", {{"titulo", "Atrasada"}, {"fecha", "2025-02-01"}, {"prioridad", "Baja"}});
        guardar("hecha", "tarea", {{"titulo", "Hecha"}, {"fecha", "2025-03-10"}, {"hecha", true}});
        guardar("tareaSinFecha", "tarea", {{"titulo", "Algún día"}, {"fecha", ""}});
        guardar("cumple", "aniversario",
                {{"nombre", "Ana Pérez"}, {"tipo", "Cumpleaños"}, {"dia", 29}, {"mes", 2}, {"anio", 1980}});
        // A year of 0 stands for no year: the expected summary has none and there is no age.
        guardar("santo", "aniversario",
                {{"nombre", "Isidro"}, {"tipo", "Santo"}, {"dia", 15}, {"mes", 5}, {"anio", 0}});
        // 31 April does not exist in any year, so no entry may be made from it.
        guardar("imposible", "aniversario", {{"nombre", "Nadie"}, {"dia", 31}, {"mes", 4}});
        const QString cliente = guardar(
            "cliente", "cliente", {{"nombre", "Ana"}, {"apellidos", "Pérez"}, {"telefono", "910000000"}});
        // Yearly from 2024-04-15, so the renewal inside the period is 2025-04-15. The premium is
        // text with a decimal comma, and `renovaciones` expects it as 350,50.
        guardar("poliza", "poliza",
                {{"clienteId", aJ(cliente)},
                 {"ramo", "Automóvil"},
                 {"compania", "AXA"},
                 {"matricula", "1234ABC"},
                 {"numero", "A-1"},
                 {"vencimiento", "2024-04-15"},
                 {"renovacion", "Anual"},
                 {"prima", "350,5"}});

        // The work is in two steps, gathering the entries and then writing them as text. `fichero`
        // relies on this split to compare the text with the bytes on disk.
        const DatosCalendario d = prepararCalendario(QDate(2025, 3, 7), 12);
        const QByteArray t = textoCalendario(d);
        // iCalendar lines end in CR LF, the last one included. libical's parser is lenient about
        // line ends, so this is checked on the raw bytes before parsing.
        QVERIFY(t.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(t.endsWith("END:VCALENDAR\r\n"));
        m_cal = leer(t);
        QVERIFY(m_cal);
        QCOMPARE(icalcomponent_isa(m_cal.get()), ICAL_VCALENDAR_COMPONENT);
        m_uid = porUid(m_cal.get());
    }
    // Runs after the last test. The environment is kept until here because later slots still read
    // and change its store; the pointers in `m_uid` are dead once `m_cal` is reset.
    void cleanupTestCase() {
        m_cal.reset();
        m_e.reset();
    }

    void entradas() {
        const QString poliza = m_id["poliza"];
        // Ten of the stored records give an entry. A renewal's UID is the policy id plus its date,
        // the others use the record id alone. Both lists are sorted because the ids decide the
        // order of the map's keys.
        QStringList esperadas = {m_id["semanal"], m_id["mensual31"],   m_id["bisiesto"], m_id["suelta"],
                                 m_id["verano"],  m_id["tarea"],       m_id["vencida"],  m_id["cumple"],
                                 m_id["santo"],   poliza + "-20250415"};
        QStringList halladas = m_uid.keys();
        esperadas.sort();
        halladas.sort();
        QCOMPARE(halladas, esperadas);
        QCOMPARE(icalcomponent_isa(m_uid[m_id["tarea"]]), ICAL_VTODO_COMPONENT);
        QCOMPARE(icalcomponent_isa(m_uid[m_id["vencida"]]), ICAL_VTODO_COMPONENT);
        // 8 events and 2 tasks make the 10 keys above. A UID used twice would raise a count here
        // while the map still showed ten.
        QCOMPARE(icalcomponent_count_components(m_cal.get(), ICAL_VEVENT_COMPONENT), 8);
        QCOMPARE(icalcomponent_count_components(m_cal.get(), ICAL_VTODO_COMPONENT), 2);
    }

    void citaConHora() {
        icalcomponent* c = m_uid[m_id["semanal"]];
        QCOMPARE(texto(c, ICAL_SUMMARY_PROPERTY), "Reunión semanal");
        QCOMPARE(texto(c, ICAL_LOCATION_PROPERTY), "Oficina");
        // A local time without a trailing Z: the hour is the one typed, and the TZID beside it
        // says where it holds. Written in UTC, a weekly 10:00 would shift by an hour when summer
        // time begins.
        QCOMPARE(texto(c, ICAL_DTSTART_PROPERTY), "20250303T100000");
        QCOMPARE(tzid(c, ICAL_DTSTART_PROPERTY), "Europe/Madrid");
        QCOMPARE(texto(c, ICAL_DTEND_PROPERTY), "20250303T113000");
        QCOMPARE(tzid(c, ICAL_DTEND_PROPERTY), "Europe/Madrid");
        QCOMPARE(texto(c, ICAL_RRULE_PROPERTY), "FREQ=WEEKLY");
        // The days taken out after the start, as that day's start time; the rest ignored.
        QStringList ex;
        // The exceptions may be spread over several EXDATE properties, so all of them are gathered
        // before the list is compared.
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
            ex << QString::fromUtf8(icalproperty_get_value_as_string(p));
            QCOMPARE(QString::fromUtf8(
                         icalparameter_get_tzid(icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))),
                     "Europe/Madrid");
        }
        // An EXDATE cancels an occurrence when it matches that occurrence's start, so 2025-03-10
        // has to carry 10:00 and the zone of DTSTART.
        QCOMPARE(ex, QStringList{"20250310T100000"});
        icalcomponent* alarma = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT);
        QVERIFY(alarma);
        const icaltriggertype disparo =
            icalproperty_get_trigger(icalcomponent_get_first_property(alarma, ICAL_TRIGGER_PROPERTY));
        // The trigger is relative to the start and negative means before it: 15 minutes are -900
        // seconds.
        QCOMPARE(icaldurationtype_as_int(disparo.duration), -15 * 60);
        QCOMPARE(texto(alarma, ICAL_ACTION_PROPERTY), "DISPLAY");
    }

    void citaSuelta() {
        icalcomponent* c = m_uid[m_id["suelta"]];
        // The raw value shows the escapes, a backslash before the n and the semicolon but none
        // before the quotes; the next check shows that a reader gets back the text as typed.
        QCOMPARE(texto(c, ICAL_DESCRIPTION_PROPERTY), "Llevar DNI\\nY recibo\\; \"original\"");
        QCOMPARE(QString::fromUtf8(icalcomponent_get_description(c)), "Llevar DNI\nY recibo; \"original\"");
        QVERIFY(!icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)); // an end before the start
        QVERIFY(!icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY));
        // "aviso" as text, or not a whole number of minutes: no reminder is made up.
        QVERIFY(!icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT));
        QVERIFY(!icalcomponent_get_first_component(m_uid[m_id["verano"]], ICAL_VALARM_COMPONENT));
    }

    void todoElDia() {
        icalcomponent* c = m_uid[m_id["mensual31"]];
        QCOMPARE(texto(c, ICAL_DTSTART_PROPERTY), "20250131");
        QVERIFY(icalcomponent_get_dtstart(c).is_date);
        // DTEND is exclusive, so an all-day entry on 31 January ends on 1 February.
        QCOMPARE(texto(c, ICAL_DTEND_PROPERTY), "20250201");
        QCOMPARE(texto(c, ICAL_RRULE_PROPERTY), "FREQ=MONTHLY");
        QCOMPARE(texto(c, ICAL_EXDATE_PROPERTY), "20250531");
        // The exception must be a date like DTSTART; one with a time would not match an all-day
        // occurrence.
        QVERIFY(icalproperty_get_exdate(icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY)).is_date);
    }

    // Every repeating appointment falls on exactly the days the agenda shows it on, month ends,
    // leap years and the days taken out included.
    void reglasComoLaAgenda_data() {
        QTest::addColumn<QString>("nombre");
        QTest::newRow("semanal con excepción") << "semanal";
        QTest::newRow("el 31 de cada mes") << "mensual31";
        QTest::newRow("29 de febrero") << "bisiesto";
        QTest::newRow("suelta") << "suelta";
    }
    void reglasComoLaAgenda() {
        QFETCH(QString, nombre);
        const RegistroPtr r = Almacen::yo().porId(m_id[nombre]);
        // The range holds two leap days, 2024-02-29 and 2028-02-29. It ends on a Monday on which
        // the weekly series also falls: the loop stops before it, and the bound given to libical
        // is that day's midnight, ahead of the 10:00 start.
        const QDate desde(2024, 1, 1), hasta(2029, 1, 1);
        QSet<QDate> agenda;
        for (QDate d = desde; d < hasta; d = d.addDays(1))
            if (citaEnDia(*r, d)) agenda.insert(d);
        // Two empty sets would also compare equal, so at least one day is required.
        QVERIFY(agenda.size() >= 1);
        QCOMPARE(diasDe(m_uid[m_id[nombre]], desde, hasta), agenda);
    }

    // Madrid's own offsets in winter and in summer, from the zone the file carries.
    void zona() {
        icalcomponent* vz = icalcomponent_get_first_component(m_cal.get(), ICAL_VTIMEZONE_COMPONENT);
        QVERIFY(vz);
        QCOMPARE(texto(vz, ICAL_TZID_PROPERTY), "Europe/Madrid");
        icaltimezone* z = icaltimezone_new();
        // The zone takes ownership of the component it is given, while the original belongs to
        // `m_cal`; the clone avoids freeing it twice.
        QVERIFY(icaltimezone_set_component(z, icalcomponent_new_clone(vz)));
        struct Caso {
            QDate dia;
            int hora, utc;
        };
        // Winter is UTC+1 and summer UTC+2, so 10:00 is 9 or 8 in UTC. On 2025-03-30 clocks go
        // from 2:00 to 3:00, making 3:00 the first summer hour, 1:00 UTC. By noon on 2025-10-26
        // winter time is back and 12:00 is 11:00 UTC.
        for (const Caso& k : {Caso{{2025, 1, 15}, 10, 9}, Caso{{2025, 7, 1}, 10, 8},
                              Caso{{2025, 3, 30}, 3, 1}, Caso{{2025, 10, 26}, 12, 11}}) {
            icaltimetype t = icaltime_null_time();
            t.year = k.dia.year();
            t.month = k.dia.month();
            t.day = k.dia.day();
            t.hour = k.hora;
            icaltimezone_convert_time(&t, z, icaltimezone_get_utc_timezone());
            QVERIFY2(t.hour == k.utc, qPrintable(QStringLiteral("%1 %2:00 da %3:00 UTC")
                                                     .arg(k.dia.toString(Qt::ISODate))
                                                     .arg(k.hora)
                                                     .arg(t.hour)));
        }
        icaltimezone_free(z, 1);
    }

    void tareas() {
        icalcomponent* c = m_uid[m_id["tarea"]];
        QCOMPARE(texto(c, ICAL_SUMMARY_PROPERTY), "Llamar a Ana");
        QCOMPARE(texto(c, ICAL_DUE_PROPERTY), "20250310");
        QCOMPARE(texto(c, ICAL_STATUS_PROPERTY), "NEEDS-ACTION");
        // In iCalendar 1 is the highest priority and 9 the lowest, so "Alta" gives 1 and "Baja"
        // gives 9.
        QCOMPARE(texto(c, ICAL_PRIORITY_PROPERTY), "1");
        QCOMPARE(texto(c, ICAL_CATEGORIES_PROPERTY), "Clientes");
        QCOMPARE(texto(m_uid[m_id["vencida"]], ICAL_PRIORITY_PROPERTY), "9");
    }

    void aniversarios() {
        icalcomponent* c = m_uid[m_id["cumple"]];
        QCOMPARE(texto(c, ICAL_SUMMARY_PROPERTY), "Cumpleaños: Ana Pérez (1980)");
        // The age belongs to the next real occurrence: the first 29 February after 2025-03-07 is
        // in 2028, and 2028 - 1980 = 48.
        QCOMPARE(QString::fromUtf8(icalcomponent_get_description(c)), "48 años el 29/02/2028.");
        QCOMPARE(texto(c, ICAL_DTSTART_PROPERTY), "19800229");
        QCOMPARE(texto(c, ICAL_RRULE_PROPERTY), "FREQ=YEARLY");
        // Transparent entries do not mark the day as busy in a calendar program.
        QCOMPARE(texto(c, ICAL_TRANSP_PROPERTY), "TRANSPARENT");
        QCOMPARE(diasDe(c, QDate(2025, 1, 1), QDate(2030, 1, 1)), (QSet<QDate>{{2028, 2, 29}}));
        // Without a year: from its first day on or after the start, and no age.
        icalcomponent* s = m_uid[m_id["santo"]];
        QCOMPARE(texto(s, ICAL_SUMMARY_PROPERTY), "Santo: Isidro");
        QCOMPARE(texto(s, ICAL_DTSTART_PROPERTY), "20250515");
        QVERIFY(!icalcomponent_get_first_property(s, ICAL_DESCRIPTION_PROPERTY));
    }

    void renovaciones() {
        icalcomponent* c = m_uid[m_id["poliza"] + "-20250415"];
        // A missing UID gives a null pointer from the map, so it is checked before libical is
        // handed the component.
        QVERIFY(c);
        QCOMPARE(QString::fromUtf8(icalcomponent_get_summary(c)),
                 "Renovación: Pérez, Ana · Automóvil · AXA · 1234ABC");
        QCOMPARE(QString::fromUtf8(icalcomponent_get_description(c)),
                 "Póliza: A-1\nPrima: 350,50\u00A0€\nTeléfono: 910000000");
        QCOMPARE(texto(c, ICAL_DTSTART_PROPERTY), "20250415");
        // A renewal is a single event although the policy renews every year; the date in its UID
        // keeps one year's entry apart from the next.
        QVERIFY(!icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY));
    }

    // Made again after a change, every entry keeps its UID: a phone updates, not duplicates.
    void uidsEstables() {
        Almacen& a = Almacen::yo();
        const RegistroPtr r = a.porId(m_id["semanal"]);
        json::object d = r->datos;
        d["titulo"] = "Reunión movida";
        a.guardar("cita", d, r->id);
        // The clock moves on one hour so that a UID that depended on the time of export would
        // differ. The record is saved under its old id, so that part must stay the same.
        m_e->reloj().fijar(m_e->reloj().ahoraMs() + 3600 * 1000);
        Calendario otro = leer(textoCalendario(prepararCalendario(QDate(2025, 3, 7), 12)));
        const QMap<QString, icalcomponent*> uids = porUid(otro.get());
        QCOMPARE(uids.keys(), m_uid.keys());
        QCOMPARE(texto(uids[m_id["semanal"]], ICAL_SUMMARY_PROPERTY), "Reunión movida");
    }

    // A shorter period leaves out the appointment and the renewal beyond it; repeating entries
    // that started before stay.
    void periodo() {
        // One month ends on 2025-04-07: the appointment of 20 March is inside, the renewal of 15
        // April and the appointment of 1 July are not. The birthday stays although it next falls
        // in 2028.
        Calendario corto = leer(textoCalendario(prepararCalendario(QDate(2025, 3, 7), 1)));
        const QMap<QString, icalcomponent*> uids = porUid(corto.get());
        QVERIFY(uids.contains(m_id["semanal"]));
        QVERIFY(uids.contains(m_id["suelta"]));
        QVERIFY(!uids.contains(m_id["verano"]));
        QVERIFY(!uids.contains(m_id["poliza"] + "-20250415"));
        QVERIFY(uids.contains(m_id["cumple"]));
    }

    void fichero() {
        QDir().mkpath(carpetaDocumentos());
        const DatosCalendario d = prepararCalendario(QDate(2025, 3, 7), 12);
        ResultadoCalendario r = escribirCalendario(d);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.ruta, carpetaDocumentos() + QDir::separator() + "agenda_2025-03-07.ics");
        QFile f(r.ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), textoCalendario(d));
        // A folder in its place: the reason, and no path claimed.
        QVERIFY(QFile::remove(r.ruta));
        // A folder with the file's name makes the write fail whatever the user's permissions. The
        // file has to be removed first, or the folder could not be made.
        QVERIFY(QDir().mkpath(r.ruta));
        r = escribirCalendario(d);
        QVERIFY(!r.ok());
        QVERIFY(r.ruta.isEmpty());
        QVERIFY(r.error.contains("agenda_2025-03-07.ics"));
        QVERIFY(QDir().rmdir(carpetaDocumentos() + "/agenda_2025-03-07.ics"));
    }

    // A full disk: yesterday's file of the same name stays whole, and the failure is said.
    void discoLleno() {
        const QString docs = carpetaDocumentos();
        DiscoPequeno disco(docs);
        if (!disco.ok()) QSKIP(qPrintable(disco.motivo()));
        const DatosCalendario d = prepararCalendario(QDate(2025, 3, 7), 12);
        // This first write, with room on the disk, makes the file that the failed second write
        // must leave untouched.
        QVERIFY(escribirCalendario(d).ok());
        QFile f(docs + "/agenda_2025-03-07.ics");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray antes = f.readAll();
        f.close();
        QVERIFY(disco.llenar());
        const ResultadoCalendario r = escribirCalendario(d);
        QVERIFY(!r.ok());
        QVERIFY2(r.error.contains("disco lleno"), qPrintable(r.error));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), antes);
    }

    void aviso_data() {
        QTest::addColumn<QString>("valor"); // as JSON
        QTest::addColumn<int>("minutos");   // -1: none
        QTest::newRow("quince") << "15" << 15;
        QTest::newRow("a la hora") << "0" << 0;
        QTest::newRow("un día") << "1440" << 1440;
        // Stored as a floating-point number but whole, so it is accepted; 1.5 below is the same
        // type and is refused.
        QTest::newRow("entero en coma flotante") << "30.0" << 30;
        QTest::newRow("fracción") << "1.5" << -1;
        QTest::newRow("negativo") << "-5" << -1;
        QTest::newRow("enorme") << "1e300" << -1;
        QTest::newRow("texto") << "\"15\"" << -1;
        QTest::newRow("nulo") << "null" << -1;
        QTest::newRow("lista") << "[15]" << -1;
    }
    void aviso() {
        QFETCH(QString, valor);
        QFETCH(int, minutos);
        const json::value v = json::parse(valor.toStdString());
        const std::optional<int> m = avisoCita(&v);
        // -1 can stand for no reminder because a negative count is itself refused, as the row with
        // -5 shows. The null pointer below is the case of a record without the field.
        QCOMPARE(m.value_or(-1), minutos);
        QVERIFY(!avisoCita(nullptr));
    }
};

QTEST_GUILESS_MAIN(TestCalendario)
#include "test_calendario.moc"
