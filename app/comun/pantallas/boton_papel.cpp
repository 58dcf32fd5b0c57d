/*
 * Draws a push button entirely by itself, without the style's painting. Hover is kept in
 * `m_encima` by the enter and leave events, and `paintEvent` combines it with the pressed, focused
 * and enabled states. `sizeHint` and the painting count the icon and its gap with the same
 * constants, so the two must change together.
 */
#include "comun/pantallas/boton_papel.h"

#include "comun/estilo.h"
#include "comun/pantallas/recursos.h"

#include <QPainter>

namespace {
constexpr int kRelleno = 16; // side padding
constexpr int kIcono = 18;
constexpr int kHuecoIcono = 6;
} // namespace

BotonPapel::BotonPapel(const QString& texto, const QColor& color, Tipo tipo, char32_t glifo, QWidget* padre)
    : QPushButton(texto, padre), m_color(color), m_tipo(tipo), m_glifo(glifo) {
    setFont(fuentePx(estilo::textoNormal, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // Enter belongs to the form's fields, not to whichever button happens to be the default.
    setAutoDefault(false);
    setDefault(false);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BotonPapel::sizeHint() const {
    int w = fontMetrics().horizontalAdvance(text()) + 2 * kRelleno;
    // A text 60 pixels wide needs 60 + 32 = 92, or 116 with an icon.
    if (m_glifo) w += kIcono + kHuecoIcono;
    return QSize(w, estilo::altoBoton);
}

void BotonPapel::enterEvent(QEnterEvent* e) {
    m_encima = true;
    update();
    QPushButton::enterEvent(e);
}

void BotonPapel::leaveEvent(QEvent* e) {
    m_encima = false;
    update();
    QPushButton::leaveEvent(e);
}

void BotonPapel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Half the height is the largest useful radius and gives fully round ends.
    const qreal radio = std::min<qreal>(estilo::radioBoton, r.height() / 2);
    QColor tinta = m_color;
    if (m_tipo == Tipo::relleno) {
        // Pressed is tested before hover, since the pointer is normally over a button being
        // pressed.
        QColor fondo = isDown() ? m_color.darker(120) : m_encima ? m_color.lighter(112) : m_color;
        if (!isEnabled()) fondo.setAlpha(110);
        p.setPen(Qt::NoPen);
        p.setBrush(fondo);
        p.drawRoundedRect(r, radio, radio);
        tinta = Qt::white;
    } else if (isDown() || m_encima) {
        QColor lavado = m_color;
        lavado.setAlpha(isDown() ? 46 : 22);
        p.setPen(Qt::NoPen);
        p.setBrush(lavado);
        p.drawRoundedRect(r, radio, radio);
    }
    // The ring is drawn after the background, which would otherwise cover it.
    if (hasFocus()) {
        QColor anillo = m_tipo == Tipo::relleno ? m_color.darker(140) : m_color;
        p.setPen(QPen(anillo, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radio, radio);
    }
    // Fades text and icon alike, so it must follow the choice of white above.
    if (!isEnabled()) tinta.setAlpha(140);

    const int anchoTexto = fontMetrics().horizontalAdvance(text());
    const int total = anchoTexto + (m_glifo ? kIcono + kHuecoIcono : 0);
    // In a width of 116, a 60 pixel text with an icon totals 84: the icon starts at 16 and the
    // text at 40.
    int x = (width() - total) / 2;
    if (m_glifo) {
        p.drawPixmap(QPoint(x, (height() - kIcono) / 2), pixmapIcono(m_glifo, tinta, kIcono));
        x += kIcono + kHuecoIcono;
    }
    p.setPen(tinta);
    p.setFont(font());
    p.drawText(QRect(x, 0, anchoTexto + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
