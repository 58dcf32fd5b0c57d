/*
 * Draws a scrolling list of rows in a single viewport, with no widget per row, and serves pointer,
 * keyboard and screen readers over it. fijarAltos() gives it its rows: it turns their heights into
 * m_inicios, the running starts that placing, hit testing and painting read. A row's targets, the
 * areas that can be pressed, come from destinos() relative to the row's corner, and pressing one
 * by click, key or reader ends in tocar() with a point in those same coordinates. m_actual and
 * m_destino hold the keyboard's row and target, while m_encima holds the pointer in viewport
 * coordinates.
 */
#include "comun/pantallas/lista_pintada.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/grupos_ramo.h"
#include "comun/pantallas/accesible_pintado.h"
#include "comun/pantallas/franjas.h"
#include "comun/pantallas/pagina.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <limits>

namespace {
constexpr int kPaso = estilo::renglon;
// Letters typed within this time of each other make one word to go to.
constexpr qint64 kPausaTecleo = 1000;

QAccessibleInterface* fabricaLista(const QString&, QObject* o);
} // namespace

// The painted list as a list of items: one per line, named with `textoFila`, and the targets of a
// line that have a name of their own (its tooltip) as its buttons.
class ListaPintadaAccesible : public AccesiblePintado {
public:
    explicit ListaPintadaAccesible(ListaPintada* l)
        : AccesiblePintado(l, QAccessible::List, QAccessible::ListItem) {}
    ListaPintada* lista() const { return static_cast<ListaPintada*>(widget()); }

    // Targets of line i that are buttons, by their place among the line's targets.
    QList<int> conNombre(int i) const {
        QList<int> r;
        const int n = int(lista()->destinosFila(i).size());
        for (int k = 0; k < n; ++k)
            if (!lista()->nombreDestino(i, k).isEmpty()) r.append(k);
        return r;
    }
    // Turns a button number into a target number, -1 when there is none. If targets 0 and 2 have
    // names and target 1 has not, button 1 is target 2 and button 2 gives -1.
    int destino(int i, int k) const {
        const QList<int> c = conNombre(i);
        return k >= 0 && k < c.size() ? c[k] : -1;
    }

    int elementos() const override { return lista()->numeroFilas(); }
    int botones(int i) const override { return int(conNombre(i).size()); }
    QString nombre(int i, int k) const override {
        return k < 0 ? lista()->textoFila(i) : lista()->nombreDestino(i, destino(i, k));
    }
    QRect rectElemento(int i, int k) const override {
        // Row rectangles are relative to the viewport, but the base class works on the list
        // widget, so the viewport's position is added here and taken off again in elementoEn().
        const QPoint v = lista()->viewport()->pos();
        if (k < 0) return lista()->rectFila(i).translated(v);
        const QList<QRect> d = lista()->destinosFila(i);
        const int j = destino(i, k);
        return j >= 0 ? d[j].translated(lista()->rectFila(i).topLeft() + v) : QRect();
    }
    QAccessible::State estado(int i, int k) const override {
        QAccessible::State s = AccesiblePintado::estado(i, k);
        // The keyboard skips rows without targets, so readers are not told that they can be
        // focused.
        if (k < 0 && lista()->destinosFila(i).isEmpty()) s.focusable = s.selectable = false;
        if (k >= 0)
            s.focused = i == lista()->filaActual() && destino(i, k) == lista()->destinoActual() &&
                        lista()->hasFocus();
        return s;
    }
    QStringList acciones(int i, int k) const override {
        QStringList r;
        if (k >= 0 || !lista()->destinosFila(i).isEmpty()) r << QAccessibleActionInterface::pressAction();
        if (k < 0 && lista()->conMenu(i)) r << QAccessibleActionInterface::showMenuAction();
        return r;
    }
    void hacer(int i, int k, const QString& accion) override {
        // Later, from the event loop: the action may open a menu or a dialog, or remove the list.
        QPointer<ListaPintada> l(lista());
        // The target is settled now, while the button numbers still match what the reader was
        // shown; only the action itself waits.
        const int j = k < 0 ? lista()->destinoPrincipal(i) : destino(i, k);
        const bool menu = accion == QAccessibleActionInterface::showMenuAction();
        QMetaObject::invokeMethod(
            l,
            [l, i, j, menu] {
                // The list may have been destroyed or refilled with fewer rows before the queued
                // call runs.
                if (!l || i >= l->numeroFilas()) return;
                l->fijarActual(i, j);
                if (menu)
                    l->abrirMenuFila(i);
                else
                    l->activar(i, j);
            },
            Qt::QueuedConnection);
    }
    int elementoEn(const QPoint& p) const override { return lista()->filaEn(p - lista()->viewport()->pos()); }
    int actual() const override { return lista()->filaActual(); }
    QString text(QAccessible::Text t) const override {
        QString r = AccesiblePintado::text(t);
        // Unnamed, a list goes by the title of the page it is on ("Viernes 19 de diciembre").
        if (t == QAccessible::Name && r.isEmpty())
            for (const QWidget* w = lista()->parentWidget(); w; w = w->parentWidget())
                if (const auto* p = qobject_cast<const Pagina*>(w)) return p->titulo();
        return r;
    }
};

namespace {
QAccessibleInterface* fabricaLista(const QString&, QObject* o) {
    // The factory is asked about objects of other classes too; null leaves those to the other
    // factories.
    if (auto* l = qobject_cast<ListaPintada*>(o)) return new ListaPintadaAccesible(l);
    return nullptr;
}
} // namespace

ListaPintada::ListaPintada(QWidget* padre) : QAbstractScrollArea(padre) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page's ruling shows through.
    viewport()->setAutoFillBackground(false);
    // Moves must arrive with no button held, or the hand cursor and the mark under the pointer
    // would not follow it.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(1);
    // setStyle() does not take ownership, so lists can share the one instance that estiloBarras()
    // keeps.
    verticalScrollBar()->setStyle(estiloBarras());
    setFocusPolicy(Qt::StrongFocus);
    // The static makes the factory install once for the process, when the first list is built.
    static const bool instalada = [] {
        QAccessible::installFactory(fabricaLista);
        return true;
    }();
    Q_UNUSED(instalada);
}

ListaPintada::~ListaPintada() = default;

QString ListaPintada::nombreDestino(int i, int k) const {
    // A target's name is the tooltip at its centre, so ayuda() has to answer there for the target
    // to count as a button.
    const QList<QRect> d = destinosFila(i);
    return k >= 0 && k < d.size() ? ayuda(i, d[k].center()) : QString();
}

QList<QRect> ListaPintada::destinosFila(int i) const {
    if (i < 0 || i >= numeroFilas()) return {};
    return destinos(i, viewport()->width());
}

// Presses target k as a click on its centre would, so both take the same path. A k outside the
// row's targets, such as -1, does nothing.
void ListaPintada::activar(int i, int k) {
    const QList<QRect> d = destinosFila(i);
    if (k < 0 || k >= d.size()) return;
    tocar(i, d[k].center());
}

void ListaPintada::fijarActual(int i, int k) {
    if (i < 0 || i >= numeroFilas()) return;
    // Taken before mostrarFila(), which may scroll. If it does scroll, scrollContentsBy() repaints
    // the whole view; if not, these two rectangles are all that changed. With no current row the
    // rectangle is empty and the update does nothing.
    const QRect antes = rectFila(m_actual);
    const bool otra = i != m_actual, otroDestino = otra || k != m_destino;
    m_actual = i;
    m_destino = k;
    mostrarFila(i);
    viewport()->update(antes);
    viewport()->update(rectFila(i));
    if (otra) AccesiblePintado::avisarActual(this, i);
    // On a button of the line, readers are told of the button.
    if (otroDestino && hasFocus() && QAccessible::isActive())
        if (auto* a = static_cast<ListaPintadaAccesible*>(AccesiblePintado::de(this))) {
            // Readers count only named targets, so the target number is turned back into a button
            // number; an unnamed target gives -1 and no event.
            const int b = int(a->conNombre(i).indexOf(k));
            if (QAccessibleInterface* boton = b >= 0 ? a->interfaz(i, b) : nullptr) {
                QAccessibleEvent foco(boton, QAccessible::Focus);
                QAccessible::updateAccessibility(&foco);
            }
        }
}

// Gives the first row with targets from i on, i itself included, or -1 past either end. `paso`
// must be +1 or -1, since 0 would never leave a row without targets.
int ListaPintada::conDestino(int i, int paso) const {
    for (; i >= 0 && i < numeroFilas(); i += paso)
        if (!destinosFila(i).isEmpty()) return i;
    return -1;
}

void ListaPintada::fijarAltos(const std::vector<int>& altos, bool conservar, bool alRenglon) {
    // One more entry than rows, so that row i spans m_inicios[i] to m_inicios[i + 1]. Heights 30
    // and 10, not rounded, give 0, 30, 40.
    m_inicios.assign(altos.size() + 1, 0);
    for (size_t i = 0; i < altos.size(); ++i) {
        // Rounded up to whole ruled lines: one pixel over a line takes two, and a height of 0
        // still takes one. No row is left with zero height, which keeps the starts strictly rising
        // for the binary searches.
        const int alto =
            alRenglon ? std::max(1, (altos[i] + kPaso - 1) / kPaso) * kPaso : std::max(1, altos[i]);
        m_inicios[i + 1] = m_inicios[i] + alto;
    }
    // A press begun on the old rows must not be completed on whichever row now has that number.
    m_pulsada = -1;
    // m_destino may stay stale here: while m_actual is -1, rectDestino() gives nothing and
    // pasoTeclado() picks a target afresh.
    if (!conservar || m_actual >= numeroFilas()) m_actual = -1;
    const int antes = verticalScrollBar()->value();
    ajustarBarra();
    verticalScrollBar()->setValue(conservar ? antes : 0);
    viewport()->update();
    AccesiblePintado::renovar(this);
}

void ListaPintada::ajustarBarra() {
    // One step of the bar is one ruled line.
    const int visibles = std::max(1, viewport()->height() / kPaso);
    // Contents round up and the view rounds down, so the last row can be scrolled fully into
    // sight. With 40 lines and room for ten and a half, the bar runs from 0 to 30.
    const int lineas = (altoTotal() + kPaso - 1) / kPaso;
    verticalScrollBar()->setRange(0, std::max(0, lineas - visibles));
    verticalScrollBar()->setPageStep(visibles);
}

int ListaPintada::desplazamiento() const {
    return verticalScrollBar()->value() * kPaso;
}

QRect ListaPintada::rectFila(int i) const {
    // Callers count on the empty rectangle for a bad index: mostrarFila() stops at it, and
    // updating it repaints nothing.
    if (i < 0 || i >= numeroFilas()) return {};
    return QRect(0, m_inicios[size_t(i)] - desplazamiento(), viewport()->width(),
                 m_inicios[size_t(i) + 1] - m_inicios[size_t(i)]);
}

int ListaPintada::filaEn(const QPoint& p) const {
    const int y = p.y() + desplazamiento();
    // The x test is what makes (-1, -1) mean no row: once scrolled, its y alone could fall on one.
    if (p.x() < 0 || p.x() >= viewport()->width() || y < 0 || y >= altoTotal()) return -1;
    // Finds the first start beyond y, and the row is the one before it. With starts 0, 30, 40, y =
    // 30 finds 40 at place 2 and so gives row 1, whose first pixel that is.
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
    // The area to repaint lies wholly below the last row.
    if (primera < 0) return;
    // The keyboard's target is marked as if the pointer were on it.
    const QRect destino = hasFocus() ? rectDestino() : QRect();
    for (int i = primera; i < numeroFilas(); ++i) {
        const QRect r = rectFila(i);
        if (r.top() > zona.bottom()) break;
        QPoint marcado(-1, -1);
        // On one row the pointer wins over the keyboard, but with the two on different rows both
        // are marked. (-1, -1) tells pintarFila() that nothing is.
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
    // Rows take their place from the bar's value when painted, so a repaint is all a scroll needs.
    // m_encima stays put, so the mark passes to the row that has moved under the pointer.
    viewport()->update();
}

void ListaPintada::seguirPuntero(const QPoint& p) {
    const int antes = filaEn(m_encima);
    m_encima = p;
    const int ahora = filaEn(p);
    const bool mano = ahora >= 0 && tocable(ahora, p - rectFila(ahora).topLeft());
    viewport()->setCursor(mano ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repainted even when the row is the same, since the mark may have moved between its targets.
    if (antes >= 0) viewport()->update(rectFila(antes));
    if (ahora >= 0) viewport()->update(rectFila(ahora));
}

void ListaPintada::mousePressEvent(QMouseEvent* e) {
    // Cleared for any button, so pressing another one while the left is held cancels the click.
    m_pulsada = -1;
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    const QPoint p = e->position().toPoint();
    const int i = filaEn(p);
    if (i >= 0 && tocable(i, p - rectFila(i).topLeft())) m_pulsada = i;
    e->accept();
}

void ListaPintada::mouseReleaseEvent(QMouseEvent* e) {
    const int pulsada = m_pulsada;
    // Cleared before tocar(), so that whatever it sets off finds no press pending. The point
    // passed on is that of the release, not of the press.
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
    // Tries the next target on the same row, then goes row by row, entering at the first target
    // when going down and at the last when going up. With 2, 0 and 1 targets on rows 0 to 2, Down
    // from row 0, target 1 lands on row 2, target 0, and Up from there returns to it. False leaves
    // the current target alone.
    int i = m_actual, k = m_destino + paso;
    if (i < 0) {
        // From nothing: starting at the top of the view.
        i = std::max(0, filaEn(QPoint(0, 0)));
        k = paso > 0 ? 0 : kUltimo;
    }
    for (; i >= 0 && i<numeroFilas(); i += paso, k = paso> 0 ? 0 : kUltimo) {
        const int n = int(destinos(i, ancho).size());
        // On a row without targets this gives -1, and the next test skips the row.
        if (k == kUltimo) k = n - 1;
        if (k < 0 || k >= n) continue;
        fijarActual(i, k);
        return true;
    }
    return false;
}

bool ListaPintada::irPagina(int sentido) {
    const int alto = std::max(kPaso, viewport()->height());
    QScrollBar* b = verticalScrollBar();
    if (m_actual < 0) return pasoTeclado(sentido);
    // The line a view further down (or up), and the view moves with it.
    const int y = std::clamp(m_inicios[size_t(m_actual)] + sentido * alto, 0, std::max(0, altoTotal() - 1));
    const auto it = std::upper_bound(m_inicios.begin(), m_inicios.end(), y);
    int i = std::clamp(int(it - m_inicios.begin()) - 1, 0, numeroFilas() - 1);
    int j = conDestino(i, sentido);
    // No target further on: the nearest one back is taken, so the key still reaches the end of
    // what can be pressed.
    if (j < 0) j = conDestino(i, -sentido);
    if (j < 0) return false;
    // Scrolled first, because fijarActual() then corrects the view if the row is still outside it.
    b->setValue(b->value() + sentido * b->pageStep());
    fijarActual(j, 0);
    return true;
}

bool ListaPintada::buscarTecleado(const QString& texto) {
    const qint64 ahora = Reloj::actual().ahoraMs();
    if (m_ultimaTecla < 0 || ahora - m_ultimaTecla > kPausaTecleo) m_tecleado.clear();
    m_ultimaTecla = ahora;
    // Lower case without accents, Ñ kept apart: as branch names are compared.
    m_tecleado += normalizar(texto);
    const int n = numeroFilas();
    if (n == 0) return false;
    // The same letter again goes on to the next line with it; a longer word may stay on this one.
    const bool repetida = m_tecleado.size() > 1 && m_tecleado.count(m_tecleado.front()) == m_tecleado.size();
    const QString buscado = repetida ? m_tecleado.left(1) : m_tecleado;
    // With rows Ana, Alba and Beto and Ana current, "a" starts at the next row and finds Alba. A
    // following "l" makes "al" and starts at the current row, so it stays; a second "a" instead
    // would search on from Beto and wrap round to Ana.
    const int desde = m_actual < 0 ? 0 : m_actual + (m_tecleado.size() == 1 || repetida ? 1 : 0);
    for (int d = 0; d < n; ++d) {
        const int i = (desde + d) % n;
        if (destinosFila(i).isEmpty()) continue;
        if (normalizar(textoFila(i)).startsWith(buscado)) {
            fijarActual(i, 0);
            return true;
        }
    }
    return false;
}

void ListaPintada::keyPressEvent(QKeyEvent* e) {
    const bool menu =
        e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier);
    if (menu) {
        if (m_actual >= 0 && conMenu(m_actual)) abrirMenuFila(m_actual);
        // Accepted even when the row has no menu, so the key does not travel on to the parent.
        return e->accept();
    }
    // Ctrl, Alt and Meta combinations are not typing. The keypad flag is let through so that its
    // digits and Enter work like the others.
    if (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return QAbstractScrollArea::keyPressEvent(e);
    // Typed letters go to a line; within a word, a space or a comma is part of it.
    const QString t = e->text();
    const bool enPalabra = !m_tecleado.isEmpty() && Reloj::actual().ahoraMs() - m_ultimaTecla <= kPausaTecleo;
    // Within the pause, Space extends the word instead of pressing the target. Return and Delete
    // carry control characters, which isPrint() turns away, so they reach the switch below.
    if (!t.isEmpty() && t.at(0).isPrint() && (t.at(0).isLetterOrNumber() || enPalabra)) {
        buscarTecleado(t);
        return e->accept();
    }
    switch (e->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        if (irPagina(e->key() == Qt::Key_PageDown ? +1 : -1)) return e->accept();
        break;
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool inicio = e->key() == Qt::Key_Home;
        const int i = inicio ? conDestino(0, +1) : conDestino(numeroFilas() - 1, -1);
        if (i < 0) break;
        fijarActual(i, 0);
        return e->accept();
    }
    case Qt::Key_Delete:
        if (m_actual >= 0 && conEliminar(m_actual)) {
            eliminarFila(m_actual);
            return e->accept();
        }
        break;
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
    // Keys that found no target arrive here, and the base class still scrolls for arrows and page
    // keys. Rows without targets can thus be read from the keyboard.
    QAbstractScrollArea::keyPressEvent(e);
}

void ListaPintada::contextMenuEvent(QContextMenuEvent* e) {
    // The pointer's line (the event comes through the viewport, in its coordinates), or the
    // keyboard's when the menu was asked for from the keyboard.
    int i = m_actual;
    if (e->reason() != QContextMenuEvent::Keyboard) i = filaEn(e->pos());
    if (i < 0 || !conMenu(i)) return QAbstractScrollArea::contextMenuEvent(e);
    // The row becomes current first, so the mark shows which row the menu belongs to.
    if (i != m_actual) fijarActual(i, 0);
    abrirMenuFila(i);
    e->accept();
}

void ListaPintada::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // Tabbing in with no current row picks the first target from the top of the view, in either
    // Tab direction. A click picks none here, since the press itself decides.
    if (m_actual < 0 && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason))
        pasoTeclado(+1);
    else
        AccesiblePintado::avisarActual(this, m_actual);
    // The keyboard's mark is painted only while the list has the focus, so gaining or losing it
    // needs a repaint.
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
    // The viewport's own Leave comes through here, while leaveEvent() hears of the list widget's;
    // both put the pointer outside so that no row stays marked.
    if (e->type() == QEvent::Leave) seguirPuntero(QPoint(-1, -1));
    return QAbstractScrollArea::viewportEvent(e);
}
