/*
 * Paints a checkable button as a rounded chip whose look depends on its checked and focus state.
 * The base class holds that state and the text. The width reserved in sizeHint has to agree with
 * the offsets used in paintEvent, so change both together.
 */
#include "comun/pantallas/chip.h"

#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/recursos.h"

#include <QPainter>

namespace {
constexpr int kRelleno = 10;
constexpr int kTick = 16;
} // namespace

Chip::Chip(const QString& texto, const QColor& color, QWidget* padre)
    : QAbstractButton(padre), m_color(color) {
    setText(texto);
    setCheckable(true);
    setFont(fuentePx(13));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize Chip::sizeHint() const {
    // The tick's room is always kept, so chips do not jump when toggled.
    return QSize(fontMetrics().horizontalAdvance(text()) + 2 * kRelleno + kTick + 4, estilo::altoChip);
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the outline falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fondo = Qt::transparent;
    if (isChecked()) {
        fondo = m_color;
        fondo.setAlpha(estilo::alfaChipElegido);
    }
    p.setBrush(fondo);
    p.setPen(QPen(hasFocus()    ? m_color
                  : isChecked() ? m_color.lighter(130)
                                : QColor(estilo::contorno),
                  hasFocus() ? 1.6 : 1));
    p.drawRoundedRect(r, estilo::radioChip, estilo::radioChip);
    int x = kRelleno;
    if (isChecked())
        p.drawPixmap(QPoint(x - 2, (height() - kTick) / 2),
                     pixmapIcono(glifo::hecho, QColor(estilo::tinta), kTick));
    // Moves on whether or not the tick was drawn, so the text starts at 28 in both states. With
    // sizeHint's width of text plus 40, the rectangle below is 6 pixels wider than the text.
    x += kTick + 2;
    p.setPen(QColor(estilo::tinta));
    p.setFont(font());
    p.drawText(QRect(x, 0, width() - x - kRelleno + 4, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
