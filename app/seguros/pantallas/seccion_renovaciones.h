#pragma once

#include "impresion/documento_impreso.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "seguros/periodos_renovacion.h"

#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "seguros/pantallas/lista_renovaciones.h"

#include <QPointer>
#include <QToolButton>

// The tab "renovaciones": the renewals of a chosen period still to handle, each with a check box,
// and those already handled (under them with one page, on the right page with two, with the
// premiums still to renew). The period lives as long as the screen.
class SeccionRenovaciones : public PantallaPestana {
    Q_OBJECT
public:
    explicit SeccionRenovaciones(bool ancho, QWidget* padre = nullptr);

    QString periodo() const { return m_periodo; }
    void fijarPeriodo(const QString& clave);
    // "Periodo": the menu of the six periods.
    void elegirPeriodo();
    // The days and label of the current period.
    Periodo rango() const;

    void refrescar() override;
    bool fijarAncho(bool ancho) override;
    // The renewals of the period as printed: pending, then handled.
    DocumentoImpreso documento() const;
    bool imprimir() override;

    Libro* libro() const { return m_libro; }
    Pagina* izquierda() const { return m_izquierda; }
    Pagina* derecha() const { return m_derecha; }
    ListaRenovaciones* pendientes() const { return m_pendientes; }
    ListaRenovaciones* gestionadas() const { return m_gestionadas; }
    QToolButton* botonPeriodo() const { return m_boton; }

private:
    void construir();
    void actualizar(bool conservar);

    bool m_ancho;
    QString m_periodo = QStringLiteral("proximos");
    QPointer<Libro> m_libro;
    QPointer<Pagina> m_izquierda, m_derecha;
    QPointer<ListaRenovaciones> m_pendientes, m_gestionadas;
    QPointer<QToolButton> m_boton;
};
