#pragma once

#include <QColor>
#include <QWidget>

class Caja;
class QLabel;
class QToolButton;

// A boxed, labelled line that opens a picker when clicked (or on Enter/Space), with an optional
// small cross after it that clears the value.
class Selector : public QWidget {
    Q_OBJECT
public:
    Selector(const QString& etiqueta, const QColor& color, char32_t glifo, QWidget* padre = nullptr);

    QString texto() const;
    void setTexto(const QString& texto);
    bool borrable() const;
    void setBorrable(bool si);
    QToolButton* cruz() const { return m_cruz; }

signals:
    void tocado();
    void borrado();
    // A figure typed on the line: the picker opens with it, as if typed there (a time or a date
    // is typed more often than picked).
    void tecleado(const QString& cifra);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Caja* m_caja;
    QLabel* m_texto;
    QToolButton* m_cruz;
};
