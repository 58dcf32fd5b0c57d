#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QStringList>

// What assistive technology sees of a widget that paints its items instead of making a widget for
// each (lists of thousands of lines, the tab strip, the letter index, the month grid): the widget
// with one child per item, and an item may have children of its own (the painted buttons of a
// line). Item interfaces are made when a reader first asks for them and forgotten when the items
// change (`renovar`), so a list that nobody reads costs nothing.
//
// An item is addressed by (i, k): item i, and k = -1 for the item itself or k >= 0 for its k-th
// button. Subclasses describe the items; this class makes and keeps their interfaces.
class AccesiblePintado : public QAccessibleWidget {
public:
    AccesiblePintado(QWidget* w, QAccessible::Role rol, QAccessible::Role rolElemento);
    ~AccesiblePintado() override;

    // The interface made for `w`, if any was made (none is made here).
    static AccesiblePintado* de(const QWidget* w);
    // The items of `w` changed: the interfaces made for them are forgotten and readers told.
    static void renovar(QWidget* w);
    // Tells readers that item i of `w` took the keyboard's focus (when `w` has it) and the selection.
    static void avisarActual(QWidget* w, int i);

    virtual int elementos() const = 0;
    virtual int botones(int i) const { return 0; }
    virtual QString nombre(int i, int k) const = 0;
    virtual QString descripcion(int i, int k) const { return {}; }
    // In the widget's coordinates.
    virtual QRect rectElemento(int i, int k) const = 0;
    virtual QAccessible::State estado(int i, int k) const;
    // Names from QAccessibleActionInterface (pressAction(), showMenuAction()...).
    virtual QStringList acciones(int i, int k) const;
    virtual void hacer(int i, int k, const QString& accion) = 0;
    // The item under a point in the widget's coordinates; -1 when none.
    virtual int elementoEn(const QPoint& p) const;
    // The item that has the keyboard's focus inside the widget; -1 when none.
    virtual int actual() const { return -1; }
    QAccessible::Role rolElemento(int k) const { return k < 0 ? m_rolElemento : QAccessible::Button; }

    // The interface of item (i, k), made now if needed; null when there is no such item.
    QAccessibleInterface* interfaz(int i, int k = -1) const;

    int childCount() const override;
    QAccessibleInterface* child(int i) const override;
    int indexOfChild(const QAccessibleInterface* hijo) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    void olvidar();

    QAccessible::Role m_rolElemento;
    mutable QHash<qint64, QAccessible::Id> m_hechos;
};
