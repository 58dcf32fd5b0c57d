#pragma once

#include "datos/registro.h"
#include "secciones/pantallas/seccion_dos_paginas.h"

// Opens the anniversary editor over `contexto`: the entry `r`, or a new one proposed in month
// `mes` (1 to 12; 0: the current month).
void editarAniversario(QWidget* contexto, const RegistroPtr& r = nullptr, int mes = 0);

// The "aniversarios" tab: the year on two pages (January to June, July to December, every month
// with its heading) or on one page from the current month (only months with entries).
class SeccionAniversarios : public SeccionDosPaginas {
    Q_OBJECT
public:
    explicit SeccionAniversarios(bool ancho, QWidget* padre = nullptr);

private:
    void editarNuevo() override;
    QString tituloPagina(int i) const override;
    void actualizar(bool conservar) override;
};
