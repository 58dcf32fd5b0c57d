#pragma once

#include "impresion/documento_impreso.h"
#include "seccion_agenda/vista_agenda.h"
#include "seguros/indice_polizas.h"
#include "seguros/periodos_renovacion.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The documents the program prints, each made from the store as the screens show it; `ahora` is
// the date of printing in the footer (and "today" of the lists that depend on it).

// The renewals of a period: those still to handle, then those handled, one row each with the
// date, client, branch, company, number, plate, premium and telephone, in the colour of the
// branch group.
DocumentoImpreso documentoRenovaciones(const Periodo& periodo, const QDateTime& ahora);
// The period from `desde` to `hasta` titled with both dates: "del 01/03/2027 al 31/03/2027".
Periodo periodoEntre(const QDate& desde, const QDate& hasta);
// A client's file: the data lines, every live policy with its next renewal and premium, and the
// client's appointments.
DocumentoImpreso documentoCliente(const Registro& cliente, const QDateTime& ahora);
// The agenda's page of `dia` in a view: the day page with its hours (`dias` days from `dia`, as
// the facing day pages show two), the week's days with their lines and pending tasks, or the
// month's days with what their cells show and how many tasks are due.
DocumentoImpreso documentoAgenda(Vista vista, const QDate& dia, const QDateTime& ahora, int dias = 1);
// A policy tab's list as filtered.
DocumentoImpreso documentoPolizas(const FiltroPolizas& filtro, const QDateTime& ahora);
// The pending tasks, then the done ones the page shows.
DocumentoImpreso documentoTareas(const QDateTime& ahora);
// The calls to make, then the history the page shows.
DocumentoImpreso documentoLlamadas(const QDateTime& ahora);

// The file name a PDF of `base` is saved under: "renovaciones_2027-03-01.pdf".
QString nombrePdf(const QString& base, const QDate& dia);
