#pragma once

#include "marco/catalogo_pestanas.h"

#include <QList>
#include <QWidget>

class QToolButton;
class QVariantAnimation;

// The strip of tabs along the top of the book: one row in the order of the visible tabs, aligned
// to the bottom left and scrolled sideways when it does not fit. The tab shown stands at the full
// height of the strip; the others sit lower and are slightly transparent. When the row does not
// fit, an arrow at each end says so and scrolls it a tab at a time (the wheel scrolls as well).
class Pestanas : public QWidget {
    Q_OBJECT
public:
    explicit Pestanas(QWidget* padre = nullptr);

    // The visible tabs, the id of the tab shown and the desk's `estrecho` flag. A change of the tab
    // shown raises the new one and lowers the old one over a short animation.
    void fijar(const QList<Pestana>& visibles, const QString& mostrada, bool estrecho);

    QString mostrada() const { return m_mostrada; }
    bool estrecho() const { return m_estrecho; }
    int alto() const;
    // Where tab `id` is drawn now, in this widget's coordinates (scroll and animation included);
    // empty when it is not in the strip.
    QRect rectDe(const QString& id) const;
    // The id of the tab under `punto`, or empty.
    QString pestanaEn(const QPoint& punto) const;
    // Ends a running animation at once.
    void terminarAnimacion();
    bool animando() const;
    // The part of the strip where tabs are drawn: all of it unless the arrows are shown.
    QRect zonaPestanas() const;
    // While the row does not fit, the settings tab stays at its end, just before the arrow, and
    // only the others scroll, in `zonaDesplazable`.
    bool configuracionFija() const;
    QRect zonaDesplazable() const;
    bool desborda() const { return m_anchoFila > width(); }
    QToolButton* flechaIzquierda() const { return m_flechaIzquierda; }
    QToolButton* flechaDerecha() const { return m_flechaDerecha; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    friend class PestanasAccesible;
    struct Elemento {
        Pestana pestana;
        int x = 0; // left edge in the whole row, before scrolling
        int ancho = 0;
        qreal desde = 0; // raise at the start of the animation (0 lowered, 1 raised)
        qreal hasta = 0; // raise at its end
        qreal ahora = 0; // current raise
    };

    void distribuir();
    void acotarDesplazamiento();
    void mostrarEntera(const QString& id);
    void avanzarAnimacion(qreal t);
    QFont fuenteEtiqueta(bool negrita) const;
    void pulsar(const QString& id);
    // Brings the next tab hidden past the left (-1) or right (+1) end into view.
    void desplazarUna(int sentido);
    void colocarFlechas();
    // The room the pinned settings tab takes with its gap (0 when it is not pinned), and the
    // width of the row that scrolls.
    int anchoFija() const;
    int anchoDesplazable() const;

    QList<Elemento> m_elementos;
    QString m_mostrada;
    bool m_estrecho = false;
    int m_anchoFila = 0;
    int m_desplazamiento = 0;
    QString m_pulsada;
    QVariantAnimation* m_animacion;
    QToolButton* m_flechaIzquierda;
    QToolButton* m_flechaDerecha;
};
