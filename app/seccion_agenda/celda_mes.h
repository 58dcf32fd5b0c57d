#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What one cell of the month grid shows.
struct CeldaMes {
    QDate dia;
    bool delMes = false;  // the day lies in the month shown
    bool elegido = false; // the shown day
    bool hoy = false;
    int renovaciones = 0;
    QString textoRenovaciones; // "🛡 2 renovaciónes"; empty without renewals
    QString aniversario;       // "🎂 " + the first anniversary's name; empty without any
    QStringList citas;         // the first three appointments, "09:00 Asunto"
    QString mas;               // "+2 más" beyond three appointments; empty otherwise
    int citasTotal = 0;        // every appointment of the day, listed or not
};

// The weekday initials over the grid, Monday first.
const QStringList& inicialesSemana();
// The cell of day `dia` in the grid of the month of `mes`.
CeldaMes celda(const QDate& dia, const QDate& mes, const QDate& elegido, const QDate& hoy);
