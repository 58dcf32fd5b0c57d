#pragma once

#include "marco/pantallas/pantalla_pestana.h"

#include <QPointer>

class FichaCliente;
class ListadoClientes;

// The screen of the "clientes" tab: the open client's file, or the list of clients when no
// (live) client is open.
class SeccionClientes : public PantallaPestana {
    Q_OBJECT
public:
    explicit SeccionClientes(bool ancho, QWidget* padre = nullptr);

    bool ancho() const { return m_ancho; }
    void refrescar() override;
    bool fijarAncho(bool ancho) override;
    // The open client's file; the list of clients is not printed.
    bool imprimir() override;
    // A new client, whose file opens once saved (from the list and from a file alike).
    bool nuevo() override;

    // What is shown now (the other one is null).
    ListadoClientes* listado() const;
    FichaCliente* ficha() const;

private:
    void mostrar(ListadoClientes* listado, FichaCliente* ficha);

    bool m_ancho;
    QPointer<ListadoClientes> m_listado;
    QPointer<FichaCliente> m_ficha;
};
