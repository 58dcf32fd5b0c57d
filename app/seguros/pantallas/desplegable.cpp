/*
 * Draws a filter box and runs an action with the key picked from its menu. `fijar` stores the
 * entries, the value and whether it filters, and the text, outline and menu are worked out from
 * those. Mouse and keyboard both lead to `abrir`, which hands the chosen key to `elegir`. Choosing
 * does not change the stored value: the box shows the new one when `fijar` is called with it.
 */
#include "seguros/pantallas/desplegable.h"

#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/recursos.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {
constexpr int kAncho = 215;
constexpr int kAlto = 36;
constexpr qreal kBorde = 1.4;
} // namespace

Desplegable::Desplegable(const QColor& color, std::function<void(const QString&)> accion, QWidget* padre)
    : QWidget(padre), m_color(color), m_accion(std::move(accion)) {
    setFixedSize(kAncho, kAlto);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void Desplegable::fijar(const Entradas& entradas, const QString& actual, bool activo) {
    m_entradas = entradas;
    m_actual = actual;
    m_activo = activo;
    // The tooltip carries the whole text, which the box may show cut.
    setToolTip(textoMostrado());
    setAccessibleName(textoMostrado());
    update();
}

QString Desplegable::textoMostrado() const {
    for (const auto& [clave, texto] : m_entradas)
        if (clave == m_actual) return texto;
    // A filter on a value the entries no longer hold (its last policy went) is still in force:
    // it shows as it is, not as the first entry.
    if (!m_actual.isEmpty()) return m_actual;
    return m_entradas.isEmpty() ? QString() : m_entradas.first().second;
}

Entradas Desplegable::entradasMenu() const {
    Entradas res = m_entradas;
    bool esta = false;
    for (const auto& e : m_entradas)
        esta = esta || e.first == m_actual;
    // The value serves as both key and text, as in `textoMostrado`. With keys "a", "b" and value
    // "c", the menu offers a third entry "c".
    if (!esta && !m_actual.isEmpty()) res.append({m_actual, m_actual});
    return res;
}

QColor Desplegable::colorBorde() const {
    return m_activo ? m_color : QColor(estilo::lineaAzul);
}

QSize Desplegable::sizeHint() const {
    return {kAncho, kAlto};
}

void Desplegable::abrir() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menuDesplegable"));
    auto* grupo = new QActionGroup(&menu);
    // The shown entry is marked: that of the value, or the first one when the value is empty.
    const Entradas entradas = entradasMenu();
    // Stays 0 only for an empty value without an entry: any other missing value was appended by
    // `entradasMenu`.
    qsizetype mostrada = 0;
    for (qsizetype i = 0; i < entradas.size(); ++i)
        if (entradas[i].first == m_actual) {
            mostrada = i;
            break;
        }
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        QAction* a = menu.addAction(entradas[i].second);
        a->setCheckable(true);
        a->setChecked(i == mostrada);
        a->setData(entradas[i].first);
        grupo->addAction(a);
    }
    QPointer<Desplegable> yo(this);
    QAction* elegida = menu.exec(mapToGlobal(QPoint(0, height())));
    if (yo && elegida) elegir(elegida->data().toString());
}

void Desplegable::elegir(const QString& clave) {
    // The action redraws the screen, which may give this box new entries: copy it first.
    auto accion = m_accion;
    if (accion) accion(clave);
}

void Desplegable::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so the box is inset by half its resting width, 0.7 of
    // 1.4, to keep the stroke inside the widget.
    const QRectF caja = QRectF(rect()).adjusted(kBorde / 2, kBorde / 2, -kBorde / 2, -kBorde / 2);
    QColor fondo(estilo::papel);
    if (m_encima || hasFocus()) fondo = fondo.darker(104);
    p.setBrush(fondo);
    p.setPen(QPen(colorBorde(), hasFocus() ? kBorde + 0.6 : kBorde));
    p.drawRoundedRect(caja, estilo::radioCaja, estilo::radioCaja);
    const int flecha = 22;
    // At a width of 215 the text runs from 10 to 187 and the arrow is drawn from 189, so they
    // never overlap.
    const QRect zonaTexto = rect().adjusted(10, 0, -(flecha + 6), 0);
    p.setFont(fuentePx(estilo::textoPequeno + 1));
    p.setPen(QColor(estilo::tinta));
    // Indented branch names keep their blanks; the ellipsis marks a cut.
    const QString texto = p.fontMetrics().elidedText(textoMostrado(), Qt::ElideRight, zonaTexto.width());
    p.drawText(zonaTexto, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, texto);
    const QPixmap icono = pixmapIcono(glifo::desplegar, QColor(estilo::gris), 20, devicePixelRatioF());
    p.drawPixmap(QPoint(width() - flecha - 4, (height() - 20) / 2), icono);
}

void Desplegable::mouseReleaseEvent(QMouseEvent* e) {
    // Letting the button go outside the box cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        abrir();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void Desplegable::keyPressEvent(QKeyEvent* e) {
    // Down opens the menu only together with Alt; alone it goes on to the base class.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space ||
        (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        abrir();
        return;
    }
    QWidget::keyPressEvent(e);
}

// The hover mark darkens the background in `paintEvent`, so each change asks for a repaint.
void Desplegable::enterEvent(QEnterEvent* e) {
    m_encima = true;
    update();
    QWidget::enterEvent(e);
}

void Desplegable::leaveEvent(QEvent* e) {
    m_encima = false;
    update();
    QWidget::leaveEvent(e);
}
