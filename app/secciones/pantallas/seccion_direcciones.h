#pragma once

#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "datos/registro.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "secciones/pantallas/ficha_contacto.h"
#include "secciones/pantallas/hoja_suelta.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QLineEdit>
#include <QPointer>

// The "direcciones" tab: the address book by letter or by a free search, with the card of the
// selected entry beside it (two pages) or on a page of its own (narrow window).
class SeccionDirecciones : public PantallaPestana {
    Q_OBJECT
public:
    explicit SeccionDirecciones(bool ancho, QWidget* padre = nullptr);
    ~SeccionDirecciones() override;

    void refrescar() override;
    bool fijarAncho(bool ancho) override;
    bool nuevo() override {
        nuevaDireccion();
        return true;
    }

    QString letra() const { return m_letra; }
    QString busqueda() const { return m_busqueda; }
    QString seleccion() const { return m_seleccion; }
    void elegirLetra(const QString& letra);
    void seleccionar(const QString& id);
    // The narrow window's card page of entry `id`.
    void verFicha(const QString& id);

    Libro* libro() const { return m_libro; }
    Pagina* pagina(int i) const { return i == 0 ? m_paginas[0] : m_paginas[1]; }
    ListaSeccion* lista() const { return m_lista; }
    QLineEdit* campoBusqueda() const { return m_campo; }
    Abecedario* abecedario() const { return m_abecedario; }
    FichaContacto* ficha() const { return m_ficha; }
    HojaSuelta* hoja() const { return m_hoja; }
    FichaContacto* fichaHoja() const { return m_fichaHoja; }

private:
    void construir();
    void actualizarLista(bool conservar);
    void actualizarFicha();
    void actualizarHoja();
    void nuevaDireccion();
    void modificar(const QString& id, bool enHoja);

    bool m_ancho;
    QString m_letra;
    QString m_busqueda;
    QString m_seleccion;
    QString m_idHoja;
    QPointer<Libro> m_libro;
    QPointer<Pagina> m_paginas[2];
    QPointer<ListaSeccion> m_lista;
    QPointer<QLineEdit> m_campo;
    QPointer<Abecedario> m_abecedario;
    QPointer<FichaContacto> m_ficha;
    QPointer<HojaSuelta> m_hoja;
    QPointer<FichaContacto> m_fichaHoja;
};
