#pragma once

#include "main/pantallas/pantalla_pestana.h"

class ListaRenovaciones;
class Pagina;

// The portfolio summary, the right page of the clients tab with two pages: clients and policies in
// force, the policies of each group (a tap shows its tab), the premiums in force and the first 25
// renewals of the coming days still pending.
class Resumen : public PantallaPestana {
    Q_OBJECT
public:
    explicit Resumen(QWidget* padre = nullptr);

    void refrescar() override;

    Pagina* pagina() const { return m_pagina; }
    ListaRenovaciones* lista() const { return m_lista; }

private:
    Pagina* m_pagina;
    ListaRenovaciones* m_lista;
};
