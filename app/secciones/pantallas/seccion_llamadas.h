#pragma once

#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "datos/registro.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QPointer>

// Opens the call editor over `contexto`: the call `r`; or a new call, noted from the address
// book entry `contacto` when given (ignored when `r` is given).
void editarLlamada(QWidget* contexto, const RegistroPtr& r = nullptr, const RegistroPtr& contacto = nullptr);

// The "llamadas" tab: calls to make and the history of calls made or received.
class SeccionLlamadas : public PantallaPestana {
    Q_OBJECT
public:
    explicit SeccionLlamadas(bool ancho, QWidget* padre = nullptr);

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
