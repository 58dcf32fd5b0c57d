#include "comun/pantallas/lista_pintada.h"

#include "comun/estilo.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <limits>

namespace {
constexpr int kPaso = estilo::renglon;
}

ListaPintada::ListaPintada(QWidget* padre) : QAbstractScrollArea(padre) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page's ruling shows through.
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(1);
    setFocusPolicy(Qt::StrongFocus);
}

void ListaPintada::fijarAltos(const std::vector<int>& altos, bool conservar, bool alRenglon) {
    m_inicios.assign(altos.size() + 1, 0);
    for (size_t i = 0; i < altos.size(); ++i) {
        const int alto =
            alRenglon ? std::max(1, (altos[i] + kPaso - 1) / kPaso) * kPaso : std::max(1, altos[i]);
        m_inicios[i + 1] = m_inicios[i] + alto;
    }
    m_pulsada = -1;
    if (!conservar || m_actual >= numeroFilas()) m_actual = -1;
    const int antes = verticalScrollBar()->value();
    ajustarBarra();
    verticalScrollBar()->setValue(conservar ? antes : 0);
    viewport()->update();
}

void ListaPintada::ajustarBarra() {
    // One step of the bar is one ruled line.
    const int visibles = std::max(1, viewport()->height() / kPaso);
    const int lineas = (altoTotal() + kPaso - 1) / kPaso;
    verticalScrollBar()->setRange(0, std::max(0, lineas - visibles));
    verticalScrollBar()->setPageStep(visibles);
}

int ListaPintada::desplazamiento() const {
    return verticalScrollBar()->value() * kPaso;
}

QRect ListaPintada::rectFila(int i) const {
    if (i < 0 || i >= numeroFilas()) return {};
    return QRect(0, m_inicios[size_t(i)] - desplazamiento(), viewport()->width(),
                 m_inicios[size_t(i) + 1] - m_inicios[size_t(i)]);
}

int ListaPintada::filaEn(const QPoint& p) const {
    const int y = p.y() + desplazamiento();
    if (p.x() < 0 || p.x() >= viewport()->width() || y < 0 || y >= altoTotal()) return -1;
    const auto it = std::upper_bound(m_inicios.begin(), m_inicios.end(), y);
    return int(it - m_inicios.begin()) - 1;
}

void ListaPintada::mostrarFila(int i) {
    const QRect r = rectFila(i);
    if (r.isNull()) return;
    QScrollBar* b = verticalScrollBar();
    if (r.top() < 0)
        b->setValue(m_inicios[size_t(i)] / kPaso);
    else if (r.bottom() >= viewport()->height())
        b->setValue(b->value() + (r.bottom() - viewport()->height()) / kPaso + 1);
}

void ListaPintada::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    p.setClipRect(e->rect());
    const QRect zona = e->rect();
    const int primera = filaEn(QPoint(0, std::max(0, zona.top())));
    if (primera < 0) return;
    // The keyboard's target is marked as if the pointer were on it.
    const QRect destino = hasFocus() ? rectDestino() : QRect();
    for (int i = primera; i < numeroFilas(); ++i) {
        const QRect r = rectFila(i);
        if (r.top() > zona.bottom()) break;
        QPoint marcado(-1, -1);
        if (r.contains(m_encima))
            marcado = m_encima - r.topLeft();
        else if (i == m_actual && !destino.isNull())
            marcado = destino.center() - r.topLeft();
        pintarFila(p, i, r, marcado);
    }
}

void ListaPintada::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    ajustarBarra();
}

void ListaPintada::scrollContentsBy(int, int) {
    viewport()->update();
}

void ListaPintada::seguirPuntero(const QPoint& p) {
    const int antes = filaEn(m_encima);
    m_encima = p;
    const int ahora = filaEn(p);
    const bool mano = ahora >= 0 && tocable(ahora, p - rectFila(ahora).topLeft());
    viewport()->setCursor(mano ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (antes >= 0) viewport()->update(rectFila(antes));
    if (ahora >= 0) viewport()->update(rectFila(ahora));
}

void ListaPintada::mousePressEvent(QMouseEvent* e) {
    m_pulsada = -1;
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    const QPoint p = e->position().toPoint();
    const int i = filaEn(p);
    if (i >= 0 && tocable(i, p - rectFila(i).topLeft())) m_pulsada = i;
    e->accept();
}

void ListaPintada::mouseReleaseEvent(QMouseEvent* e) {
    const int pulsada = m_pulsada;
    m_pulsada = -1;
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(e);
    const QPoint p = e->position().toPoint();
    // Only a press and release on the same line count, as with a button.
    if (pulsada >= 0 && filaEn(p) == pulsada) tocar(pulsada, p - rectFila(pulsada).topLeft());
    e->accept();
}

void ListaPintada::mouseMoveEvent(QMouseEvent* e) {
    seguirPuntero(e->position().toPoint());
    QAbstractScrollArea::mouseMoveEvent(e);
}

void ListaPintada::leaveEvent(QEvent* e) {
    seguirPuntero(QPoint(-1, -1));
    QAbstractScrollArea::leaveEvent(e);
}

QRect ListaPintada::rectDestino() const {
    if (m_actual < 0 || m_actual >= numeroFilas()) return {};
    const QRect r = rectFila(m_actual);
    const QList<QRect> d = destinos(m_actual, r.width());
    return m_destino >= 0 && m_destino < d.size() ? d[m_destino].translated(r.topLeft()) : QRect();
}

bool ListaPintada::pasoTeclado(int paso) {
    constexpr int kUltimo = std::numeric_limits<int>::max(); // the last target of a line
    const int ancho = viewport()->width();
    int i = m_actual, k = m_destino + paso;
    if (i < 0) {
        // From nothing: starting at the top of the view.
        i = std::max(0, filaEn(QPoint(0, 0)));
        k = paso > 0 ? 0 : kUltimo;
    }
    for (; i >= 0 && i<numeroFilas(); i += paso, k = paso> 0 ? 0 : kUltimo) {
        const int n = int(destinos(i, ancho).size());
        if (k == kUltimo) k = n - 1;
        if (k < 0 || k >= n) continue;
        const QRect antes = rectFila(m_actual);
        m_actual = i;
        m_destino = k;
        mostrarFila(i);
        viewport()->update(antes);
        viewport()->update(rectFila(i));
        return true;
    }
    return false;
}

void ListaPintada::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (pasoTeclado(e->key() == Qt::Key_Down ? +1 : -1)) return e->accept();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        const QRect d = rectDestino();
        if (d.isNull()) break;
        tocar(m_actual, d.center() - rectFila(m_actual).topLeft());
        return e->accept();
    }
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void ListaPintada::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    if (m_actual < 0 && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason))
        pasoTeclado(+1);
    viewport()->update();
}

void ListaPintada::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

bool ListaPintada::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const int i = filaEn(h->pos());
        const QString texto = i >= 0 ? ayuda(i, h->pos() - rectFila(i).topLeft()) : QString();
        if (texto.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(h->globalPos(), texto, viewport());
        return true;
    }
    if (e->type() == QEvent::Leave) seguirPuntero(QPoint(-1, -1));
    return QAbstractScrollArea::viewportEvent(e);
}
