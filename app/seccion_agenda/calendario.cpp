/*
 * Turns agenda records into an iCalendar text in three stages. The picked records first become
 * plain EntradaCalendario values, one builder for each kind of record, where dates are filtered
 * and the Spanish wording is composed. `componente` then maps each entry to a libical event or
 * to-do, and `textoCalendario` hangs them from one calendar, next to the time zone that their
 * times refer to, and serialises it. `escribirCalendario` runs this chain and saves the result,
 * reporting failure through the returned value.
 */
#include "seccion_agenda/calendario.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "datos/almacen.h"
#include "datos/escritura_segura.h"
#include "seccion_agenda/contenido_dia.h"
#include "secciones/aniversarios.h"
#include "secciones/tareas.h"
#include "seguros/clientes.h"
#include "seguros/exportar.h"
#include "seguros/importes.h"
#include "seguros/renovaciones.h"

#include <QDir>
#include <cmath>
#include <libical/ical.h>
#include <memory>

namespace {

// The VTIMEZONE and the TZID of the timed properties share this text; a reader matches them by it,
// so they must not drift apart.
const char kZona[] = "Europe/Madrid";

using Entrada = EntradaCalendario;

// The texts must equal those of `repeticionesCita()` letter for letter. Any other text, "No se
// repite" and the empty one included, gives a single event.
EntradaCalendario::Repite repeticionDe(const QString& t) {
    if (t == u"Cada semana") return Entrada::Repite::semana;
    if (t == u"Cada mes") return Entrada::Repite::mes;
    if (t == u"Cada año") return Entrada::Repite::anio;
    return Entrada::Repite::no;
}

// Exactly five characters are asked for, so "9:30" or "09:30:00" gives an invalid time, and the
// appointment is exported as an all-day one.
QTime horaDe(const QString& t) {
    return t.size() == 5 ? QTime::fromString(t, QStringLiteral("HH:mm")) : QTime();
}

// "Ramo · Compañía · 1234ABC", leaving out what is empty.
QString unidos(const QStringList& partes) {
    QStringList l;
    for (const QString& p : partes)
        if (!p.trimmed().isEmpty()) l << p.trimmed();
    return l.join(QStringLiteral(" · "));
}

void citas(QList<Entrada>& res, const QList<RegistroPtr>& registros, const QDate& desde, const QDate& hasta) {
    for (const RegistroPtr& r : registros) {
        const QDate dia = r->f("fecha");
        if (r->id.isEmpty() || !dia.isValid() || dia >= hasta) continue;
        Entrada e;
        e.clase = Entrada::Clase::cita;
        e.repite = repeticionDe(r->s("repetir"));
        // Only a single appointment is dropped for being before the period. A weekly one begun
        // years ago may still fall in it, so it stays, with its original first day as the start of
        // the series.
        if (e.repite == Entrada::Repite::no && dia < desde) continue;
        e.uid = r->id;
        e.dia = dia;
        e.resumen = r->s("titulo");
        e.lugar = r->s("lugar");
        e.descripcion = r->s("notas");
        e.hora = horaDe(r->s("hora"));
        if (e.hora.isValid()) {
            const QTime fin = horaDe(r->s("horaFin"));
            // An end that is not later than the start is left out: 23:00 to 00:30 is exported with
            // its start alone, because both times are written on the same day.
            if (fin.isValid() && fin > e.hora) e.horaFin = fin;
        }
        // Exceptions earlier than the first day can match no occurrence, so they are not carried
        // over.
        if (e.repite != Entrada::Repite::no)
            for (const QDate& x : excepcionesCita(*r))
                if (x >= dia) e.excepciones.append(x);
        e.aviso = avisoCita(r->valor("aviso"));
        res.append(std::move(e));
    }
}

// An unknown or empty text gives 0, for which `componente` writes no priority.
int prioridadTarea(const QString& p) {
    if (p == QLatin1String("Alta")) return 1;
    if (p == QLatin1String("Normal")) return 5;
    if (p == QLatin1String("Baja")) return 9;
    return 0;
}

void tareas(QList<Entrada>& res, const QList<RegistroPtr>& registros, const QDate& hasta) {
    for (const RegistroPtr& r : registros) {
        const QDate dia = r->f("fecha");
        if (r->id.isEmpty() || !dia.isValid() || dia >= hasta || !tareaPendiente(*r)) continue;
        Entrada e;
        e.clase = Entrada::Clase::tarea;
        e.uid = r->id;
        e.dia = dia;
        e.resumen = r->s("titulo");
        e.descripcion = r->s("notas");
        e.categoria = r->s("categoria").trimmed();
        e.prioridad = prioridadTarea(r->s("prioridad"));
        res.append(std::move(e));
    }
}

// The first day from `desde` on that has this day and month (a 29 February waits for a leap
// year); invalid for a day no month has.
QDate primeraDesde(int mes, int dia, const QDate& desde) {
    // Eight years ahead are needed because 2100 is not a leap year: from 1 March 2096 the next 29
    // February is in 2104, the last year tried.
    for (int y = desde.year(); y <= desde.year() + 8; ++y)
        if (const QDate d(y, mes, dia); d.isValid() && d >= desde) return d;
    return {};
}

void aniversarios(QList<Entrada>& res, const QList<RegistroPtr>& registros, const QDate& desde) {
    for (const RegistroPtr& r : registros) {
        if (r->id.isEmpty() || !fechaAniversarioValida(*r)) continue;
        const int dia = int(r->i("dia"));
        const int mes = int(r->i("mes"));
        const qint64 anio = r->i("anio");
        // The series starts on the day itself when its year is known, otherwise on the first
        // occurrence from `desde` (a 29 February waits for a leap year).
        QDate inicio = anio >= 1 && anio <= 9999 ? QDate(int(anio), mes, dia) : QDate();
        // A known year in which the day does not exist counts as unknown: 29 February 1990 is no
        // date, so the series starts at the next real one and the title shows no year.
        const bool conAnio = inicio.isValid();
        const QDate proximo = primeraDesde(mes, dia, desde);
        if (!conAnio) inicio = proximo;
        if (!inicio.isValid()) continue; // a 31 April
        Entrada e;
        e.clase = Entrada::Clase::aniversario;
        e.uid = r->id;
        e.dia = inicio;
        e.repite = Entrada::Repite::anio;
        const QString tipo = r->s("tipo").trimmed();
        e.resumen = (tipo.isEmpty() ? QString() : tipo + QStringLiteral(": ")) + r->s("nombre");
        // The description is shared by the whole yearly series, so the age is written with the
        // date it belongs to. For 12 May 1980 exported from 1 May 2025 it reads "45 años el
        // 12/05/2025."
        if (conAnio) {
            e.resumen += QStringLiteral(" (%1)").arg(anio);
            // The age reached at the next one.
            if (proximo.isValid())
                e.descripcion = QStringLiteral("%1 años el %2.")
                                    .arg(proximo.year() - anio)
                                    .arg(proximo.toString(QStringLiteral("dd/MM/yyyy")));
        }
        const QString notas = r->s("notas").trimmed();
        if (!notas.isEmpty())
            e.descripcion += (e.descripcion.isEmpty() ? QString() : QStringLiteral("\n")) + notas;
        res.append(std::move(e));
    }
}

void renovaciones(QList<Entrada>& res, const QList<DatosCalendario::Renovada>& renovadas) {
    for (const DatosCalendario::Renovada& rv : renovadas) {
        const Registro& p = *rv.poliza;
        if (p.id.isEmpty()) continue;
        const RegistroPtr& c = rv.cliente;
        Entrada e;
        e.clase = Entrada::Clase::renovacion;
        // A period longer than a year can hold several renewals of one policy, so the id alone
        // would repeat. The date tells them apart: policy "p1" on 1 March 2025 gives
        // "p1-20250301".
        e.uid = p.id + QLatin1Char('-') + rv.fecha.toString(QStringLiteral("yyyyMMdd"));
        e.dia = rv.fecha;
        e.resumen = QStringLiteral("Renovación: ") + unidos({c ? nombreCliente(*c) : QString(), p.s("ramo"),
                                                             p.s("compania"), p.s("matricula")});
        if (Renovacion{rv.poliza, rv.fecha}.gestionada()) e.resumen += QStringLiteral(" (gestionada)");
        QStringList d;
        if (!p.s("numero").trimmed().isEmpty()) d << QStringLiteral("Póliza: ") + p.s("numero").trimmed();
        if (const QString prima = textoImporte(p.s("prima")); !prima.isEmpty())
            d << QStringLiteral("Prima: ") + prima;
        if (c) {
            const QString tel = unidos({c->s("telefono"), c->s("movil")});
            if (!tel.isEmpty()) d << QStringLiteral("Teléfono: ") + tel;
        }
        e.descripcion = d.join(QLatin1Char('\n'));
        res.append(std::move(e));
    }
}

// --- libical -------------------------------------------------------------------------------

struct Libre {
    // Freeing a component also frees the properties and components added to it, so only the root
    // of the tree may be held by a `Componente`.
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Componente = std::unique_ptr<icalcomponent, Libre>;

// The null date is marked as a date without time, which makes libical write VALUE=DATE, the form
// of an all-day entry.
icaltimetype fechaIcal(const QDate& d) {
    icaltimetype t = icaltime_null_date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    return t;
}

// A local time of Madrid, written with its TZID (never floating, never UTC).
icaltimetype horaIcal(const QDate& d, const QTime& h) {
    // The value itself carries no zone. Properties of events must go through `conZona`; the starts
    // inside the VTIMEZONE must not, since the standard wants them as plain local times.
    icaltimetype t = icaltime_null_time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.hour = h.hour();
    t.minute = h.minute();
    return t;
}

// Hands back the same property, so that the call can be nested inside the one that adds it to a
// component.
icalproperty* conZona(icalproperty* p) {
    icalproperty_add_parameter(p, icalparameter_new_tzid(kZona));
    return p;
}

// Skips blank values, so no empty property is written. The UTF-8 bytes are a temporary that lasts
// until the end of the statement, which is enough because libical copies the text.
void texto(icalcomponent* c, icalproperty* (*nueva)(const char*), const QString& v) {
    if (!v.trimmed().isEmpty()) icalcomponent_add_property(c, nueva(v.toUtf8().constData()));
}

// Central European time with the European Union's changes: the last Sunday of March at 02:00,
// the last Sunday of October at 03:00.
icalcomponent* zonaMadrid() {
    icalcomponent* z = icalcomponent_new_vtimezone();
    icalcomponent_add_property(z, icalproperty_new_tzid(kZona));
    icalproperty* lugar = icalproperty_new_x(kZona);
    icalproperty_set_x_name(lugar, "X-LIC-LOCATION");
    icalcomponent_add_property(z, lugar);
    // `desde` and `hasta` are the offsets from UTC, in seconds, before and after the change;
    // `hora` is the local hour on the clock before it.
    struct Tramo {
        icalcomponent* (*nuevo)();
        int desde, hasta;
        const char* nombre;
        int mes, hora;
        const char* regla;
    };
    for (const Tramo& t :
         {Tramo{icalcomponent_new_xdaylight, 3600, 7200, "CEST", 3, 2, "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU"},
          Tramo{icalcomponent_new_xstandard, 7200, 3600, "CET", 10, 3,
                "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU"}}) {
        icalcomponent* c = t.nuevo();
        icalcomponent_add_property(c, icalproperty_new_tzoffsetfrom(t.desde));
        icalcomponent_add_property(c, icalproperty_new_tzoffsetto(t.hasta));
        icalcomponent_add_property(c, icalproperty_new_tzname(t.nombre));
        // The first start must itself satisfy the rule: 29 March and 25 October 1970 were the last
        // Sundays of their months. Starting that early lets the yearly rules cover the times from
        // then on.
        icalcomponent_add_property(c, icalproperty_new_dtstart(horaIcal(
                                          QDate(1970, t.mes, t.mes == 3 ? 29 : 25), QTime(t.hora, 0))));
        icalcomponent_add_property(c, icalproperty_new_rrule(icalrecurrencetype_from_string(t.regla)));
        icalcomponent_add_component(z, c);
    }
    return z;
}

// Returns a component that nobody owns yet: the caller must add it to a parent or free it.
icalcomponent* componente(const Entrada& e, const icaltimetype& sello) {
    const bool todoElDia = !e.hora.isValid();
    icalcomponent* c =
        e.clase == Entrada::Clase::tarea ? icalcomponent_new_vtodo() : icalcomponent_new_vevent();
    icalcomponent_add_property(c, icalproperty_new_uid(e.uid.toUtf8().constData()));
    icalcomponent_add_property(c, icalproperty_new_dtstamp(sello));
    icalcomponent_add_property(c, icalproperty_new_summary(e.resumen.toUtf8().constData()));
    texto(c, icalproperty_new_location, e.lugar);
    texto(c, icalproperty_new_description, e.descripcion);
    texto(c, icalproperty_new_categories, e.categoria);

    // A to-do ends here with its due date, so the repetition, reminder and end time of an entry
    // have no effect on a task.
    if (e.clase == Entrada::Clase::tarea) {
        icalcomponent_add_property(c, icalproperty_new_due(fechaIcal(e.dia)));
        icalcomponent_add_property(c, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
        if (e.prioridad > 0) icalcomponent_add_property(c, icalproperty_new_priority(e.prioridad));
        return c;
    }
    if (todoElDia) {
        icalcomponent_add_property(c, icalproperty_new_dtstart(fechaIcal(e.dia)));
        // The end of an all-day event is exclusive: an entry for 12 May ends on 13 May.
        icalcomponent_add_property(c, icalproperty_new_dtend(fechaIcal(e.dia.addDays(1))));
    } else {
        icalcomponent_add_property(c, conZona(icalproperty_new_dtstart(horaIcal(e.dia, e.hora))));
        if (e.horaFin.isValid())
            icalcomponent_add_property(c, conZona(icalproperty_new_dtend(horaIcal(e.dia, e.horaFin))));
    }
    // Anniversaries and renewals are marks on the day, not busy time.
    if (e.clase != Entrada::Clase::cita)
        icalcomponent_add_property(c, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));

    if (e.repite != Entrada::Repite::no) {
        icalrecurrencetype regla;
        // Sets the interval to 1 and marks the BY... lists as unused; without it the rule would be
        // built from uninitialised memory. With only the frequency given, weekday, day and month
        // come from the start, and the series has no end, even past `hasta`.
        icalrecurrencetype_clear(&regla);
        regla.freq = e.repite == Entrada::Repite::semana ? ICAL_WEEKLY_RECURRENCE
                     : e.repite == Entrada::Repite::mes  ? ICAL_MONTHLY_RECURRENCE
                                                         : ICAL_YEARLY_RECURRENCE;
        icalcomponent_add_property(c, icalproperty_new_rrule(regla));
        for (const QDate& x : e.excepciones) {
            // An exception only cancels an occurrence when it has the same form and time as the
            // start. A series at 09:30 without 12 May 2025 needs 20250512T093000 with the zone,
            // not the bare date.
            if (todoElDia) {
                icalcomponent_add_property(c, icalproperty_new_exdate(fechaIcal(x)));
            } else {
                icalcomponent_add_property(c, conZona(icalproperty_new_exdate(horaIcal(x, e.hora))));
            }
        }
    }
    // Tests that a reminder exists, not its value: 0 is a valid one, at the start itself.
    if (e.aviso) {
        icalcomponent* alarma = icalcomponent_new_valarm();
        icalcomponent_add_property(alarma, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        // The trigger is in seconds, negative for before the start: 15 minutes give -900. The
        // longest reminder, 527040 minutes, gives -31622400, which still fits an int.
        icalcomponent_add_property(alarma,
                                   icalproperty_new_trigger(icaltriggertype_from_int(-*e.aviso * 60)));
        // The standard requires a description in an alarm that displays a text.
        icalcomponent_add_property(alarma, icalproperty_new_description(e.resumen.toUtf8().constData()));
        icalcomponent_add_component(c, alarma);
    }
    return c;
}

} // namespace

std::optional<int> avisoCita(const json::value* v) {
    if (!v) return std::nullopt;
    double x = 0;
    if (v->is_int64())
        x = double(v->get_int64());
    else if (v->is_uint64())
        x = double(v->get_uint64());
    else if (v->is_double())
        x = v->get_double();
    else
        return std::nullopt;
    // The range is checked before the conversion, since turning a double that does not fit into an
    // int is undefined. 15.0 passes as 15; 15.5 is rejected rather than rounded.
    if (!std::isfinite(x) || x < 0 || x > 366 * 24 * 60 || x != std::floor(x)) return std::nullopt;
    return int(x);
}

DatosCalendario prepararCalendario(const QDate& desde, int meses) {
    const Almacen& a = Almacen::yo();
    DatosCalendario d;
    d.hoy = Reloj::actual().hoy();
    d.selloMs = Reloj::actual().ahoraMs();
    d.carpeta = carpetaDocumentos();
    d.desde = desde;
    // Out-of-range lengths are adjusted, not refused: 0 months becomes 1 and 500 becomes 120.
    d.hasta = desde.addMonths(std::clamp(meses, 1, kMesesCalendarioMaximo));
    d.citas = a.lista(QStringLiteral("cita"));
    d.tareas = a.lista(QStringLiteral("tarea"));
    d.aniversarios = a.lista(QStringLiteral("aniversario"));
    // `renovacionesEntre` includes its last day while `hasta` is excluded, hence the day less.
    // Twelve months from 1 May 2025 ask for renewals up to 30 April 2026.
    const QList<Renovacion> rs = renovacionesEntre(d.desde, d.hasta.addDays(-1));
    d.renovaciones.reserve(rs.size());
    for (const Renovacion& r : rs)
        d.renovaciones.append({r.poliza, a.porId(r.poliza->s("clienteId")), r.fecha});
    return d;
}

QList<EntradaCalendario> entradasCalendario(const DatosCalendario& datos) {
    QList<Entrada> res;
    citas(res, datos.citas, datos.desde, datos.hasta);
    tareas(res, datos.tareas, datos.hasta);
    // Anniversaries are not cut at `hasta`: a 29 February of unknown year, exported from March
    // 2025 for 12 months, starts in 2028.
    aniversarios(res, datos.aniversarios, datos.desde);
    renovaciones(res, datos.renovaciones);
    return res;
}

QByteArray textoCalendario(const DatosCalendario& datos) {
    Componente cal(icalcomponent_new_vcalendar());
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Señores Quelmar//Agenda//ES"));
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_calscale("GREGORIAN"));
    icalcomponent_add_property(cal.get(), icalproperty_new_method(ICAL_METHOD_PUBLISH));
    icalproperty* nombre = icalproperty_new_x("Agenda Señores Quelmar");
    icalproperty_set_x_name(nombre, "X-WR-CALNAME");
    icalcomponent_add_property(cal.get(), nombre);
    icalproperty* zona = icalproperty_new_x(kZona);
    icalproperty_set_x_name(zona, "X-WR-TIMEZONE");
    icalcomponent_add_property(cal.get(), zona);
    icalcomponent_add_component(cal.get(), zonaMadrid());
    // DTSTAMP must be in UTC, and libical takes whole seconds, so the milliseconds are dropped.
    // The entries of one export share this stamp.
    const icaltimetype sello =
        icaltime_from_timet_with_zone(time_t(datos.selloMs / 1000), 0, icaltimezone_get_utc_timezone());
    for (const Entrada& e : entradasCalendario(datos))
        icalcomponent_add_component(cal.get(), componente(e, sello));
    // This variant returns a buffer that belongs to the caller. It is copied into the result
    // before being given back to libical's own release function.
    char* t = icalcomponent_as_ical_string_r(cal.get());
    QByteArray res(t);
    icalmemory_free_buffer(t);
    return res;
}

ResultadoCalendario escribirCalendario(const DatosCalendario& datos) {
    ResultadoCalendario r;
    if (datos.carpeta.isEmpty()) {
        r.error =
            QStringLiteral("no se conoce la carpeta Documentos del usuario (USERPROFILE no está definido)");
        return r;
    }
    const QString ruta = datos.carpeta + QDir::separator() + QStringLiteral("agenda_") + fIso(datos.hoy) +
                         QStringLiteral(".ics");
    QString motivo;
    // `ruta` is set only on success. On failure the path opens the message, so `error` is not
    // empty and `ok()` is false even when `motivo` has no text.
    if (!escribirEntero(ruta, textoCalendario(datos), &motivo))
        r.error = QDir::toNativeSeparators(ruta) + QStringLiteral(": ") + motivo;
    else
        r.ruta = ruta;
    return r;
}
