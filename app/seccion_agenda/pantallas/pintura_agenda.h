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
// same wherever the system lacks colour emoji. Gives the width used.
int pintarLinea(QPainter& p, const QRect& r, const QString& texto, const QFont& f, const QColor& color,
                bool tachado = false);
QColor conAlfa(quint32 rgb, int alfa);
