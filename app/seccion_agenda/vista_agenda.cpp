#include "seccion_agenda/vista_agenda.h"

#include "base/formatos.h"

// Everything here works on QDate, a plain calendar day: adding days never meets a change between
// summer and winter time, so no date is repeated or skipped.

QDate primeraFechaAgenda() {
    return QDate(1990, 1, 1);
}

QDate ultimaFechaAgenda() {
    return QDate(2100, 1, 1);
}

QDate moverDia(Vista vista, const QDate& dia, int n, bool ancho) {
    if (!dia.isValid()) return dia;
    switch (vista) {
    case Vista::dia:
        // The pair of facing pages moves as a whole.
        return dia.addDays(qint64(ancho ? 2 : 1) * n);
    case Vista::semana:
        return dia.addDays(7 * qint64(n));
    case Vista::mes:
        return primeroDeMes(dia).addMonths(n);
    }
    return dia;
}

QDate lunesDe(const QDate& dia) {
    return dia.isValid() ? dia.addDays(1 - dia.dayOfWeek()) : dia;
}

QList<QDate> diasSemana(const QDate& dia) {
    QList<QDate> res;
    const QDate lunes = lunesDe(dia);
    if (!lunes.isValid()) return res;
    for (int i = 0; i < 7; ++i)
        res << lunes.addDays(i);
    return res;
}

QDate primeroDeMes(const QDate& dia) {
    return dia.isValid() ? QDate(dia.year(), dia.month(), 1) : dia;
}

QList<QDate> diasMes(const QDate& dia) {
    QList<QDate> res;
    const QDate inicio = lunesDe(primeroDeMes(dia));
    if (!inicio.isValid()) return res;
    res.reserve(42);
    for (int i = 0; i < 42; ++i)
        res << inicio.addDays(i);
    return res;
}

QString tituloDia(const QDate& dia, const QDate& hoy) {
    QString t = mayus(fDiaPagina(dia));
    if (dia == hoy) t += QStringLiteral(" · hoy");
    return t;
}

QString tituloSemana(const QDate& dia) {
    return QStringLiteral("Semana del ") + fDiaCorto(lunesDe(dia));
}

QString tituloMes(const QDate& dia) {
    return mayus(fMesAnio(dia));
}
