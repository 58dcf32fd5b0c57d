/*
 * Walks the items once per pass, keeping the current position and the height of the line so far,
 * and starts a new line when the next item does not fit. The layout owns its items until `takeAt`
 * hands them out, which is also how the destructor empties it.
 */
#include "comun/pantallas/flujo.h"

#include <QWidget>

Flujo::Flujo(QWidget* padre, int hueco) : QLayout(padre), m_hueco(hueco) {
    setContentsMargins(0, 0, 0, 0);
}

Flujo::~Flujo() {
    while (QLayoutItem* i = takeAt(0))
        delete i;
}

void Flujo::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* Flujo::takeAt(int i) {
    return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr;
}

QSize Flujo::minimumSize() const {
    QSize s;
    for (const QLayoutItem* i : m_items)
        s = s.expandedTo(i->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void Flujo::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    colocar(r, true);
}

int Flujo::colocar(const QRect& r, bool aplicar) const {
    const QMargins m = contentsMargins();
    const QRect zona = r.marginsRemoved(m);
    int x = zona.x(), y = zona.y(), altoLinea = 0;
    for (QLayoutItem* i : m_items) {
        // A hidden widget takes no room and leaves no gap.
        if (i->widget() && i->widget()->isHidden()) continue;
        const QSize s = i->sizeHint();
        // `right()` is the last pixel inside, hence the + 1: in a width of 100, items of 47 and 47
        // with a gap of 6 fill it exactly and stay together. An item wider than the area is still
        // placed when it opens a line.
        if (x + s.width() > zona.right() + 1 && altoLinea > 0) {
            x = zona.x();
            y += altoLinea + m_hueco;
            altoLinea = 0;
        }
        if (aplicar) i->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + m_hueco;
        altoLinea = std::max(altoLinea, s.height());
    }
    return y + altoLinea - r.y() + m.bottom();
}
