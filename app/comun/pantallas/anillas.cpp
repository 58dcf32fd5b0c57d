/*
 * Paints a strip of fixed width with metal rings; `anillas` derives the rectangles from the height
 * alone and `paintEvent` asks for them at each repaint, so a resize leaves nothing to update.
 */
#include "comun/pantallas/anillas.h"

#include "comun/estilo.h"

#include <QLinearGradient>
#include <QPainter>

Anillas::Anillas(QWidget* padre) : QWidget(padre) {
    setFixedWidth(estilo::anchoAnillas);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

int Anillas::numeroAnillas(int alto) {
    // Counts whole steps, within the limits; a negative height counts as 0 and still gives the
    // minimum.
    return std::clamp(std::max(alto, 0) / estilo::pasoAnillas, estilo::minAnillas, estilo::maxAnillas);
}

QList<QRect> Anillas::anillas(int alto) {
    const int n = numeroAnillas(alto);
    QList<QRect> res;
    res.reserve(n);
    // Each ring sits in the middle of an equal share of the height.
    const double tramo = double(alto) / n;
    for (int i = 0; i < n; ++i) {
        // With 3 rings in a height of 300 the share is 100 and the centres are 50, 150 and 250.
        const int centro = int(tramo * (i + 0.5));
        res.append(QRect(0, centro - estilo::altoAnilla / 2, estilo::anchoAnillas, estilo::altoAnilla));
    }
    return res;
}

void Anillas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal r = estilo::radioAnilla;
    for (const QRect& a : anillas(height())) {
        // The shadow, 2 pixels lower, goes first so that the ring is painted over it.
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRoundedRect(QRectF(a).translated(0, 2), r, r);
        QLinearGradient g(a.topLeft(), a.bottomLeft());
        g.setColorAt(0, QColor(estilo::anillaArriba));
        g.setColorAt(0.5, QColor(estilo::anillaCentro));
        g.setColorAt(1, QColor(estilo::anillaAbajo));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(a), r, r);
    }
}
