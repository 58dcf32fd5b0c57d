#pragma once

#include <QWidget>

// The binder rings between two facing pages: a strip 30 wide with 3 to 12 metal rings spread
// evenly over its height.
class Anillas : public QWidget {
    Q_OBJECT
public:
    explicit Anillas(QWidget* padre = nullptr);
    static int numeroAnillas(int alto);
    int numeroAnillas() const { return numeroAnillas(height()); }
    // The rings' rectangles for a strip of this height, top to bottom.
    static QList<QRect> anillas(int alto);

protected:
    void paintEvent(QPaintEvent* e) override;
};
