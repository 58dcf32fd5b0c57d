#pragma once

#include "marco/pantallas/pantalla_pestana.h"
#include "seguros/indice_polizas.h"

#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/vacio.h"
#include "seguros/pantallas/desplegable.h"
#include "seguros/pantallas/lista_polizas.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <optional>

// The tab "polizas" (no group) and the seven group tabs: a search field, the company, branch and
// state drop-downs, the totals line and the policies as ruled lines; with two pages, the chosen
// policy's details on the right. The filters and the selection live as long as the screen.
class SeccionPolizas : public PantallaPestana {
    Q_OBJECT
public:
    SeccionPolizas(bool ancho, const QString& grupo, QWidget* padre = nullptr);

    QString grupo() const { return m_filtro.grupo; }
    QColor color() const;
    const FiltroPolizas& filtro() const { return m_filtro; }
    std::optional<QString> seleccionada() const { return m_seleccionada; }

    // The filters, as their controls set them.
    void fijarTexto(const QString& texto);
    void fijarCompania(const QString& compania);
    void fijarRamo(const QString& ramo);
    void fijarEstado(const QString& estado);
    void quitarFiltros();
    // A tap on a policy line.
    void tocar(const RegistroPtr& poliza);

    void refrescar() override;
    bool fijarAncho(bool ancho) override;
    // The list as filtered, in the print preview.
    bool imprimir() override;

    Libro* libro() const { return m_libro; }
    QLineEdit* busqueda() const { return m_busqueda; }
    QAction* borrarBusqueda() const { return m_borrar; }
    Desplegable* desplegableCompania() const { return m_compania; }
    Desplegable* desplegableRamo() const { return m_ramo; }
    Desplegable* desplegableEstado() const { return m_estado; }
    BotonPapel* botonQuitar() const { return m_quitar; }
    QLabel* totales() const { return m_totales; }
    ListaPolizas* lista() const { return m_lista; }
    Vacio* vacio() const { return m_vacio; }
    Pagina* paginaDerecha() const { return m_derecha; }

private:
    void construir();
    void actualizar(bool conservar);
    void actualizarDerecha();

    bool m_ancho;
    FiltroPolizas m_filtro;
    std::optional<QString> m_seleccionada;
    RegistroPtr m_mostrada; // what the right page shows, to redo it only when it changes
    bool m_derechaHecha = false;

    QPointer<Libro> m_libro;
    QPointer<QLineEdit> m_busqueda;
    QPointer<QAction> m_borrar;
    QPointer<Desplegable> m_compania, m_ramo, m_estado;
    QPointer<BotonPapel> m_quitar;
    QPointer<QLabel> m_totales;
    QPointer<ListaPolizas> m_lista;
    QPointer<Vacio> m_vacio;
    QPointer<Pagina> m_izquierda, m_derecha;
};
