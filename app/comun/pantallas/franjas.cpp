#include "comun/pantallas/franjas.h"

#include <QApplication>
#include <QBrush>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QProxyStyle>
#include <QRegion>
#include <QStyleFactory>
#include <QStyleOption>
#include <cmath>

namespace {

bool entero(qreal v) {
    return std::abs(v - std::round(v)) < 1e-9;
}

// Calls `banda` for each band of `r`, or once for the whole of it. Under a clip of several
// rectangles (the parts of a window that its children leave uncovered) each row of a band would
// be as many spans as the rectangles it crosses: the bands are then made per rectangle.
template <class F> void recorrer(const QPainter& p, const QRect& r, F&& banda, int maximo = kFilasFranja) {
    const int filas = filasFranja(p, maximo);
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

int filasFranja(const QPainter& p, int filas) {
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxScale || !entero(t.dx()) || !entero(t.dy())) return 0;
    const qreal escala = t.m22();
    if (escala < 1 || !entero(escala) || !entero(t.m11())) return 0;
    return std::max(1, filas / int(std::round(escala)));
}

void porFranjas(QPainter& p, const QRect& zona, const std::function<void()>& pintar, int filas) {
    if (zona.isEmpty()) return;
    recorrer(
        p, zona,
        [&](const QRect& banda) {
            p.save();
            p.setClipRect(banda, Qt::IntersectClip);
            pintar();
            p.restore();
        },
        filas);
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

namespace {

// A scroll bar is drawn once per look into a pixmap kept in QPixmapCache, and laid in bands. The
// style itself cannot be drawn in bands: some of its lines take their gradient from the part of
// them that is drawn, and a band would show as a seam.
class EstiloBarras : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w) const override {
        const auto* o = qstyleoption_cast<const QStyleOptionSlider*>(opt);
        if (cc != CC_ScrollBar || !o || !p || o->rect.isEmpty() || filasFranja(*p) <= 0)
            return QProxyStyle::drawComplexControl(cc, opt, p, w);
        const qreal escala = p->device()->devicePixelRatioF();
        // Everything of the option that the look depends on.
        const QString clave =
            QStringLiteral("barraFranjas|%1|%2x%3@%4|%5|%6|%7|%8|%9|%10|%11|%12|%13|%14")
                .arg(quintptr(baseStyle()))
                .arg(o->rect.width())
                .arg(o->rect.height())
                .arg(escala)
                .arg(int(o->state))
                .arg(int(o->subControls))
                .arg(int(o->activeSubControls))
                .arg(o->minimum)
                .arg(o->maximum)
                .arg(o->sliderPosition)
                .arg(o->pageStep)
                .arg(int(o->orientation) | (o->upsideDown ? 4 : 0) | (int(o->direction) << 3))
                .arg(o->palette.cacheKey())
                .arg(o->palette.currentColorGroup());
        QPixmap pm;
        if (!QPixmapCache::find(clave, &pm)) {
            pm = QPixmap(o->rect.size() * escala);
            pm.setDevicePixelRatio(escala);
            pm.fill(Qt::transparent);
            QPainter q(&pm);
            q.translate(-o->rect.topLeft());
            QProxyStyle::drawComplexControl(cc, opt, &q, w);
            q.end();
            QPixmapCache::insert(clave, pm);
        }
        pixmapPorFranjas(*p, o->rect.topLeft(), pm);
    }
};

} // namespace

QStyle* estiloBarras() {
    static QPointer<QStyle> estilo;
    if (!estilo && qApp) {
        // Its own instance of the application's style, kept with the application.
        auto* e = new EstiloBarras(QStyleFactory::create(QApplication::style()->name()));
        e->setParent(qApp);
        estilo = e;
    }
    return estilo;
}
