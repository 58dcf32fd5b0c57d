#pragma once

#include "base/json.h"
#include "datos/registro.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

// The agenda as an iCalendar file (.ics) for a phone or another calendar program: appointments
// (their repetitions as recurrence rules, the days taken out of a series as exceptions, a reminder
// where the appointment has one), pending tasks with a due date (to-dos), anniversaries (yearly)
// and the renewals of the coming months (all-day events). Every entry keeps the same UID from one
// export to the next, so that importing again updates instead of duplicating.
//
// Two steps, as the spreadsheet export: `prepararCalendario` only picks the records from the store,
// on the store's thread; everything else (the entries, the text, the file) may run on any thread,
// reading those immutable records.

struct EntradaCalendario {
    enum class Clase { cita, tarea, aniversario, renovacion };
    enum class Repite { no, semana, mes, anio };
    Clase clase = Clase::cita;
    QString uid;
    QString resumen;
    QString lugar;
    QString descripcion;
    QString categoria;
    QDate dia;     // the start, or a task's due date
    QTime hora;    // invalid: an all-day entry
    QTime horaFin; // invalid: no end time
    Repite repite = Repite::no;
    QList<QDate> excepciones; // days out of the series
    std::optional<int> aviso; // minutes before the start
    int prioridad = 0;        // a task's, 1 (high) to 9 (low); 0 none
};

// What the calendar is made of: the records themselves (immutable, so any thread may read them),
// picked from the store with the period in mind.
struct DatosCalendario {
    QDate hoy;          // names the file
    QString carpeta;    // empty: the user's Documents folder is unknown
    qint64 selloMs = 0; // when it was made (DTSTAMP)
    QDate desde, hasta; // the period, `hasta` excluded
    QList<RegistroPtr> citas, tareas, aniversarios;
    struct Renovada {
        RegistroPtr poliza, cliente; // the client may be missing
        QDate fecha;
    };
    QList<Renovada> renovaciones;
};

// Months the calendar covers by default, and at most.
inline constexpr int kMesesCalendario = 12;
inline constexpr int kMesesCalendarioMaximo = 120;

// Reads the store (on its thread): the live appointments, tasks and anniversaries and the renewals
// of [desde, desde + meses) with their clients. The rest of the work is left to the other steps.
DatosCalendario prepararCalendario(const QDate& desde, int meses);
// The entries, in that order: appointments with a day in the period (a repeating one from its
// first day on, as long as it starts before the end), pending tasks due before the end (overdue
// ones too), every anniversary with a real day and month, and the renewals. Any thread.
QList<EntradaCalendario> entradasCalendario(const DatosCalendario& datos);
// The whole file, CR LF line ends, Europe/Madrid as the time zone of every time.
QByteArray textoCalendario(const DatosCalendario& datos);

struct ResultadoCalendario {
    QString ruta;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
// Writes "agenda_yyyy-MM-dd.ics" in the folder (whole or not at all).
ResultadoCalendario escribirCalendario(const DatosCalendario& datos);

// The reminder of an appointment: its "aviso" when that is a whole number of minutes from 0 to a
// year; nothing for any other value, or none.
std::optional<int> avisoCita(const json::value* v);
