#pragma once

#include "comun/pantallas/formulario.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "datos/registro.h"
#include "impresion/pantallas/imprimir.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QColor>
#include <QPointer>
#include <functional>

// A section tab of lists on a book: on facing pages a list on each page, on one page the left
// list alone; the left page carries the "new entry" button. The book is built again whenever the
// width changes; the section fills its lists in `actualizar`.
class SeccionDosPaginas : public PantallaPestana {
    Q_OBJECT
public:
    void refrescar() override;
    bool fijarAncho(bool ancho) override;
    bool nuevo() override {
        editarNuevo();
        return true;
    }

    Libro* libro() const { return m_libro; }
    Pagina* pagina(int i) const { return i == 0 ? m_paginas[0] : m_paginas[1]; }
    ListaSeccion* lista(int i) const { return i == 0 ? m_listas[0] : m_listas[1]; }
    // Ctrl+P: the section's lists in the print preview, when it prints them.
    bool imprimir() override;

protected:
    // `nuevo` is the button's text ("Nueva tarea"), `objetoNuevo` its object name. The section's
    // constructor calls `construir` once it can fill its lists.
    SeccionDosPaginas(bool ancho, const QColor& color, const QString& nuevo, const QString& objetoNuevo,
                      QWidget* padre);
    void construir();
    bool ancho() const { return m_ancho; }

    // Opens the editor of a new entry.
    virtual void editarNuevo() = 0;
    // The title a page starts with (0 left, 1 right: only on facing pages).
    virtual QString tituloPagina(int i) const = 0;
    // Fills the lists; `conservar` keeps where each list was scrolled to.
    virtual void actualizar(bool conservar) = 0;
    // What the section prints (its lists), and the name of its PDF; nothing for a section that is
    // not printed. With it, the left page carries a print button too.
    virtual Impresion impresion() const { return {}; }

private:
    bool m_ancho;
    QColor m_color;
    QString m_nuevo, m_objetoNuevo;
    QPointer<Libro> m_libro;
    QPointer<Pagina> m_paginas[2];
    QPointer<ListaSeccion> m_listas[2];
};

// The editor of one entry of a section, over `contexto`: the record `r`, or a new one when null
// (titled `titulo` or `tituloNuevo`). An existing one can be deleted, with an offer to undo
// saying `textoBorrado`; accepting saves the record of type `tipo` with the data
// that `respuesta` makes from the form's answer.
struct EditorEntrada {
    QString tipo;
    QColor color;
    QString titulo, tituloNuevo, textoBorrado;
};
void editarEntrada(QWidget* contexto, const RegistroPtr& r, const EditorEntrada& editor,
                   OpcionesFormulario opciones,
                   const std::function<json::object(const json::object&)>& respuesta);
