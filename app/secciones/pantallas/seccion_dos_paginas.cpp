/*
 * Builds and rebuilds the book shared by the list sections, leaving titles, rows and printing to
 * virtual methods of the section. Also runs the common edit cycle of an entry: form, then delete
 * with undo or save. The book depends on the width alone; a refresh just fills the existing lists
 * again.
 */
#include "secciones/pantallas/seccion_dos_paginas.h"

#include "comun/glifos.h"
#include "comun/pantallas/aviso_deshacer.h"
#include "comun/pantallas/boton_pagina.h"
#include "datos/almacen.h"
#include "marco/pantallas/acciones.h"

#include <QToolButton>
#include <QVBoxLayout>

// Does not call `construir`: that uses virtual methods, and the section's overrides are not in
// force until its own constructor runs.
SeccionDosPaginas::SeccionDosPaginas(bool ancho, const QColor& color, const QString& nuevo,
                                     const QString& objetoNuevo, QWidget* padre)
    : PantallaPestana(padre), m_ancho(ancho), m_color(color), m_nuevo(nuevo), m_objetoNuevo(objetoNuevo) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
}

void SeccionDosPaginas::construir() {
    delete m_libro;
    auto* nuevo = botonPagina(
        glifo::anadir, m_nuevo, [this] { editarNuevo(); }, m_color);
    nuevo->setObjectName(m_objetoNuevo);
    nuevo->setToolTip(conAtajo(m_nuevo, atajo::nuevo));
    m_listas[0] = new ListaSeccion;
    QList<QWidget*> acciones{nuevo};
    if (const Impresion i = impresion(); i.hacer) acciones.append(botonImprimir(i, m_color));
    m_paginas[0] = new Pagina(tituloPagina(0), m_color, m_listas[0], acciones, true);
    // Cleared before the width is checked, so on one page `lista(1)` and `pagina(1)` are null.
    m_listas[1] = nullptr;
    m_paginas[1] = nullptr;
    if (m_ancho) {
        m_listas[1] = new ListaSeccion;
        m_paginas[1] = new Pagina(tituloPagina(1), m_color, m_listas[1], {}, false);
    }
    m_libro = new Libro(m_ancho, m_paginas[0], m_paginas[1], this);
    layout()->addWidget(m_libro);
    actualizar(false);
}

bool SeccionDosPaginas::imprimir() {
    const Impresion i = impresion();
    if (!i.hacer) return false;
    vistaPrevia(this, i.hacer());
    return true;
}

void SeccionDosPaginas::refrescar() {
    actualizar(true);
}

bool SeccionDosPaginas::fijarAncho(bool ancho) {
    if (ancho != m_ancho) {
        m_ancho = ancho;
        construir();
    }
    return true;
}

void editarEntrada(QWidget* contexto, const RegistroPtr& r, const EditorEntrada& editor,
                   OpcionesFormulario opciones,
                   const std::function<json::object(const json::object&)>& respuesta) {
    // Noted before the form opens; it turns null if the window is destroyed meanwhile.
    QPointer<QWidget> ventana(contexto ? contexto->window() : nullptr);
    opciones.permitirBorrar = bool(r);
    const std::optional<json::object> resp =
        formulario(contexto, editor.color, r ? editor.titulo : editor.tituloNuevo, std::move(opciones));
    if (!resp) return;
    // Checked before `respuesta` runs, so a delete request is not converted into data and saved.
    if (resp->contains("__borrar")) {
        if (r) borrarConDeshacer(ventana, r->id, editor.textoBorrado);
        return;
    }
    // An empty id stands for a new record.
    Almacen::yo().guardar(editor.tipo, respuesta(*resp), r ? r->id : QString());
}
