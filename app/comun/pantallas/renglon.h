#pragma once

#include <QWidget>
#include <functional>

class QHBoxLayout;

// One line of a page, on the ruling: the margin column (44 wide, its content centred), a gap of
// 8, the content taking the free width, the optional right end, and a gap of 6. At least 30
// high. With an action the whole line answers a click (and Enter/Space when focused);
// without one it is inert. A line that takes the keyboard and was given no name is read out
// with the texts of its content.
class Renglon : public QWidget {
    Q_OBJECT
public:
    Renglon(QWidget* margen, QWidget* contenido, std::function<void()> alTocar = {},
            QWidget* extremo = nullptr, QWidget* padre = nullptr);

    QWidget* margen() const { return m_margen; }
    QWidget* contenido() const { return m_contenido; }
    QWidget* extremo() const { return m_extremo; }
    bool tocable() const { return bool(m_alTocar); }

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QWidget* m_margen;
    QWidget* m_contenido;
    QWidget* m_extremo;
    std::function<void()> m_alTocar;
    bool m_encima = false;
    bool m_pulsado = false;
    bool m_focoTeclado = false;
};
