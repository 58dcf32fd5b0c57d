/*
 * Works out the texts and marks of one cell of the month grid from the day's renewals,
 * anniversaries and appointments, so that whoever draws it needs no further queries for them.
 */
#include "seccion_agenda/celda_mes.h"

#include "seccion_agenda/contenido_dia.h"
#include "seguros/renovaciones.h"

namespace {
constexpr int kCitasPorCelda = 3;
}

const QStringList& inicialesSemana() {
    static const QStringList l = {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("X"),
                                  QStringLiteral("J"), QStringLiteral("V"), QStringLiteral("S"),
                                  QStringLiteral("D")};
    return l;
}

CeldaMes celda(const QDate& dia, const QDate& mes, const QDate& elegido, const QDate& hoy) {
    CeldaMes c;
    c.dia = dia;
    // An invalid day gives a blank cell: it returns before any comparison, since an invalid
    // `elegido` would otherwise equal it and mark it as chosen.
    if (!dia.isValid()) return c;
    c.delMes = dia.year() == mes.year() && dia.month() == mes.month();
    c.elegido = dia == elegido;
    c.hoy = dia == hoy;
    c.renovaciones = int(renovacionesEntre(dia, dia).size());
    if (c.renovaciones > 0)
        // The plural only appends: the accent stays ("renovaciónes").
        c.textoRenovaciones = QStringLiteral("🛡 %1 renovación%2")
                                  .arg(c.renovaciones)
                                  .arg(c.renovaciones >= 2 ? QStringLiteral("es") : QString());
    const QList<RegistroPtr> aniversarios = aniversariosDelDia(dia);
    if (!aniversarios.isEmpty()) c.aniversario = QStringLiteral("🎂 ") + aniversarios.first()->s("nombre");
    int total = 0;
    // The list stops at the limit while `total` counts the whole day. With five appointments,
    // three are listed and `mas` becomes "+2 más"; with exactly three it stays empty.
    const QList<RegistroPtr> citas = citasDelDia(dia, kCitasPorCelda, &total);
    for (int i = 0; i < citas.size() && i < kCitasPorCelda; ++i) {
        const QString hora = citas[i]->s("hora");
        const QString titulo = citas[i]->s("titulo");
        c.citas << (hora.isEmpty() ? titulo : hora + QLatin1Char(' ') + titulo);
    }
    c.citasTotal = total;
    if (total > kCitasPorCelda) c.mas = QStringLiteral("+%1 más").arg(total - kCitasPorCelda);
    return c;
}
