#include "comun/pantallas/franjas.h"

#include <QBrush>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <cmath>

namespace {

bool entero(qreal v) {
    return std::abs(v - std::round(v)) < 1e-9;
}

// Calls `banda` for each band of `r`, or once for the whole of it. Under a clip of several
// rectangles (the parts of a window that its children leave uncovered) each row of a band would
// be as many spans as the rectangles it crosses: the bands are then made per rectangle.
template <class F> void recorrer(const QPainter& p, const QRect& r, F&& banda) {
    const int filas = filasFranja(p);
    if (filas <= 0) return banda(r);
    QRegion partes(r);
    const QPaintEngine* motor = p.paintEngine();
    const QTransform t = p.deviceTransform();
    if (motor && t.type() <= QTransform::TxTranslate && motor->systemClip().rectCount() > 1)
        partes &= motor->systemClip().translated(-int(std::round(t.dx())), -int(std::round(t.dy())));
    if (partes.rectCount() <= 1 && r.height() <= filas) return banda(r);
    for (const QRect& q : partes)
        for (int y = q.top(); y <= q.bottom(); y += filas)
            banda(QRect(q.left(), y, q.width(), std::min(filas, q.bottom() + 1 - y)));
}

} // namespace

int filasFranja(const QPainter& p) {
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxScale || !entero(t.dx()) || !entero(t.dy())) return 0;
    const qreal escala = t.m22();
    if (escala < 1 || !entero(escala) || !entero(t.m11())) return 0;
    return std::max(1, kFilasFranja / int(std::round(escala)));
}

void porFranjas(QPainter& p, const QRect& zona, const std::function<void()>& pintar) {
    if (zona.isEmpty()) return;
    recorrer(p, zona, [&](const QRect& banda) {
        p.save();
        p.setClipRect(banda, Qt::IntersectClip);
        pintar();
        p.restore();
    });
}

void rellenarPorFranjas(QPainter& p, const QRect& r, const QBrush& b) {
    recorrer(p, r, [&](const QRect& banda) { p.fillRect(banda, b); });
}

void pixmapPorFranjas(QPainter& p, const QPoint& en, const QPixmap& pm) {
    const QRect zona(en, pm.deviceIndependentSize().toSize());
    porFranjas(p, zona, [&] { p.drawPixmap(en, pm); });
}

void mosaicoPorFranjas(QPainter& p, const QRect& r, const QPixmap& pm) {
    // The tiles start at the top left of `r` in every band, as they do in one piece.
    recorrer(p, r, [&](const QRect& banda) { p.drawTiledPixmap(banda, pm, banda.topLeft() - r.topLeft()); });
}
