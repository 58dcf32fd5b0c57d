/*
 * Draws page ruling straight onto a painter: horizontal rules at multiples of the line height and
 * one vertical margin rule, both clipped to the requested zone. Rayado's paint event passes its
 * whole rectangle as the body and the exposed rectangle as the zone.
 */
#include "comun/pantallas/rayado.h"

#include "comun/estilo.h"
#include "comun/pantallas/franjas.h"

#include <QPaintEvent>
#include <QPainter>

int lineasRayado(int alto) {
    // The body's bottom edge is excluded: with rules every 30, a height of 60 shows 1 and a height
    // of 61 shows 2.
    return alto > 0 ? (alto - 1) / estilo::renglon : 0;
}

void pintarRayado(QPainter& p, const QRect& cuerpo, const QRect& zona) {
    const QRect z = zona.intersected(cuerpo);
    if (z.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Only the lines inside the zone: a tall page costs what its visible part costs.
    const int paso = estilo::renglon;
    // Rounds up to the first rule at or below the zone's top: 61 down gives (61 + 29) / 30 = 3, so
    // y starts at 90. At least 1, because the body's top edge carries no rule.
    int k = std::max(1, (z.top() - cuerpo.top() + paso - 1) / paso);
    const QColor azul(estilo::lineaAzul);
    for (int y = k * paso; y < cuerpo.height() && cuerpo.top() + y <= z.bottom(); y += paso)
        p.fillRect(QRect(z.left(), cuerpo.top() + y, z.width(), 1), azul);
    const int x = cuerpo.left() + estilo::margen;
    if (x >= z.left() && x <= z.right())
        rellenarPorFranjas(p, QRect(x, z.top(), 1, z.height()), QColor(estilo::lineaRoja));
    p.restore();
}

Rayado::Rayado(QWidget* padre) : QWidget(padre) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void Rayado::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    pintarRayado(p, rect(), e->rect());
}
