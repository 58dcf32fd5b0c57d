#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <vector>

class ListaPintadaAccesible;

// A long list of lines painted on the page's ruled paper. Only the lines in view are painted and
// hit-tested, so its cost follows the window and not the number of lines. Every line is a whole
// number of ruled lines high and the list scrolls by whole ruled lines, so the text always sits on
// the ruling of the page behind it. Subclasses give the heights, paint a line and answer clicks.
// The keyboard reaches the same targets: Tab into the list, the arrows from one to the next (the
// target is marked as under the pointer), Enter or Space to run it; Page Up/Down and Home/End move
// by a view or to the ends, typed letters go to the next line that begins with them, the Menu key
// (or Shift+F10) opens the line's menu and Delete asks to delete its record where it can be.
// Screen readers see a list with one item per line (an `AccesiblePintado`), named with the line's
// text, its named targets as buttons, and are told when the keyboard moves.
class ListaPintada : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ListaPintada(QWidget* padre = nullptr);
    ~ListaPintada() override;

    // What line i shows, as one text: what a screen reader reads and what typed letters match.
    virtual QString textoFila(int i) const = 0;
    // The name of target k of line i, when it is a button of its own (its tooltip by default);
    // empty for the line itself.
    virtual QString nombreDestino(int i, int k) const;
    // The target that stands for the whole line (what pressing the line runs): the first one
    // by default.
    virtual int destinoPrincipal(int i) const { return 0; }
    // Whether line i has a menu, and opening it (at the line, as its button would).
    virtual bool conMenu(int i) const { return false; }
    virtual void abrirMenuFila(int i) {}
    // Whether line i's record can be deleted from here, and asking to (as its menu does).
    virtual bool conEliminar(int i) const { return false; }
    virtual void eliminarFila(int i) {}
    // The targets of line i as laid out now, in the line's coordinates.
    QList<QRect> destinosFila(int i) const;
    // Runs target k of line i as Enter would.
    void activar(int i, int k = 0);
    // Makes target k of line i the keyboard's, brought into view.
    void fijarActual(int i, int k = 0);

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
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    friend class ListaPintadaAccesible;
    void ajustarBarra();
    // The first line from i, going by `paso`, with a target; -1 when none.
    int conDestino(int i, int paso) const;
    bool irPagina(int sentido);
    bool buscarTecleado(const QString& texto);
    void avisarAccesibilidad();
    void seguirPuntero(const QPoint& p);
    // Moves the keyboard's target one step (+1 or -1); false when there is none that way.
    bool pasoTeclado(int paso);
    QRect rectDestino() const; // in viewport coordinates; null without a target

    std::vector<int> m_inicios{0}; // top of every line in the content, and the total at the end
    QPoint m_encima{-1, -1};       // the pointer, in viewport coordinates
    int m_pulsada = -1;
    int m_actual = -1;
    int m_destino = 0;
    QString m_tecleado;        // letters typed in a row, for going to a line
    qint64 m_ultimaTecla = -1; // when the last of them was typed
    ListaPintadaAccesible* m_accesible = nullptr;
};
