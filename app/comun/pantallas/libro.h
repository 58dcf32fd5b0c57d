#pragma once

#include <QWidget>

class Anillas;
class Pagina;

// The open diary: two facing pages of equal width with the rings between them, or the left page
// alone when the desk is too narrow for two.
class Libro : public QWidget {
    Q_OBJECT
public:
    // Takes both pages; `derecha` may be null, and is kept hidden in single-page mode.
    Libro(bool dosPaginas, Pagina* izquierda, Pagina* derecha = nullptr, QWidget* padre = nullptr);

    bool dosPaginas() const { return m_dosPaginas; }
    Pagina* izquierda() const { return m_izquierda; }
    Pagina* derecha() const { return m_derecha; }
    Anillas* anillas() const { return m_anillas; }
    // Puts `nueva` (not null) in the place of the right page and gives back the page it replaces, still a
    // child of the book, for the caller to hide and delete. The left page stays where it is, so
    // the keyboard stays in it: rebuilding the book would send the focus elsewhere in the window.
    Pagina* cambiarDerecha(Pagina* nueva);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void colocar();

    bool m_dosPaginas;
    Pagina* m_izquierda;
    Pagina* m_derecha;
    Anillas* m_anillas = nullptr;
};
