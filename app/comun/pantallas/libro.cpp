/*
 * Puts one or two pages side by side as an open book, with the rings between them. The constructor
 * settles the mode for good and adopts the pages; colocar() then sets the geometries by hand, at
 * each resize and again when cambiarDerecha() swaps the right page in two-page mode.
 */
#include "comun/pantallas/libro.h"

#include "comun/pantallas/anillas.h"
#include "comun/pantallas/pagina.h"

#include "comun/estilo.h"

#include <utility>

Libro::Libro(bool dosPaginas, Pagina* izquierda, Pagina* derecha, QWidget* padre)
    : QWidget(padre), m_dosPaginas(dosPaginas && derecha && izquierda), m_izquierda(izquierda),
      m_derecha(derecha) {
    if (m_izquierda) m_izquierda->setParent(this);
    if (m_derecha) m_derecha->setParent(this);
    if (m_dosPaginas)
        m_anillas = new Anillas(this);
    else if (m_derecha)
        m_derecha->hide();
    if (m_izquierda) m_izquierda->setSola(!m_dosPaginas);
}

Pagina* Libro::cambiarDerecha(Pagina* nueva) {
    Q_ASSERT(nueva);
    Pagina* vieja = std::exchange(m_derecha, nueva);
    nueva->setParent(this);
    if (m_dosPaginas) {
        colocar();
        // A child given to a parent already on screen stays hidden until it is shown.
        nueva->show();
        // The rings lie over the inner edges of both pages.
        m_anillas->raise();
    } else {
        nueva->hide();
    }
    return vieja;
}

void Libro::resizeEvent(QResizeEvent*) {
    colocar();
}

void Libro::colocar() {
    // Laid out by hand: the two pages must stay exactly equal whatever their contents ask for.
    if (!m_izquierda) return;
    if (!m_dosPaginas) {
        m_izquierda->setGeometry(rect());
        return;
    }
    const int ancho = std::max(0, width() - estilo::anchoAnillas);
    // An odd pixel goes to the right page: 801 left after the rings gives 400 and 401.
    const int mitad = ancho / 2;
    m_izquierda->setGeometry(0, 0, mitad, height());
    m_anillas->setGeometry(mitad, 0, estilo::anchoAnillas, height());
    m_derecha->setGeometry(mitad + estilo::anchoAnillas, 0, ancho - mitad, height());
}
