#pragma once

#include <QColor>
#include <QPushButton>

// The push buttons of dialogs on paper: a text button in a colour, or a filled one with white
// text; optionally with an icon before the text.
class BotonPapel : public QPushButton {
    Q_OBJECT
public:
    enum class Tipo { texto, relleno };
    BotonPapel(const QString& texto, const QColor& color, Tipo tipo = Tipo::texto, char32_t glifo = 0,
               QWidget* padre = nullptr);

    Tipo tipo() const { return m_tipo; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QColor m_color;
    Tipo m_tipo;
    char32_t m_glifo;
    bool m_encima = false;
};
