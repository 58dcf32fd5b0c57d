#pragma once

#include <QRect>
#include <functional>

class QBrush;
class QPainter;
class QPixmap;
class QStyle;

// Large fills painted in horizontal bands.
//
// Qt's raster engine hands any fill that it turns into 96 rows of spans or more (a translucent
// colour, a gradient, a pixmap blended under a clip that is not one rectangle) to the global
// thread pool in pieces, and waits for them. For the fills of a window (the desk's gradient, a
// month's cells, a page's shadow) the work is a fraction of a millisecond and the hand-over costs
// more: a whole-window repaint waited 10 ms for it on a busy machine against 4 ms without it. A
// band of `kFilasFranja` rows stays on the painting thread. Bands split only where the painter
// maps them onto whole device rows (no transform beyond a translation or a whole scale), so the
// pixels are those of the fill in one piece; otherwise the fill is made in one piece.

inline constexpr int kFilasFranja = 64;

// Runs `pintar` once per band of `zona` (of at most `filas` rows), the painter clipped to the
// band. Shapes with edges inside the band give several spans per row: they want lower bands.
void porFranjas(QPainter& p, const QRect& zona, const std::function<void()>& pintar,
                int filas = kFilasFranja);
// fillRect in bands.
void rellenarPorFranjas(QPainter& p, const QRect& r, const QBrush& b);
// drawPixmap at `en` in bands.
void pixmapPorFranjas(QPainter& p, const QPoint& en, const QPixmap& pm);
// drawTiledPixmap over `r` in bands.
void mosaicoPorFranjas(QPainter& p, const QRect& r, const QPixmap& pm);
// The rows of a band of `filas` device rows for this painter, 0 when bands would not fall on
// whole device rows.
int filasFranja(const QPainter& p, int filas = kFilasFranja);

// The application's style for scroll bars, laying each look of a bar from a pixmap in bands: the
// groove's gradient and lines of a list as high as the window were handed to the thread pool at
// every repaint. Set on a scroll bar with QWidget::setStyle; everything else it draws as the
// application's style does.
QStyle* estiloBarras();
