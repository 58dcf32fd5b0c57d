#pragma once

#include "marco/pantallas/pantalla_pestana.h"

#include <QDate>
#include <QPointer>

class Almacen;
class ListaRenovaciones;
class Pagina;

// The portfolio summary, the right page of the clients tab with two pages: clients and policies in
// force, the policies of each group (a tap shows its tab), the premiums in force and the first 25
// renewals of the coming days still pending. Everything shown comes from the store and today's
// date, so a refresh with both unchanged (a keystroke in the clients' search) keeps the lines.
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
    // What the lines shown were worked out from.
    QPointer<const Almacen> m_almacen;
    quint64 m_generacion = 0;
    QDate m_hoy;
};
