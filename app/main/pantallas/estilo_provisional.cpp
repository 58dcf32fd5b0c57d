/*
 * Paints one character of the Material Icons font, centred on a transparent pixmap with double
 * pixel density: px 18 gives 36 by 36 pixels, still drawn in 18-unit coordinates.
 */
#include "main/pantallas/estilo_provisional.h"

#include <QPainter>
#include <QPixmap>

QFont prov::fuenteIconos(int px) {
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(px);
    return f;
}

QIcon prov::icono(char16_t codigo, const QColor& color, int px) {
    QPixmap pm(px * 2, px * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setFont(fuenteIconos(px));
    p.setPen(color);
    p.drawText(QRect(0, 0, px, px), Qt::AlignCenter, QString(QChar(codigo)));
    return QIcon(pm);
}
