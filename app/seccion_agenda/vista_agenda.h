#pragma once

#include <QDate>
#include <QList>
#include <QString>

// The agenda's three views, in the order of its "Vista" menu.
enum class Vista { dia, semana, mes };

// The dates that "Ir a una fecha" offers.
QDate primeraFechaAgenda(); // 1 January 1990
QDate ultimaFechaAgenda();  // 1 January 2100

// The shown day after one step back (n = -1) or forward (n = +1) in a view: one day (two with
// facing day pages), a week, or the 1st of the month before or after. Counted in calendar days.
QDate moverDia(Vista vista, const QDate& dia, int n, bool ancho);
// The Monday on or before the day.
QDate lunesDe(const QDate& dia);
// The seven days of the week of `dia`, Monday first.
QList<QDate> diasSemana(const QDate& dia);
QDate primeroDeMes(const QDate& dia);
// The 42 days of the month grid of `dia`'s month, from the Monday on or before its 1st.
QList<QDate> diasMes(const QDate& dia);

// "Lunes, 3 mar 2025", with " · hoy" when it is today.
QString tituloDia(const QDate& dia, const QDate& hoy);
// "Semana del lun 3 mar" (the Monday of the week of `dia`).
QString tituloSemana(const QDate& dia);
// "Marzo de 2025".
QString tituloMes(const QDate& dia);
