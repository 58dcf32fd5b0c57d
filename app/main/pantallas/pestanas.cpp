/*
 * Lays out a row of painted tabs, keeps a scroll offset over it and turns clicks into requests to
 * Nav. fijar rebuilds m_elementos, distribuir gives each tab its place in the unscrolled row, and
 * rectDe turns that place into widget coordinates, which painting and hit testing share. Changes
 * of m_desplazamiento end in acotarDesplazamiento, which also refreshes the arrows. A click does
 * not change the tab shown by itself: m_mostrada changes only when fijar is called with another
 * id.
 */
#include "main/pantallas/pestanas.h"

#include "main/pantallas/pestanas_accesible.h"

#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/recursos.h"
#include "marco/nav.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {

// Pixel measures of one layout of the strip. m_estrecho picks between the two sets below, so it
// must be up to date before anything is measured.
struct Medidas {
    int relleno, icono, separacion, letra, hueco, huecoConfiguracion, radio, flecha;
};
constexpr Medidas kNormal{14, 18, 6, 13, 4, 18, 8, 26};
constexpr Medidas kEstrecha{9, 15, 4, 11, 3, 12, 6, 22};

const Medidas& medidas(bool estrecho) {
    return estrecho ? kEstrecha : kNormal;
}

const QString kConfiguracion = QStringLiteral("configuracion");
const QString kClientes = QStringLiteral("clientes");

} // namespace

Pestanas::Pestanas(QWidget* padre)
    : QWidget(padre), m_animacion(new QVariantAnimation(this)), m_flechaIzquierda(new QToolButton(this)),
      m_flechaDerecha(new QToolButton(this)) {
    instalarAccesibilidadPestanas();
    setAccessibleName(QStringLiteral("Pestañas"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animacion->setStartValue(0.0);
    m_animacion->setEndValue(1.0);
    m_animacion->setDuration(estilo::msAnimacionPestana);
    m_animacion->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animacion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { avanzarAnimacion(v.toReal()); });
    // Both arrows share this set-up. Auto-repeat keeps scrolling while the button is held, and
    // NoFocus leaves the keyboard focus where it was when an arrow is clicked.
    const auto preparar = [this](QToolButton* b, const char* nombre, char32_t glifo, const QString& ayuda,
                                 int sentido) {
        b->setObjectName(QString::fromLatin1(nombre));
        b->setAutoRaise(true);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(ayuda);
        QIcon icono;
        icono.addPixmap(pixmapIcono(glifo, Qt::white, 22), QIcon::Normal);
        icono.addPixmap(pixmapIcono(glifo, QColor(255, 255, 255, 70), 22), QIcon::Disabled);
        b->setIcon(icono);
        b->setIconSize(QSize(22, 22));
        // Under the mouse a faint light behind the white arrow: the style's own raised box is
        // near white, and the arrow vanished in it.
        b->setStyleSheet(
            QStringLiteral("QToolButton { border: none; border-radius: 6px; background: transparent; }"
                           "QToolButton:hover { background: rgba(255,255,255,40); }"
                           "QToolButton:pressed { background: rgba(255,255,255,70); }"));
        b->hide();
        connect(b, &QToolButton::clicked, this, [this, sentido] { desplazarUna(sentido); });
    };
    preparar(m_flechaIzquierda, "flechaIzquierda", glifo::anterior, QStringLiteral("Pestañas anteriores"),
             -1);
    preparar(m_flechaDerecha, "flechaDerecha", glifo::siguiente, QStringLiteral("Más pestañas"), 1);
}

// An overflowing strip 800 wide in the normal layout gives up 26 at each side, which leaves x 26
// to 773, 748 wide.
QRect Pestanas::zonaPestanas() const {
    if (!desborda()) return rect();
    const int f = medidas(m_estrecho).flecha;
    return rect().adjusted(f, 0, -f, 0);
}

// Pinning depends on the settings tab being the last one; anywhere else in the row it scrolls like
// the others.
bool Pestanas::configuracionFija() const {
    return desborda() && !m_elementos.isEmpty() && m_elementos.last().pestana.id == kConfiguracion;
}

// For a settings tab 120 wide in the normal layout this is 120 + 18 = 138, so of 748 between the
// arrows 610 remain for the tabs that scroll.
int Pestanas::anchoFija() const {
    if (!configuracionFija()) return 0;
    return m_elementos.last().ancho + medidas(m_estrecho).huecoConfiguracion;
}

QRect Pestanas::zonaDesplazable() const {
    return zonaPestanas().adjusted(0, 0, -anchoFija(), 0);
}

// An arrow is enabled only while something is left to scroll its way: with a scrolling row of 900
// and 610 visible, the right one is disabled from offset 290 on.
void Pestanas::colocarFlechas() {
    const bool mostrar = desborda();
    const int f = medidas(m_estrecho).flecha;
    m_flechaIzquierda->setGeometry(0, 0, f, height());
    m_flechaDerecha->setGeometry(width() - f, 0, f, height());
    m_flechaIzquierda->setVisible(mostrar);
    m_flechaDerecha->setVisible(mostrar);
    m_flechaIzquierda->setEnabled(mostrar && m_desplazamiento > 0);
    m_flechaDerecha->setEnabled(mostrar && m_desplazamiento < anchoDesplazable() - zonaDesplazable().width());
}

int Pestanas::anchoDesplazable() const {
    return m_anchoFila - anchoFija();
}

// Moves just far enough to bring one cut or hidden tab in. To the right it takes the first tab
// whose right edge passes the visible end: with 300 visible and offset 0, a tab from 232 to 344
// gives offset 44. To the left it searches backwards for the nearest tab that starts before the
// offset and aligns to its left edge.
void Pestanas::desplazarUna(int sentido) {
    const int visible = zonaDesplazable().width();
    // The pinned tab is left out: it is already in view, and its place in the row lies past the
    // part that scrolls.
    const qsizetype desplazables = m_elementos.size() - (configuracionFija() ? 1 : 0);
    if (sentido > 0) {
        for (qsizetype k = 0; k < desplazables; ++k) {
            const Elemento& e = m_elementos[k];
            if (e.x + e.ancho > m_desplazamiento + visible) {
                m_desplazamiento = e.x + e.ancho - visible;
                break;
            }
        }
    } else {
        for (qsizetype k = m_elementos.size() - 1; k >= 0; --k) {
            if (m_elementos[k].x < m_desplazamiento) {
                m_desplazamiento = m_elementos[k].x;
                break;
            }
        }
    }
    acotarDesplazamiento();
    update();
}

int Pestanas::alto() const {
    return m_estrecho ? estilo::altoPestanasEstrecho : estilo::altoPestanas;
}

QSize Pestanas::sizeHint() const {
    return {m_anchoFila, alto()};
}

// A minimum width of 0 lets the window become narrower than the row; the arrows and the scrolling
// then take over.
QSize Pestanas::minimumSizeHint() const {
    return {0, alto()};
}

QFont Pestanas::fuenteEtiqueta(bool negrita) const {
    return fuentePx(medidas(m_estrecho).letra, negrita ? QFont::Bold : QFont::DemiBold);
}

void Pestanas::fijar(const QList<Pestana>& visibles, const QString& mostrada, bool estrecho) {
    // Only the ids and their order are compared. The sizes are checked first, so the loop cannot
    // index past the end of m_elementos.
    bool mismasPestanas = visibles.size() == m_elementos.size();
    for (qsizetype k = 0; mismasPestanas && k < visibles.size(); ++k)
        mismasPestanas = visibles[k].id == m_elementos[k].pestana.id;
    if (mismasPestanas && mostrada == m_mostrada && estrecho == m_estrecho) return;

    const bool otraMostrada = mostrada != m_mostrada;
    // The current raise of each tab is kept by id across the rebuild, so a change in the middle of
    // an animation goes on from there: a tab caught at 0.4 continues from 0.4 and does not jump.
    QHash<QString, qreal> antes;
    for (const Elemento& e : m_elementos)
        antes.insert(e.pestana.id, e.ahora);
    const bool primeraVez = m_elementos.isEmpty();

    m_elementos.clear();
    for (const Pestana& p : visibles) {
        Elemento e;
        e.pestana = p;
        e.hasta = p.id == mostrada ? 1 : 0;
        // A tab that was not in the strip appears at its place without moving.
        e.desde = antes.value(p.id, e.hasta);
        e.ahora = e.desde;
        m_elementos.append(e);
    }
    m_mostrada = mostrada;
    if (estrecho != m_estrecho) {
        m_estrecho = estrecho;
        updateGeometry();
    }
    // The new places must exist before mostrarEntera, which scrolls by them.
    distribuir();
    // Also when tabs came or went (an optional tab ticked in the settings): the tab shown stays
    // in view.
    if (otraMostrada || !mismasPestanas) mostrarEntera(mostrada);

    if (primeraVez) {
        terminarAnimacion();
    } else {
        // Starting an animation that is already running does nothing, so it is stopped first to
        // run again from 0.
        m_animacion->stop();
        m_animacion->start();
    }
    update();
    avisarPestanas(this);
}

void Pestanas::distribuir() {
    const Medidas& m = medidas(m_estrecho);
    // Widths from the bold face, so that a tab keeps its width when it is raised or lowered.
    const QFontMetrics fm(fuenteEtiqueta(true));
    int x = 0;
    for (qsizetype k = 0; k < m_elementos.size(); ++k) {
        Elemento& e = m_elementos[k];
        if (k > 0) x += e.pestana.id == kConfiguracion ? m.huecoConfiguracion : m.hueco;
        e.x = x;
        e.ancho = m.relleno + m.icono + m.separacion + fm.horizontalAdvance(e.pestana.etiqueta) + m.relleno;
        x += e.ancho;
    }
    m_anchoFila = x;
    acotarDesplazamiento();
}

// Limits the offset to what the row allows: 900 of scrolling row with 610 visible gives 0 to 290.
// The inner max keeps the upper limit from going below 0 when everything fits, as std::clamp needs
// ordered limits.
void Pestanas::acotarDesplazamiento() {
    m_desplazamiento =
        std::clamp(m_desplazamiento, 0, std::max(0, anchoDesplazable() - zonaDesplazable().width()));
    colocarFlechas();
}

// Scrolls by the least that shows the tab: with 300 visible and offset 0, a tab from 500 to 600
// gives offset 300. The right edge is checked last, so it wins for a tab wider than the visible
// part.
void Pestanas::mostrarEntera(const QString& id) {
    const int visible = zonaDesplazable().width();
    for (const Elemento& e : m_elementos) {
        if (e.pestana.id != id || (configuracionFija() && id == kConfiguracion)) continue;
        if (e.x < m_desplazamiento) m_desplazamiento = e.x;
        if (e.x + e.ancho > m_desplazamiento + visible) m_desplazamiento = e.x + e.ancho - visible;
    }
    acotarDesplazamiento();
}

// Moves each tab in a straight line between its two raises; the easing is already in `t`. A tab
// being lowered from 1 to 0 stands at 0.75 when `t` is 0.25.
void Pestanas::avanzarAnimacion(qreal t) {
    for (Elemento& e : m_elementos)
        e.ahora = e.desde + (e.hasta - e.desde) * t;
    update();
}

void Pestanas::terminarAnimacion() {
    m_animacion->stop();
    avanzarAnimacion(1);
}

bool Pestanas::animando() const {
    return m_animacion->state() == QAbstractAnimation::Running;
}

// The raise changes only the height, and the bottom stays on the strip's lower edge: at 0.5 a tab
// lacks half of the full drop. The result may lie partly or wholly outside the visible zone, so
// callers clip or test against it.
QRect Pestanas::rectDe(const QString& id) const {
    for (const Elemento& e : m_elementos) {
        if (e.pestana.id != id) continue;
        const int h = qRound(alto() - estilo::bajadaPestanaInactiva * (1 - e.ahora));
        // The settings tab, pinned at the end of the strip, just before the arrow.
        if (id == kConfiguracion && configuracionFija())
            return {zonaPestanas().right() + 1 - e.ancho, height() - h, e.ancho, h};
        return {zonaPestanas().left() + e.x - m_desplazamiento, height() - h, e.ancho, h};
    }
    return {};
}

// The pinned tab is tested first because it stands outside zonaDesplazable, and the next check
// would reject it.
QString Pestanas::pestanaEn(const QPoint& punto) const {
    // Under an arrow there is no tab, although a tab may run on beneath it.
    if (configuracionFija() && rectDe(kConfiguracion).contains(punto)) return kConfiguracion;
    if (!zonaDesplazable().contains(punto)) return {};
    for (const Elemento& e : m_elementos)
        if (rectDe(e.pestana.id).contains(punto)) return e.pestana.id;
    return {};
}

void Pestanas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Medidas& m = medidas(m_estrecho);
    const QRect zona = zonaDesplazable();
    for (const Elemento& e : m_elementos) {
        const QRect r = rectDe(e.pestana.id);
        const bool fija = e.pestana.id == kConfiguracion && configuracionFija();
        if (!fija && (r.right() < zona.left() || r.left() > zona.right())) continue;
        // The clip keeps a half-scrolled tab from being painted under an arrow or the pinned tab.
        p.setClipRect(fija ? zonaPestanas() : zona);
        const bool activa = e.pestana.id == m_mostrada;
        p.setOpacity(activa ? 1.0 : estilo::alfaPestanaInactiva / 255.0);

        // Rounded at the top only: the bottom meets the page.
        QPainterPath forma;
        // QRect's right() and bottom() name the last pixel inside, so the outline adds 1 to reach
        // the true edge.
        const qreal rad = m.radio;
        forma.moveTo(r.left(), r.bottom() + 1);
        forma.lineTo(r.left(), r.top() + rad);
        forma.quadTo(r.left(), r.top(), r.left() + rad, r.top());
        forma.lineTo(r.right() + 1 - rad, r.top());
        forma.quadTo(r.right() + 1, r.top(), r.right() + 1, r.top() + rad);
        forma.lineTo(r.right() + 1, r.bottom() + 1);
        forma.closeSubpath();
        p.fillPath(forma, QColor::fromRgb(e.pestana.color));
        if (activa) {
            // The light line along the top is clipped to the rounded corners; restoring brings
            // back the zone's clip for the icon and the label.
            p.save();
            p.setClipPath(forma);
            p.fillRect(QRect(r.left(), r.top(), r.width(), 2), QColor(255, 255, 255, 150));
            p.restore();
        }

        const QRect icono(r.left() + m.relleno, r.top() + (r.height() - m.icono) / 2, m.icono, m.icono);
        p.drawPixmap(icono, pixmapIcono(e.pestana.icono, Qt::white, m.icono));
        p.setPen(Qt::white);
        p.setFont(fuenteEtiqueta(activa));
        // The label's box runs to the tab's right edge, padding included: a normal tab 112 wide at
        // x 0 has its icon at 14 to 31 and its text box from 38, 74 wide.
        const QRect texto(icono.right() + 1 + m.separacion, r.top(), r.right() - icono.right() - m.separacion,
                          r.height());
        p.drawText(texto, Qt::AlignVCenter | Qt::AlignLeft, e.pestana.etiqueta);
    }
}

// A new width can make the arrows come or go and change the visible part, so the offset is limited
// again and the tab shown brought back into view.
void Pestanas::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    acotarDesplazamiento();
    mostrarEntera(m_mostrada);
}

void Pestanas::mouseMoveEvent(QMouseEvent* e) {
    setCursor(pestanaEn(e->position().toPoint()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void Pestanas::leaveEvent(QEvent*) {
    unsetCursor();
}

// Only remembers the tab; the release acts if it falls on the same one, so dragging off a tab
// cancels the click. Another button clears the memory.
void Pestanas::mousePressEvent(QMouseEvent* e) {
    m_pulsada = e->button() == Qt::LeftButton ? pestanaEn(e->position().toPoint()) : QString();
}

void Pestanas::mouseReleaseEvent(QMouseEvent* e) {
    const QString id = e->button() == Qt::LeftButton ? pestanaEn(e->position().toPoint()) : QString();
    const bool mismaPestana = !id.isEmpty() && id == m_pulsada;
    m_pulsada.clear();
    if (mismaPestana) pulsar(id);
}

void Pestanas::pulsar(const QString& id) {
    // A second click on the clients tab goes back from a client's file to the list.
    if (id == kClientes && m_mostrada == kClientes) Nav::yo().cerrarCliente();
    Nav::yo().ir(id);
}

void Pestanas::wheelEvent(QWheelEvent* e) {
    // Left unaccepted when the row fits, so that the parent widget can use the wheel.
    if (!desborda()) return e->ignore();
    const QPoint d = e->angleDelta();
    // The sideways delta wins when there is one. A usual wheel notch of 120 moves 60 pixels, and
    // turning towards the user, a negative delta, scrolls to later tabs.
    const int paso = (d.x() != 0 ? d.x() : d.y()) / 2;
    m_desplazamiento -= paso;
    acotarDesplazamiento();
    update();
    e->accept();
}
