#pragma once

#include <QAbstractScrollArea>
#include <vector>

// A long list of lines painted on the page's ruled paper. Only the lines in view are painted and
// hit-tested, so its cost follows the window and not the number of lines. Every line is a whole
// number of ruled lines high and the list scrolls by whole ruled lines, so the text always sits on
// the ruling of the page behind it. Subclasses give the heights, paint a line and answer clicks.
// The keyboard reaches the same targets: Tab into the list, the arrows from one to the next (the
// target is marked as under the pointer), Enter or Space to run it.
class ListaPintada : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ListaPintada(QWidget* padre = nullptr);

    int numeroFilas() const { return int(m_inicios.size()) - 1; }
    // Height of all lines together.
    int altoTotal() const { return m_inicios.back(); }
    // A line's rectangle in the viewport's coordinates (possibly outside the view).
    QRect rectFila(int i) const;
    // The line under a viewport point; -1 when none.
    int filaEn(const QPoint& p) const;
    // Scrolls the least needed to bring line i into view.
    void mostrarFila(int i);
    // The line shown at the top.
    int desplazamiento() const;
    // The keyboard's target: its line (-1 for none) and its place among that line's targets.
    int filaActual() const { return m_actual; }
    int destinoActual() const { return m_destino; }

protected:
    // Replaces the lines (heights rounded up to whole ruled lines, unless `alRenglon` is false for
    // lines that keep their own heights). The view stays where it was when `conservar`, else it goes
    // back to the top.
    void fijarAltos(const std::vector<int>& altos, bool conservar, bool alRenglon = true);
    virtual void pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const = 0;
    // Whether the point (in the line's coordinates) answers a click.
    virtual bool tocable(int i, const QPoint& enFila) const = 0;
    virtual void tocar(int i, const QPoint& enFila) = 0;
    // A tooltip for the point, if any.
    virtual QString ayuda(int i, const QPoint& enFila) const { return {}; }
    // What the keyboard can reach on line i, a `ancho` wide line: rectangles in the line's
    // coordinates, whose centre is clicked.
    virtual QList<QRect> destinos(int i, int ancho) const = 0;

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void ajustarBarra();
    void seguirPuntero(const QPoint& p);
    // Moves the keyboard's target one step (+1 or -1); false when there is none that way.
    bool pasoTeclado(int paso);
    QRect rectDestino() const; // in viewport coordinates; null without a target

    std::vector<int> m_inicios{0}; // top of every line in the content, and the total at the end
    QPoint m_encima{-1, -1};       // the pointer, in viewport coordinates
    int m_pulsada = -1;
    int m_actual = -1;
    int m_destino = 0;
};
