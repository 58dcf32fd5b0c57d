#pragma once

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

// Turns the mouse wheel by `muescas` notches (positive: towards the user, scrolling down) over
// `w`, the way the window system's wheel is delivered: first the keyboard goes to the first
// control from `w` up that takes it on the wheel (WheelFocus), then the event goes to `w` and,
// while nobody takes it, to those that hold it. (Qt hands a wheel on only when it comes from the
// window system; a test cannot make one of those.) True when someone took it.
inline bool rodarRueda(QWidget* w, int muescas) {
    QPointF donde = QPointF(w->rect().center());
    const QPointF global = w->mapToGlobal(donde);
    for (QWidget* f = w; f; f = f->parentWidget()) {
        if (f->isEnabled() && (f->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            f->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (f->isWindow() || f->hasFocus()) break;
    }
    for (QWidget* p = w; p;) {
        QWheelEvent e(donde, global, QPoint(), QPoint(0, -120 * muescas), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        e.setAccepted(true);
        if (QCoreApplication::sendEvent(p, &e) && e.isAccepted()) return true;
        if (p->isWindow() || p->testAttribute(Qt::WA_NoMousePropagation)) break;
        donde += p->pos();
        p = p->parentWidget();
    }
    return false;
}
