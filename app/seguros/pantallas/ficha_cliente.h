#pragma once

#include "datos/registro.h"
#include "seguros/datos_ficha.h"

#include <QWidget>

class DocumentosCliente;
class Libro;
class Pagina;
class QToolButton;
class QVBoxLayout;
class Renglon;
class SegurosCliente;
class Vacio;

// The client's data lines: one ruled line per non-blank value, its icon in the margin; a tap
// copies the value to the clipboard.
class DatosCliente : public QWidget {
    Q_OBJECT
public:
    explicit DatosCliente(QWidget* padre = nullptr);
    void fijar(const Registro& cliente);
    const QList<LineaDato>& lineas() const { return m_lineas; }
    QList<Renglon*> renglones() const { return m_renglones; }
    Vacio* vacio() const { return m_vacio; }
    void copiar(const LineaDato& l);

private:
    QVBoxLayout* m_capa;
    QList<LineaDato> m_lineas;
    QList<Renglon*> m_renglones;
    Vacio* m_vacio = nullptr;
};

// The file of one client: data and documents, policies and appointments; two facing pages, or
// everything on one page when the desk is narrow. Redrawn from the store at every change.
class FichaCliente : public QWidget {
    Q_OBJECT
public:
    FichaCliente(RegistroPtr cliente, bool ancho, QWidget* padre = nullptr);

    QString id() const { return m_id; }
    bool ancho() const { return m_ancho; }
    void refrescar();
    // The client's file in the print preview.
    void imprimir();
    // The client as the store holds it now (the last one seen when it has gone).
    RegistroPtr cliente() const { return m_cliente; }

    Pagina* paginaDatos() const { return m_paginaDatos; }
    Pagina* paginaSeguros() const { return m_paginaSeguros; }
    DatosCliente* datos() const { return m_datos; }
    SegurosCliente* seguros() const { return m_seguros; }
    DocumentosCliente* documentos() const { return m_documentos; }
    // A header button of either page by its tooltip; null when there is none.
    QToolButton* accion(const QString& tooltip) const;

    void volver();
    void eliminar();
    void modificar();
    void nuevoSeguro();
    void nuevaCita();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString m_id;
    RegistroPtr m_cliente;
    bool m_ancho;
    bool m_enfocada = false;
    Pagina* m_paginaDatos = nullptr;
    Pagina* m_paginaSeguros = nullptr;
    DatosCliente* m_datos = nullptr;
    SegurosCliente* m_seguros = nullptr;
    DocumentosCliente* m_documentos = nullptr;
};
