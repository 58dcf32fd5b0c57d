/*
 * Builds, on request, the accessible objects for items that exist only as pixels, and keeps their
 * ids in `m_hechos`. A request goes from `child`, `childAt` or `focusChild` to `interfaz`, which
 * reuses or registers an `ElementoPintado`. That object stores just the widget and its (i, k), and
 * finds its owner again through `hechas()` when asked something, so its answers come from the
 * subclass's current data. `renovar` must run after the items change, since a kept object would
 * otherwise speak for whatever now sits at its index.
 */
#include "comun/pantallas/accesible_pintado.h"

#include <QAccessibleActionInterface>
#include <QWidget>
#include <QWindow>

namespace {

// The item goes in the high 32 bits and k + 1 in the low 32, so the item itself has a low half of
// 0: (2, -1) gives 2 << 32 and (2, 0) gives that plus 1. `indexOfChild` relies on this layout.
qint64 clave(int i, int k) {
    return (qint64(i) << 32) | quint32(k + 1);
}

QHash<const QWidget*, AccesiblePintado*>& hechas() {
    static QHash<const QWidget*, AccesiblePintado*> h;
    return h;
}

// One painted item, or one of its buttons.
class ElementoPintado : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ElementoPintado(QWidget* w, int i, int k) : m_w(w), m_i(i), m_k(k) {}

    // Null once the widget or its interface is gone, so callers check the result before using it.
    AccesiblePintado* duena() const { return m_w ? AccesiblePintado::de(m_w) : nullptr; }

    bool isValid() const override {
        const AccesiblePintado* d = duena();
        // For the item itself k is -1, which is below even a count of 0 buttons.
        return d && m_i < d->elementos() && m_k < d->botones(m_i);
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_w ? m_w->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int k = 0; k < childCount(); ++k)
            if (QAccessibleInterface* h = child(k); h && h->rect().contains(x, y)) return h;
        return nullptr;
    }
    QAccessibleInterface* parent() const override {
        AccesiblePintado* d = duena();
        if (!d) return nullptr;
        return m_k < 0 ? static_cast<QAccessibleInterface*>(d) : d->interfaz(m_i);
    }
    // Only items have children: for a button (k >= 0) this is null and `childCount` is 0, so the
    // tree ends there.
    QAccessibleInterface* child(int index) const override {
        const AccesiblePintado* d = duena();
        return d && m_k < 0 ? d->interfaz(m_i, index) : nullptr;
    }
    int childCount() const override {
        const AccesiblePintado* d = duena();
        return d && m_k < 0 ? d->botones(m_i) : 0;
    }
    int indexOfChild(const QAccessibleInterface* hijo) const override {
        for (int k = 0; k < childCount(); ++k)
            if (child(k) == hijo) return k;
        return -1;
    }
    QString text(QAccessible::Text t) const override {
        const AccesiblePintado* d = duena();
        if (!d || !isValid()) return {};
        if (t == QAccessible::Name) return d->nombre(m_i, m_k);
        if (t == QAccessible::Description) return d->descripcion(m_i, m_k);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const AccesiblePintado* d = duena();
        if (!d || !isValid()) return {};
        const QRect r = d->rectElemento(m_i, m_k);
        return QRect(m_w->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        const AccesiblePintado* d = duena();
        return d ? d->rolElemento(m_k) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        const AccesiblePintado* d = duena();
        if (!d || !isValid()) {
            QAccessible::State s;
            s.invalid = true;
            return s;
        }
        return d->estado(m_i, m_k);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        const AccesiblePintado* d = duena();
        return d && isValid() ? d->acciones(m_i, m_k) : QStringList();
    }
    void doAction(const QString& accion) override {
        AccesiblePintado* d = duena();
        // An action the subclass does not offer right now is ignored, as is one for an item that
        // has gone.
        if (d && isValid() && d->acciones(m_i, m_k).contains(accion)) d->hacer(m_i, m_k, accion);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QWidget> m_w;
    int m_i;
    int m_k;
};

} // namespace

AccesiblePintado::AccesiblePintado(QWidget* w, QAccessible::Role rol, QAccessible::Role rolElemento)
    : QAccessibleWidget(w, rol), m_rolElemento(rolElemento) {
    hechas().insert(w, this);
}

AccesiblePintado::~AccesiblePintado() {
    olvidar();
    // The search is by value: if another interface has since been registered for the same widget,
    // its entry stays.
    for (auto it = hechas().begin(); it != hechas().end(); ++it)
        if (it.value() == this) {
            hechas().erase(it);
            break;
        }
}

AccesiblePintado* AccesiblePintado::de(const QWidget* w) {
    return hechas().value(w, nullptr);
}

void AccesiblePintado::olvidar() {
    // The ids are copied and the map emptied before the first deletion, so no lookup in between
    // finds an id that is going away.
    const auto ids = m_hechos.values();
    m_hechos.clear();
    for (QAccessible::Id id : ids)
        QAccessible::deleteAccessibleInterface(id);
}

void AccesiblePintado::renovar(QWidget* w) {
    AccesiblePintado* a = de(w);
    if (!a) return;
    // Forgetting comes before the event, so a reader that asks for the children in response gets
    // new objects.
    a->olvidar();
    QAccessibleEvent e(w, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&e);
}

void AccesiblePintado::avisarActual(QWidget* w, int i) {
    // Without a reader there is no one to tell (nor any interface to make).
    if (!QAccessible::isActive() || i < 0) return;
    if (w->hasFocus()) {
        QAccessibleEvent foco(w, QAccessible::Focus);
        // With a child number the event speaks of `child(i)`, not of the widget.
        foco.setChild(i);
        QAccessible::updateAccessibility(&foco);
    }
    QAccessibleEvent seleccion(w, QAccessible::Selection);
    seleccion.setChild(i);
    QAccessible::updateAccessibility(&seleccion);
}

QAccessible::State AccesiblePintado::estado(int i, int k) const {
    QAccessible::State s;
    s.focusable = true;
    if (k < 0) {
        s.selectable = true;
        s.selected = i == actual();
        s.focused = s.selected && widget()->hasFocus();
    }
    const QRect r = rectElemento(i, k);
    if (!r.intersects(widget()->rect())) s.offscreen = true;
    return s;
}

QStringList AccesiblePintado::acciones(int, int) const {
    return {QAccessibleActionInterface::pressAction()};
}

int AccesiblePintado::elementoEn(const QPoint& p) const {
    for (int i = 0; i < elementos(); ++i)
        if (rectElemento(i, -1).contains(p)) return i;
    return -1;
}

QAccessibleInterface* AccesiblePintado::interfaz(int i, int k) const {
    // With k = -1 the limit is 0, so the item passes; with k = 0 and no buttons, 0 >= 0 gives
    // null.
    if (i < 0 || i >= elementos() || k < -1 || k >= (k < 0 ? 0 : botones(i))) return nullptr;
    const qint64 c = clave(i, k);
    // An id whose interface no longer exists yields null here, and a new object then replaces the
    // entry.
    if (const auto it = m_hechos.constFind(c); it != m_hechos.cend())
        if (QAccessibleInterface* hecha = QAccessible::accessibleInterface(it.value())) return hecha;
    auto* nueva = new ElementoPintado(widget(), i, k);
    m_hechos.insert(c, QAccessible::registerAccessibleInterface(nueva));
    return nueva;
}

int AccesiblePintado::childCount() const {
    return elementos();
}

QAccessibleInterface* AccesiblePintado::child(int i) const {
    return interfaz(i);
}

int AccesiblePintado::indexOfChild(const QAccessibleInterface* hijo) const {
    // A button's parent is its item, so buttons stop here with -1.
    if (!hijo || hijo->parent() != this) return -1;
    for (auto it = m_hechos.cbegin(); it != m_hechos.cend(); ++it)
        if ((it.key() & 0xffffffff) == 0 && QAccessible::accessibleInterface(it.value()) == hijo)
            return int(it.key() >> 32);
    return -1;
}

QAccessibleInterface* AccesiblePintado::childAt(int x, int y) const {
    // Gives the item even when the point is on a button; the item's own `childAt` then finds the
    // button.
    const int i = elementoEn(widget()->mapFromGlobal(QPoint(x, y)));
    return i >= 0 ? interfaz(i) : nullptr;
}

QAccessibleInterface* AccesiblePintado::focusChild() const {
    if (!widget()->hasFocus()) return nullptr;
    // An `actual()` of -1 becomes null in `interfaz`.
    return interfaz(actual());
}
