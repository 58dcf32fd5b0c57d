#pragma once

#include "comun/pantallas/lista_pintada.h"
#include "seccion_agenda/lineas_semana.h"

#include <QDate>
#include <functional>

// A column of day blocks of the week view: per day its date (a click shows that day) with a
// "Nueva cita" button, its renewals, anniversaries and appointments; a rule between days.
class BloqueDias : public ListaPintada {
    Q_OBJECT
public:
    BloqueDias(const QList<QDate>& dias, std::function<void(const QDate&)> irADia, QWidget* padre = nullptr);

    const QList<QDate>& dias() const { return m_dias; }
    // Shows other days, from the top.
    void fijarDias(const QList<QDate>& dias);
    // The same days again from the store, where it was scrolled to.
    void refrescar();
    // The lines; those not yet shown may be incomplete (see `linea`).
    const QList<LineaBloque>& lineas() const { return m_lineas; }
    // Line i, complete.
    const LineaBloque& linea(int i) const;
    // The "Nueva cita" button of a header line, in viewport coordinates.
    QRect rectBotonNueva(int i) const;
    AccionAgenda accionEn(const QPoint& p) const;

    QString textoFila(int i) const override;

protected:
    void pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const override;
    bool tocable(int i, const QPoint& enFila) const override;
    void tocar(int i, const QPoint& enFila) override;
    QString ayuda(int i, const QPoint& enFila) const override;
    QList<QRect> destinos(int i, int ancho) const override;

private:
    void actualizar(bool conservar);
    QRect botonNueva(int ancho) const;
    AccionAgenda accionFila(int i, const QPoint& enFila) const;

    QList<QDate> m_dias;
    std::function<void(const QDate&)> m_irADia;
    mutable QList<LineaBloque> m_lineas; // completed as they are shown
};
