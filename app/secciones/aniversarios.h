#pragma once

#include "comun/campo.h"
#include "datos/registro.h"

#include <QDate>
#include <QList>
#include <QStringList>

// The yearly dates: their calendar order, the age reached, the months shown and the editor's
// values. The agenda's day pages find an anniversary on its day through `claveAniversario` too.

// "mes" × 100 + "dia", read as whole numbers (missing or unreadable: 0).
int claveAniversario(const Registro& a);
// Whether the values name a real month and a day that a month can have (1 to 31).
bool fechaAniversarioValida(const Registro& a);
// The live anniversaries in calendar order (same day and month keep the store's order).
QList<RegistroPtr> aniversariosOrdenados();
// Of those, the ones of month `mes`.
QList<RegistroPtr> aniversariosDelMes(const QList<RegistroPtr>& ordenados, int mes);

// Its day and month are today's.
bool aniversarioEsHoy(const Registro& a, const QDate& hoy);
// The age reached: this year's on or before the day, next year's once the day has passed; 0
// without a year ("anio" below 1).
int edadAniversario(const Registro& a, const QDate& hoy);

// "Enero" … "Diciembre".
const QStringList& nombresMeses();
// The name of month `mes`, held between 1 and 12.
QString nombreMes(int mes);
// The twelve months in the order of the one-page view: the current one first.
QList<int> mesesDesde(int mesActual);

// Starting values of the editor: a new entry proposed in `mes`, or the entry `r` (day and year
// as text, the month by its name).
json::object datosEditorAniversario(const Registro* r, int mes);
// The editor's answer ready to save: day, month and year as numbers.
json::object respuestaAniversario(json::object respuesta);
// Fields of the editor, in order.
const QList<Campo>& camposAniversario();
