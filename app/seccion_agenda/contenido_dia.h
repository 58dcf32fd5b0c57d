#pragma once

#include "base/json.h"
#include "comun/campo.h"
#include "datos/registro.h"

#include <QDate>
#include <QList>

// Whether the appointment occurs on that calendar day (repetitions included, the days taken out
// of its series left out).
bool citaEnDia(const Registro& cita, const QDate& dia);
// Whether the appointment repeats ("Cada semana", "Cada mes", "Cada año").
bool citaRepetida(const Registro& cita);
// The days taken out of a repeating appointment's series: its "excepciones", a list of
// "yyyy-MM-dd" texts; anything else in it is ignored. They count only while it repeats.
QList<QDate> excepcionesCita(const Registro& cita);
// The appointment's values with `dia` added to its "excepciones" (kept as they were otherwise).
json::object datosSinDia(const Registro& cita, const QDate& dia);
// The day's live appointments, ordered by "hora" as text (those without time first; equal times
// keep the store's order).
QList<RegistroPtr> citasDelDia(const QDate& dia);
// The first `maximo` of them, and in `total` how many there are in all.
QList<RegistroPtr> citasDelDia(const QDate& dia, int maximo, int* total);
// The day's pending tasks (not done, dated that day), in store order.
QList<RegistroPtr> tareasDelDia(const QDate& dia);
// The anniversaries of that day and month, in store order.
QList<RegistroPtr> aniversariosDelDia(const QDate& dia);
// Brings the indexes behind the days (appointments, tasks, anniversaries, renewals) up to date
// with the store, the two at once: what a day page calls first.
void prepararIndicesDia();

// Fields of the appointment editor, in order.
const QList<Campo>& camposCita();
// Choices of "repetir"; the first one is the value of a new appointment.
const QStringList& repeticionesCita();
