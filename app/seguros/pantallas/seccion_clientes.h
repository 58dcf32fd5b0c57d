#pragma once

#include "datos/registro.h"
#include "marco/pantallas/pantalla_pestana.h"

#include <QPointer>

class FichaCliente;
class ListadoClientes;

// The screen of the "clientes" tab: the open client's file, or the list of clients when no
// (live) client is open. The list is kept, hidden, while a file is open.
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
    void mostrarFicha(const RegistroPtr& cliente);
    void mostrarListado();
    static void quitar(QWidget* w);

    bool m_ancho;
    // The list lives on, hidden, while a file is shown.
    QPointer<ListadoClientes> m_listado;
    QPointer<FichaCliente> m_ficha;
    QString m_letraNueva; // the letter of the next list made (across a change of width)
};
