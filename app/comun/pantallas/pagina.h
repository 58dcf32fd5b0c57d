#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class QPainter;
class Rayado;

// One sheet of the diary: a header with the title in the page colour and the action buttons,
// a 3-wide rule, and the body laid over ruled paper. Rounded and shadowed on its outer side
// (the left for a left page, the right for a right page), or on both sides for a page alone.
class Pagina : public QWidget {
    Q_OBJECT
public:
    Pagina(const QString& titulo, const QColor& color, QWidget* cuerpo, const QList<QWidget*>& acciones = {},
           bool izquierda = true, QWidget* padre = nullptr);

    QString titulo() const { return m_titulo; }
    // `cortos`: shorter forms of the same title, longest first; the header shows the first form
    // that fits, and cuts the shortest with an ellipsis only when none does.
    void setTitulo(const QString& titulo, const QStringList& cortos = {});
    // The title as the header shows it at the page's present width.
    QString tituloVisible() const;
    QColor color() const { return m_color; }
    bool esIzquierda() const { return m_izquierda; }
    // A page with no facing page: both of its sides are outer sides.
    bool sola() const { return m_sola; }
    void setSola(bool sola);
    QWidget* cuerpo() const { return m_cuerpo; }
    // The ruled area that holds the body.
    Rayado* rayado() const { return m_rayado; }
    const QList<QWidget*>& acciones() const { return m_acciones; }
    // Replaces the header buttons (the old ones are deleted).
    void setAcciones(const QList<QWidget*>& acciones);

    // 54, or 92 when the page is narrower than 430 and has 3 or more actions.
    static int altoCabecera(int ancho, int acciones);
    int altoCabecera() const { return altoCabecera(width(), int(m_acciones.size())); }
    // The sheet itself, without the room of the shadow.
    QRect papel() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void recolocar();
    void pintarHoja(QPainter& p, const QRect& h, const QRect& zona, bool izquierda) const;
    QRect zonaTitulo() const;

    QString m_titulo;
    QStringList m_cortos;
    QColor m_color;
    bool m_izquierda;
    bool m_sola = false;
    QWidget* m_cuerpo;
    Rayado* m_rayado;
    QList<QWidget*> m_acciones;
};
