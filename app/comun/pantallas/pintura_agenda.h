#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// Small painting helpers shared by the agenda's lists and grid.

// An icon of the icon font, centred in `r`.
void pintarGlifo(QPainter& p, char32_t glifo, const QColor& color, const QRect& r, int tam = 18);
// One line of text, vertically centred in `r` and cut with an ellipsis; struck through when asked.
// A leading "🛡 " or "🎂 " is drawn as the icon font's shield or cake, so that the mark shows the
// same wherever the system lacks colour emoji. With `medir`, gives the width used (else 0).
int pintarLinea(QPainter& p, const QRect& r, const QString& texto, const QFont& f, const QColor& color,
                bool tachado = false, bool medir = false);
QColor conAlfa(quint32 rgb, int alfa);

// The few fonts of the agenda's pages, made once.
struct FuentesAgenda {
    QFont normal;       // texts of lines
    QFont negrita;      // bold texts of lines and appointment subjects
    QFont pequena;      // hour marks, second lines of appointments
    QFont cabecera;     // dates heading the week's blocks
    QFont celda;        // lines of a month cell
    QFont celdaNegrita; // its renewals line
    QFont numero;       // the day of a month cell
    QFont inicial;      // weekday initials over the grid
};
const FuentesAgenda& fuentesAgenda();
