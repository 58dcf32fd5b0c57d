/*
 * Shows a column of letters and tells its owner through a callback which one was chosen. Letras is
 * the scroll area and holds the state, the selected letter and the keyboard's cell; CeldasLetras
 * paints it and turns clicks into letters, and LetrasAccesible presents the same cells to screen
 * readers. Mouse, keys and assistive actions all end in tocar, which just runs the callback. The
 * highlight moves only when fijarSeleccion is called.
 */
#include "seguros/pantallas/letras.h"

#include "comun/estilo.h"
#include "comun/pantallas/accesible_pintado.h"
#include "comun/pantallas/recursos.h"
#include "seguros/listado_clientes.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
constexpr int kAncho = 26;
constexpr int kRadio = 6;
} // namespace

class CeldasLetras : public QWidget {
public:
    explicit CeldasLetras(Letras* indice) : m_indice(indice) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    // Letras::resizeEvent makes the column an exact multiple of the cell height, so the division
    // gives that height back: 27 cells of 20 make 540, and 540 / 27 = 20. The minimum of 1 keeps
    // mouseReleaseEvent from dividing by zero.
    int alto() const { return std::max(1, height() / int(letrasIndice().size())); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int h = alto();
        const QColor verde(estilo::colorClientes);
        QColor tenue = verde;
        tenue.setAlpha(31); // 12 %
        // Cells can be as low as 12, where the larger letter would not fit.
        const QFont f = fuentePx(h >= 16 ? 12 : 9, QFont::Bold);
        p.setFont(f);
        const QStringList& letras = letrasIndice();
        const QPainterPath& celda = forma(width(), h);
        for (int i = 0; i < letras.size(); ++i) {
            const QRectF r(0, i * h, width(), h);
            const bool elegida = letras[i] == m_indice->seleccion();
            p.fillPath(celda.translated(0, r.top()), elegida ? verde : tenue);
            p.setPen(elegida ? QColor(Qt::white) : verde);
            p.drawText(r, Qt::AlignCenter, letras[i]);
            // The focus is asked of the index, because this widget never takes it.
            if (i == m_indice->foco() && m_indice->hasFocus()) {
                p.setPen(QPen(QColor(estilo::tinta), 2));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(r.adjusted(2, 2, -2, -2), kRadio - 2, kRadio - 2);
            }
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // With cells 20 high, a release at y = 45 falls in cell 2. Just above the column the
        // division also gives 0, so it is the test against rect() that rejects a release outside.
        const int i = int(e->position().y()) / alto();
        const QStringList& letras = letrasIndice();
        if (i >= 0 && i < letras.size() && rect().contains(e->position().toPoint()))
            m_indice->tocar(letras[i]);
    }

private:
    // The outline of a cell at the top, rounded on the left only (the right half is a plain
    // rectangle). Every cell has it, lower down; merging the two shapes is not cheap, so it is
    // made again only for another size.
    const QPainterPath& forma(int ancho, int alto) {
        // The stored size starts out invalid, so the first call always builds the outline. The
        // reference returned holds good until a call with another size.
        if (m_tamForma != QSize(ancho, alto)) {
            const QRectF r(0, 0, ancho, alto);
            QPainterPath camino;
            camino.addRoundedRect(r.adjusted(0, 0.5, 0, -0.5), kRadio, kRadio);
            camino.addRect(r.adjusted(r.width() / 2, 0.5, 0, -0.5));
            // The two shapes overlap. Under the default odd-even rule the shared part would be a
            // hole, so the rule has to be set before simplified() merges them.
            camino.setFillRule(Qt::WindingFill);
            m_forma = camino.simplified();
            m_tamForma = QSize(ancho, alto);
        }
        return m_forma;
    }

    Letras* m_indice;
    QPainterPath m_forma;
    QSize m_tamForma;
};

class LetrasAccesible : public AccesiblePintado {
public:
    explicit LetrasAccesible(Letras* l) : AccesiblePintado(l, QAccessible::List, QAccessible::ListItem) {}
    Letras* indice() const { return static_cast<Letras*>(widget()); }
    int elementos() const override { return int(letrasIndice().size()); }
    QString nombre(int i, int) const override { return letrasIndice()[i]; }
    QRect rectElemento(int i, int) const override {
        const QWidget* celdas = indice()->widget();
        const QRect r = indice()->rectLetra(letrasIndice()[i]);
        // rectLetra answers in the column's coordinates; mapping to the index takes in how far the
        // column is scrolled.
        return QRect(celdas->mapTo(indice(), r.topLeft()), r.size());
    }
    QAccessible::State estado(int i, int k) const override {
        QAccessible::State s = AccesiblePintado::estado(i, k);
        s.selected = letrasIndice()[i] == indice()->seleccion();
        s.focused = i == indice()->foco() && indice()->hasFocus();
        return s;
    }
    int actual() const override { return indice()->foco(); }
    void hacer(int i, int, const QString&) override {
        const QString letra = letrasIndice()[i];
        QPointer<Letras> l(indice());
        // Queued, so that the choice runs from the event loop after the assistive call has
        // returned. The index may be destroyed in between, hence the QPointer tested again inside.
        QMetaObject::invokeMethod(
            l,
            [l, letra] {
                if (l) l->tocar(letra);
            },
            Qt::QueuedConnection);
    }
};

Letras::Letras(std::function<void(const QString&)> alTocar, QWidget* padre)
    : QScrollArea(padre), m_alTocar(std::move(alTocar)) {
    setObjectName(QStringLiteral("letras"));
    setFocusPolicy(Qt::StrongFocus);
    // The static makes the installation happen once, however many indexes are created. For any
    // other object the factory gives null, and Qt goes on to the other factories.
    static const bool instalada = [] {
        QAccessible::installFactory([](const QString&, QObject* o) -> QAccessibleInterface* {
            if (auto* l = qobject_cast<Letras*>(o)) return new LetrasAccesible(l);
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(instalada);
    setAccessibleName(QStringLiteral("Índice de letras"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar would take the whole width: when the cells do not fit, the wheel scrolls them.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(kAncho);
    // The column keeps the size resizeEvent gives it, which may be taller than the view.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setWidget(new CeldasLetras(this));
    // setWidget turns this fill on, so it has to be switched off afterwards.
    widget()->setAutoFillBackground(false);
    // A click must not take the keyboard into the column, as the keys are handled by Letras.
    widget()->setFocusPolicy(Qt::NoFocus);
}

int Letras::altoCelda(int disponible) {
    // With 27 letters, 540 gives 20; 1000 gives 37, cut to 26; 270 gives 10, raised to 12, and the
    // column of 324 then has to scroll.
    return std::clamp(disponible / int(letrasIndice().size()), 12, 26);
}

void Letras::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    const int h = altoCelda(viewport()->height());
    widget()->resize(kAncho, h * int(letrasIndice().size()));
}

void Letras::fijarSeleccion(const QString& letra) {
    // Does not run the callback, so the owner can call this from inside it without going round in
    // a loop.
    if (letra == m_seleccion) return;
    m_seleccion = letra;
    widget()->update();
    QAccessibleEvent cambio(this, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&cambio);
}

QRect Letras::rectLetra(const QString& letra) const {
    const int i = int(letrasIndice().indexOf(letra));
    // A text that is not in the index has an empty rectangle.
    if (i < 0) return {};
    const int h = static_cast<CeldasLetras*>(widget())->alto();
    return QRect(0, i * h, kAncho, h);
}

void Letras::fijarFoco(int i) {
    const QStringList& letras = letrasIndice();
    if (i < 0 || i >= letras.size()) return;
    const bool otra = i != m_foco;
    m_foco = i;
    const QRect r = rectLetra(letras[i]);
    // A margin of half a cell and one more around the centre brings the whole cell into view.
    ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + 1);
    widget()->update();
    // Screen readers are told only when the cell really changes, not when the same one is set
    // again.
    if (otra) AccesiblePintado::avisarActual(this, i);
}

void Letras::keyPressEvent(QKeyEvent* e) {
    const QStringList& letras = letrasIndice();
    const int ultima = int(letras.size()) - 1;
    // Before the keyboard came in `m_foco` is -1; counting it as 0 makes Up do nothing, while Down
    // below goes to the first cell.
    const int desde = std::max(0, m_foco);
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        if (desde > 0) fijarFoco(desde - 1);
        // Accepted even at the first cell, so that the scroll area does not scroll on the arrow
        // instead.
        return e->accept();
    case Qt::Key_Down:
    case Qt::Key_Right:
        if (m_foco < ultima) fijarFoco(m_foco < 0 ? 0 : m_foco + 1);
        return e->accept();
    case Qt::Key_Home:
    case Qt::Key_PageUp:
        fijarFoco(0);
        return e->accept();
    case Qt::Key_End:
    case Qt::Key_PageDown:
        fijarFoco(ultima);
        return e->accept();
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_foco >= 0) tocar(letras[m_foco]);
        return e->accept();
    default:
        break;
    }
    // Ctrl, Alt and Meta combinations are left for shortcuts. Shift is allowed, and since the text
    // is made upper case both "b" and "B" find the same cell.
    if (!(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const int i = int(letras.indexOf(e->text().toUpper()));
        if (i >= 0) {
            fijarFoco(i);
            tocar(letras[i]);
            return e->accept();
        }
    }
    QScrollArea::keyPressEvent(e);
}

void Letras::focusInEvent(QFocusEvent* e) {
    QScrollArea::focusInEvent(e);
    // The first time, the ring starts on the selected letter, or on the first cell when none is
    // selected. Later it returns to where it was, and that cell is announced again because
    // fijarFoco is not called.
    if (m_foco < 0) {
        const int elegida = int(letrasIndice().indexOf(m_seleccion));
        fijarFoco(std::max(0, elegida));
    } else {
        AccesiblePintado::avisarActual(this, m_foco);
    }
    widget()->update();
}

void Letras::focusOutEvent(QFocusEvent* e) {
    QScrollArea::focusOutEvent(e);
    // The ring is painted only with the focus, so losing it needs a repaint.
    widget()->update();
}

void Letras::tocar(const QString& letra) {
    if (m_alTocar) m_alTocar(letra);
}
