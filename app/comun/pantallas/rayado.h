#pragma once

#include <QWidget>

class QPainter;

// Ruled paper: blue lines every 30 from the top of the body (while the position is less than
// the body's height) and the red margin line at 44 from its left edge.
//
// `cuerpo` is the whole page body in the painter's coordinates; only what falls inside `zona`
// is drawn, so a list delegate can rule just its own row: pass the body as it would be if the
// list were unrolled (its top at minus the scroll offset) and the row's rectangle as `zona`.
void pintarRayado(QPainter& p, const QRect& cuerpo, const QRect& zona);
inline void pintarRayado(QPainter& p, const QRect& cuerpo) {
    pintarRayado(p, cuerpo, cuerpo);
}
// How many ruled lines a body of this height shows.
int lineasRayado(int alto);

// The ruled body of a page: the content of the page is laid over it.
class Rayado : public QWidget {
    Q_OBJECT
public:
    explicit Rayado(QWidget* padre = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};
