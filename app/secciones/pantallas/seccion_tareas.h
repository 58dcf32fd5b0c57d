#pragma once

#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "datos/registro.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QPointer>

// Opens the task editor over `contexto`: the task `r`, or a new one when null.
void editarTarea(QWidget* contexto, const RegistroPtr& r = nullptr);

// The "tareas" tab: pending tasks and done tasks, on facing pages or on one page (where only
// the 50 most recently done are listed under "HECHAS").
class SeccionTareas : public PantallaPestana {
    Q_OBJECT
public:
    explicit SeccionTareas(bool ancho, QWidget* padre = nullptr);

    void refrescar() override;
    bool fijarAncho(bool ancho) override;

    Libro* libro() const { return m_libro; }
    Pagina* pagina(int i) const { return i == 0 ? m_paginas[0] : m_paginas[1]; }
    ListaSeccion* lista(int i) const { return i == 0 ? m_listas[0] : m_listas[1]; }

private:
    void construir();
    void actualizar(bool conservar);

    bool m_ancho;
    QPointer<Libro> m_libro;
    QPointer<Pagina> m_paginas[2];
    QPointer<ListaSeccion> m_listas[2];
};
