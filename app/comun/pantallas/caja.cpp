#include "comun/pantallas/caja.h"

#include "comun/estilo.h"
#include "comun/pantallas/recursos.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kXEtiqueta = 10;
constexpr int kHuecoEtiqueta = 4;
} // namespace

Caja::Caja(const QString& etiqueta, const QColor& color, QWidget* padre)
    : QWidget(padre), m_etiqueta(etiqueta), m_color(color), m_capa(new QVBoxLayout(this)) {
    const int medio = QFontMetrics(fuentePx(estilo::textoEtiqueta)).height() / 2;
    m_capa->setContentsMargins(12, medio + 5, 8, 5);
    m_capa->setSpacing(2);
    m_foco = connect(qApp, &QApplication::focusChanged, this, &Caja::focoCambiado);
}

// The connection goes before the box is only a QWidget: ~QWidget deletes the editors inside, and
// clearing the focus of one of them emits focusChanged, which would call focoCambiado on an
// object that is no longer a Caja.
Caja::~Caja() {
    disconnect(m_foco);
}

void Caja::setEtiqueta(const QString& etiqueta) {
    if (etiqueta == m_etiqueta) return;
    m_etiqueta = etiqueta;
    update();
}

void Caja::focoCambiado(QWidget*, QWidget* ahora) {
    const bool activa = ahora && (ahora == this || isAncestorOf(ahora));
    if (activa == m_activa) return;
    m_activa = activa;
    update();
}

void Caja::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = fuentePx(estilo::textoEtiqueta);
    const QFontMetrics fm(f);
    const int medio = fm.height() / 2;
    const QRectF borde = QRectF(rect()).adjusted(0.5, medio + 0.5, -0.5, -0.5);
    const QColor linea = m_activa ? m_color : QColor(estilo::contorno);
    p.setPen(QPen(linea, m_activa ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(borde, estilo::radioCaja, estilo::radioCaja);
    if (m_etiqueta.isEmpty()) return;
    // The label sits in a gap of the top border: paper under it hides the line.
    const QString visible =
        fm.elidedText(m_etiqueta, Qt::ElideRight, width() - 2 * kXEtiqueta - 2 * kHuecoEtiqueta);
    const int ancho = fm.horizontalAdvance(visible);
    const QRect hueco(kXEtiqueta, 0, ancho + 2 * kHuecoEtiqueta, fm.height());
    p.fillRect(hueco, QColor(estilo::papel));
    p.setFont(f);
    p.setPen(m_activa ? m_color : QColor(estilo::gris));
    p.drawText(hueco, Qt::AlignCenter, visible);
}
