#pragma once

#include <QAbstractButton>
#include <QColor>

// A compact toggle chip: its text, with a tick and a tint of the colour when selected.
class Chip : public QAbstractButton {
    Q_OBJECT
public:
    Chip(const QString& texto, const QColor& color, QWidget* padre = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_color;
};
