#include "comun/pantallas/caja.h"

#include "comun/estilo.h"
#include "comun/pantallas/recursos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kXEtiqueta = 10;
constexpr int kHuecoEtiqueta = 4;
} // namespace

Caja::Caja(const QString& etiqueta, const QColor& color, QWidget* padre)
    : QWidget(padre), m_etiqueta(etiqueta), m_color(color), m_capa(new QVBoxLayout(this)) {
    // The editors start below the whole label, descenders included: an editor paints its own
    // background and would cover the lower half of the letters ("Lugar" read "Luqar").
    m_capa->setContentsMargins(12, rectEtiqueta().bottom() + 2, 8, 5);
    m_capa->setSpacing(2);
    m_foco = connect(qApp, &QApplication::focusChanged, this, &Caja::focoCambiado);
    nombrarCampos();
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
    nombrarCampos();
    update();
}

void Caja::nombrarCampos() {
    // What the box names carries a mark, so that a new label renames it and a name the screen gave
    // itself is never overwritten.
    static const char* const kMarca = "nombreDeCaja";
    const auto nombrar = [this](QWidget* w) {
        // Buttons say what they do themselves.
        if (!(w->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractButton*>(w)) return;
        const QString actual = w->accessibleName();
        if (!actual.isEmpty() && actual != w->property(kMarca).toString()) return;
        w->setAccessibleName(m_etiqueta);
        w->setProperty(kMarca, m_etiqueta);
    };
    nombrar(this);
    for (QWidget* w : findChildren<QWidget*>())
        nombrar(w);
}

bool Caja::event(QEvent* e) {
    // Editors are put into the box after it is made, and get their focus policy when polished.
    if (e->type() == QEvent::ChildPolished || e->type() == QEvent::Polish) nombrarCampos();
    return QWidget::event(e);
}

void Caja::focoCambiado(QWidget*, QWidget* ahora) {
    const bool activa = ahora && (ahora == this || isAncestorOf(ahora));
    if (activa == m_activa) return;
    m_activa = activa;
    update();
}

QRect Caja::rectEtiqueta() const {
    const QFontMetrics fm(fuentePx(estilo::textoEtiqueta));
    const QString visible =
        fm.elidedText(m_etiqueta, Qt::ElideRight, std::max(0, width() - 2 * kXEtiqueta - 2 * kHuecoEtiqueta));
    return {kXEtiqueta, 0, fm.horizontalAdvance(visible) + 2 * kHuecoEtiqueta, fm.height()};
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
    const QRect hueco = rectEtiqueta();
    p.fillRect(hueco, QColor(estilo::papel));
    p.setFont(f);
    p.setPen(m_activa ? m_color : QColor(estilo::gris));
    p.drawText(hueco, Qt::AlignCenter, visible);
}
