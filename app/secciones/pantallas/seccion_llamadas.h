#pragma once

#include "datos/registro.h"
#include "secciones/pantallas/seccion_dos_paginas.h"

// Opens the call editor over `contexto`: the call `r`; or a new call, noted from the address
// book entry `contacto` when given (ignored when `r` is given).
void editarLlamada(QWidget* contexto, const RegistroPtr& r = nullptr, const RegistroPtr& contacto = nullptr);

// The "llamadas" tab: calls to make and the history of calls made or received.
class SeccionLlamadas : public SeccionDosPaginas {
    Q_OBJECT
public:
    explicit SeccionLlamadas(bool ancho, QWidget* padre = nullptr);

private:
    void editarNuevo() override;
    QString tituloPagina(int i) const override;
    Impresion impresion() const override;
    void actualizar(bool conservar) override;
};
