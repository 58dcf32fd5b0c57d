#include "comun/pantallas/rueda.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QWheelEvent>

namespace {

QPointer<FiltroRueda> g_filtro;

// The controls whose value the wheel turns.
bool giraConLaRueda(const QObject* o) {
    return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o);
}

// Qt hands the keyboard to a control with WheelFocus as soon as the wheel turns over it, before
// any filter can look at the event: the wheel must not give it.
void sinFocoDeRueda(QWidget* w) {
    if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

void FiltroRueda::instalar() {
    if (g_filtro || !qApp) return;
    g_filtro = new FiltroRueda(qApp);
    qApp->installEventFilter(g_filtro);
    // Those made before; later ones as they are first polished.
    for (QWidget* w : QApplication::allWidgets())
        if (giraConLaRueda(w)) sinFocoDeRueda(w);
}

bool FiltroRueda::instalado() {
    return bool(g_filtro);
}

bool FiltroRueda::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Polish && giraConLaRueda(o)) {
        sinFocoDeRueda(static_cast<QWidget*>(o));
    } else if (e->type() == QEvent::Wheel && giraConLaRueda(o)) {
        auto* w = static_cast<QWidget*>(o);
        if (w->hasFocus()) return false;
        // Handed up the way Qt hands on a wheel nobody took, until someone takes it. Done here
        // for every wheel, as Qt does it only for the window system's own.
        const auto* rueda = static_cast<QWheelEvent*>(e);
        QPointF donde = rueda->position();
        for (QWidget* p = w;
             !p->isWindow() && !p->testAttribute(Qt::WA_NoMousePropagation) && p->parentWidget();) {
            donde += p->pos();
            p = p->parentWidget();
            QWheelEvent copia(donde, rueda->globalPosition(), rueda->pixelDelta(), rueda->angleDelta(),
                              rueda->buttons(), rueda->modifiers(), rueda->phase(), rueda->inverted(),
                              rueda->source(), rueda->pointingDevice());
            copia.setTimestamp(rueda->timestamp());
            copia.setAccepted(true);
            if (QCoreApplication::sendEvent(p, &copia) && copia.isAccepted()) break;
        }
        // Taken here: Qt must not hand it on once more.
        e->accept();
        return true;
    }
    return QObject::eventFilter(o, e);
}
