#pragma once

#include <QDialog>
#include <QPointer>

class BotonPapel;
class QBoxLayout;
class QColor;

// A modal dialog drawn as a card of paper. Over a shown window it lies on a dim veil that covers
// that window, and a press on the veil dismisses it like Esc; without a window to cover it is an
// ordinary dialog window. Subclasses fill `tarjeta()`.
class DialogoPapel : public QDialog {
    Q_OBJECT
public:
    explicit DialogoPapel(QWidget* contexto);

    QWidget* tarjeta() const { return m_tarjeta; }
    // True when the dialog lies on a veil over its window.
    bool conVelo() const { return bool(m_anfitrion); }
    // Where the card may grow to (the window's size less a margin), for contents that scroll.
    QSize espacioMaximo() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void cubrirAnfitrion();

    QPointer<QWidget> m_anfitrion;
    QWidget* m_tarjeta;
};

// The foot of a card: "Cancelar", which rejects the dialog, and the button `textoSi` after it,
// right-aligned, added to `capa`. The second button is left unconnected: what it does is the
// caller's. Their object names are "cancelar" and `nombreSi`.
struct PieDialogo {
    BotonPapel* cancelar;
    BotonPapel* si;
};
PieDialogo pieDialogo(DialogoPapel& d, QBoxLayout* capa, const QColor& color, const QString& textoSi,
                      const QString& nombreSi);
