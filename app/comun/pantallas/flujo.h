/*
 * Declares a layout whose height depends on its width: the measuring and the placing share one
 * routine, so the height promised for a width matches the lines later laid out.
 */
#pragma once

#include <QLayout>
#include <QList>

// Lays its items left to right and wraps them onto new lines, like words.
class Flujo : public QLayout {
public:
    explicit Flujo(QWidget* padre = nullptr, int hueco = 6);
    ~Flujo() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    // `value` gives null for an index out of range, which is how QLayout's callers find the end.
    QLayoutItem* itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override { return colocar(QRect(0, 0, ancho, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& r) override;

private:
    // Returns the height needed, margins included; the items move only when `aplicar` is true.
    int colocar(const QRect& r, bool aplicar) const;

    QList<QLayoutItem*> m_items;
    int m_hueco;
};
