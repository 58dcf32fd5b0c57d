#pragma once

#include "datos/registro.h"
#include "secciones/pantallas/seccion_dos_paginas.h"

// Opens the task editor over `contexto`: the task `r`, or a new one when null.
void editarTarea(QWidget* contexto, const RegistroPtr& r = nullptr);

// The "tareas" tab: pending tasks and done tasks, on facing pages or on one page (where only
// the 50 most recently done are listed under "HECHAS").
class SeccionTareas : public SeccionDosPaginas {
    Q_OBJECT
public:
    explicit SeccionTareas(bool ancho, QWidget* padre = nullptr);

private:
    void editarNuevo() override;
    QString tituloPagina(int i) const override;
    Impresion impresion() const override;
    void actualizar(bool conservar) override;
};
