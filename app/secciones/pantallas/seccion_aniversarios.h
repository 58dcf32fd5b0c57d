#pragma once

#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "datos/registro.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QPointer>

// Opens the anniversary editor over `contexto`: the entry `r`, or a new one proposed in month
// `mes` (1 to 12; 0: the current month).
void editarAniversario(QWidget* contexto, const RegistroPtr& r = nullptr, int mes = 0);

// The "aniversarios" tab: the year on two pages (January to June, July to December, every month
// with its heading) or on one page from the current month (only months with entries).
class SeccionAniversarios : public PantallaPestana {
    Q_OBJECT
public:
    explicit SeccionAniversarios(bool ancho, QWidget* padre = nullptr);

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
