#pragma once

#include <QColor>
#include <QWidget>

class QVBoxLayout;

// The outlined box of a form field, with its label set into a gap of the top border. The outline
// takes the form's colour while the keyboard is inside the box. Whatever inside it takes the
// keyboard (and the box itself when it does) is named after the label for a screen reader.
class Caja : public QWidget {
    Q_OBJECT
public:
    Caja(const QString& etiqueta, const QColor& color, QWidget* padre = nullptr);
    ~Caja() override;

    QString etiqueta() const { return m_etiqueta; }
    void setEtiqueta(const QString& etiqueta);
    // Holds the editor(s) of the field.
    QVBoxLayout* capa() const { return m_capa; }
    // Where the label is painted, in the box's coordinates.
    QRect rectEtiqueta() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void focoCambiado(QWidget* antes, QWidget* ahora);
    void nombrarCampos();

    QString m_etiqueta;
    QColor m_color;
    QMetaObject::Connection m_foco;
    QVBoxLayout* m_capa;
    bool m_activa = false;
};
