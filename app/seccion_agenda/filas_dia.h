#pragma once

#include "seccion_agenda/accion_agenda.h"
#include "seguros/renovaciones.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// The text of one appointment on a page: a tinted box with the time in bold blue, the subject,
// the repetition mark and, on a second line, the place and the first line of the notes.
struct TextoCita {
    RegistroPtr cita;
    QString hora;   // "09:00–10:30"; empty for an appointment without time
    QString titulo; // the subject
    bool repite = false;
    QString detalle; // "lugar · first line of notas", the non-empty ones; empty for no second line

    // The whole text as one string: "09:00–10:30  Asunto  ↻\nLugar · nota".
    QString completo() const;
    // The same as read aloud: "09:00–10:30, Asunto, se repite, Lugar · nota".
    QString leido() const;
};
TextoCita textoCita(const RegistroPtr& cita);

// The leading mark of a line of a day page.
enum class MarcaFila { campana, ramo, tarta, casilla, chincheta, hora };

// One ruled line of a day page, top to bottom: the renewal notice, renewals, anniversaries,
// tasks, appointments without time and the hour rows.
struct FilaDia {
    enum class Tipo { aviso, renovacion, aniversario, tarea, citaSinHora, hora };
    Tipo tipo = Tipo::citaSinHora;
    MarcaFila marca = MarcaFila::chincheta;
    char16_t glifoRamo = 0; // the branch icon of a renewal
    QString textoMarca;     // the hour of an hour row, "09:00"
    QString texto;          // the line's text (empty for appointment and hour rows)
    bool tachado = false;   // a handled renewal: struck through...
    bool hecho = false;     // ...with a check mark at the end of the line
    // Appointment rows hold one text, hour rows the texts of their hour (a click on one opens it).
    QList<TextoCita> citas;
    // A click on the line (outside its appointment texts).
    AccionAgenda accion;
    // The renewal of a renewal row. A page with hundreds of renewals works out the text, icon,
    // mark and action of one only when it shows it: until then `completa` is false.
    Renovacion renovacion;
    bool completa = true;
};

// The hour an appointment belongs to: the whole number before the first ":" of its time (the whole
// text when there is none), 0 when that is no number.
int horaDeCita(const QString& hora);
// "09:00" for 9.
QString marcaHora(int hora);

// The notice of today's page: the unhandled renewals from tomorrow to `diasAviso` days after
// today. Nothing when there are none.
std::optional<FilaDia> avisoProximas(const QDate& hoy);
// The line of one renewal of the day.
FilaDia filaRenovacion(const Renovacion& r);
// The line of an appointment without time.
FilaDia filaCita(const RegistroPtr& cita);
// Every line of the page of `dia`, with hour rows 8 to 21 plus the hours that hold appointments.
// Without `completas`, renewal rows are left for `completarFila`.
QList<FilaDia> filasDia(const QDate& dia, const QDate& hoy, bool completas = true);
// Fills in a renewal row left incomplete.
void completarFila(FilaDia& f);
