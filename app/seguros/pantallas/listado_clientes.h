#pragma once

#include "comun/pantallas/lista_pintada.h"
#include "datos/registro.h"
#include "seguros/listado_clientes.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class Letras;
class Pagina;
class PantallaPestana;
class QLineEdit;
class QToolButton;
class Vacio;

// The clients as painted lines, two ruled lines each: only the lines in view are painted, and
// the texts of a line are worked out the first time it is painted.
class ListaClientes : public ListaPintada {
    Q_OBJECT
public:
    explicit ListaClientes(QWidget* padre = nullptr);

    void fijar(QList<RegistroPtr> clientes, const QString& busqueda, bool conservar);
    const QList<RegistroPtr>& clientes() const { return m_clientes; }
    // The texts of line i (made when first asked).
    const FilaCliente& fila(int i) const;
    // Parts of a line `ancho` wide, in the line's coordinates.
    static QRect rectMenu(int ancho);
    static QRect rectCoche(int ancho);
    static QRect rectCuenta(int ancho);
    // Runs an entry of a line's menu: "abrir", "modificar" or "eliminar".
    std::function<void(const RegistroPtr&, const QString&)> alElegir;

    QString textoFila(int i) const override { return fila(i).leido(); }
    bool conMenu(int) const override { return true; }
    void abrirMenuFila(int i) override { abrirMenu(i); }
    bool conEliminar(int) const override { return true; }
    void eliminarFila(int i) override;

protected:
    void pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const override;
    bool tocable(int i, const QPoint& enFila) const override { return true; }
    void tocar(int i, const QPoint& enFila) override;
    QString ayuda(int i, const QPoint& enFila) const override;
    QList<QRect> destinos(int i, int ancho) const override;

private:
    void abrirMenu(int i);

    QList<RegistroPtr> m_clientes;
    QString m_busqueda;
    mutable std::vector<std::optional<FilaCliente>> m_filas;
};

// The list of clients: search field, painted rows, letter index and, with room for two pages,
// the portfolio summary on the right page.
class ListadoClientes : public QWidget {
    Q_OBJECT
public:
    explicit ListadoClientes(bool ancho, const QString& letra = {}, QWidget* padre = nullptr);

    bool ancho() const { return m_ancho; }
    QString letra() const { return m_letra; }
    void refrescar();
    void tocarLetra(const QString& letra);
    // No letter chosen any more (shown at the next refresh).
    void quitarLetra() { m_letra.clear(); }
    void nuevoCliente();
    void ejecutar(const RegistroPtr& cliente, const QString& accion);

    Pagina* pagina() const { return m_pagina; }
    QLineEdit* busqueda() const { return m_busqueda; }
    ListaClientes* lista() const { return m_lista; }
    Letras* letras() const { return m_letras; }
    Vacio* vacio() const { return m_vacio; }
    PantallaPestana* resumen() const { return m_resumen; }
    QToolButton* botonNuevo() const { return m_nuevo; }

protected:
    void showEvent(QShowEvent* e) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void alEditar(const QString& texto);

    bool m_ancho;
    QString m_letra;
    QString m_ultimaBusqueda;
    QString m_ultimaLetra;
    bool m_primeraVez = true;
    bool m_enfocado = false;
    Pagina* m_pagina = nullptr;
    QLineEdit* m_busqueda = nullptr;
    ListaClientes* m_lista = nullptr;
    Letras* m_letras = nullptr;
    Vacio* m_vacio = nullptr;
    PantallaPestana* m_resumen = nullptr;
    QToolButton* m_nuevo = nullptr;
};
