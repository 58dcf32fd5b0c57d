#pragma once

#include "base/json.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The six date formats shared by every screen (Spanish names in lower case).
QString fIso(const QDate& d);       // 2025-03-03 (the only stored form of a date)
QString fFecha(const QDate& d);     // 03/03/2025
QString fDiaPagina(const QDate& d); // lunes, 3 mar 2025
QString fDiaCorto(const QDate& d);  // lun 3 mar
QString fDiaLargo(const QDate& d);  // lunes, 3 de marzo de 2025
QString fMesAnio(const QDate& d);   // marzo de 2025

// A count as Spanish text: a dot between thousands from five digits on (25.577, 10.220), none
// in four (9999, 1200).
QString fCuenta(qint64 n);

// A date typed by hand, read the Spanish way, day first: day, month and year separated by "/",
// "-" or "." (1/3/27, 01-03-2027, 1.3.2027), or run together as ddMMyy or ddMMyyyy (010327,
// 01032027); also yyyy-MM-dd. A two-digit year is 20yy. Anything that is not a real day of the
// calendar (31/2/2027, 0/1/2027, a three-digit year, other text) gives an invalid date.
QDate leerFechaEscrita(const QString& texto);

// "nombre" and "apellidos" of a person map, the non-blank ones joined by one blank.
QString nombrePersona(const json::object& persona);
// The maps of a list value, copied, in order; anything else gives an empty list.
QList<json::object> personasDe(const json::value* valor);
inline QList<json::object> personasDe(const json::value& valor) {
    return personasDe(&valor);
}
bool mismoDia(const QDateTime& a, const QDateTime& b);
inline bool mismoDia(const QDate& a, const QDate& b) {
    return a == b;
}
// The same calendar day at local midnight.
QDateTime soloDia(const QDateTime& t);
// First character in upper case, the rest unchanged.
QString mayus(const QString& texto);
// A stored time "HH:mm" from 00:00 to 23:59 as minutes after midnight; nothing for any other text
// (a time from elsewhere such as "99:99" or "9.30" is no time of the day).
std::optional<int> minutosHora(const QString& hora);
