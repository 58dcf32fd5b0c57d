#pragma once

#include "comun/pantallas/lista_pintada.h"
#include "comun/pantallas/pagina.h"
#include "seccion_agenda/filas_dia.h"

#include <QDate>
#include <functional>

class QToolButton;

// The lines of a day page, painted: renewals, anniversaries, tasks, appointments without time and
// the hour rows with their appointment boxes.
class CuerpoDia : public ListaPintada {
    Q_OBJECT
public:
    explicit CuerpoDia(QWidget* padre = nullptr);

    void fijar(QList<FilaDia> filas, bool conservar);
    // The lines; renewal lines not yet shown may be incomplete (see `fila`).
    const QList<FilaDia>& filas() const { return m_filas; }
    // Line i, complete.
    const FilaDia& fila(int i) const;
    // The box of appointment k of line i, in viewport coordinates.
    QRect rectCaja(int i, int k) const;
    // What a click at a viewport point does.
    AccionAgenda accionEn(const QPoint& p) const;

    std::function<void(const AccionAgenda&)> alTocar;

    QString textoFila(int i) const override;
    QString nombreDestino(int i, int k) const override;

protected:
    void pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const override;
    bool tocable(int i, const QPoint& enFila) const override;
    void tocar(int i, const QPoint& enFila) override;
    QList<QRect> destinos(int i, int ancho) const override;

private:
    // Box k of line i in the line's coordinates, for a line `ancho` wide.
    QRect caja(int i, int k, int ancho) const;
    int cajaEn(int i, const QPoint& enFila) const;
    void pintarCaja(QPainter& p, const TextoCita& t, const QRect& r, bool encima) const;

    mutable QList<FilaDia> m_filas; // completed as they are shown
};

// One day page: "Nueva cita" after the buttons it is given, and the lines of the day.
class PaginaDia : public Pagina {
    Q_OBJECT
public:
    PaginaDia(const QDate& dia, const QList<QWidget*>& botones, bool izquierda, QWidget* padre = nullptr);

    QDate dia() const { return m_dia; }
    // Shows another day, from its top.
    void fijarDia(const QDate& dia);
    // The same day again from the store, where it was scrolled to.
    void refrescar();
    CuerpoDia* lista() const { return m_lista; }
    QToolButton* botonNueva() const { return m_nueva; }

    // Where clicks go; by default they are carried out here (a day jump goes nowhere).
    void fijarAlTocar(std::function<void(const AccionAgenda&)> f);

private:
    static QToolButton* crearBotonNueva(PaginaDia* pagina);
    void actualizar(bool conservar);

    QDate m_dia;
    CuerpoDia* m_lista;
    QToolButton* m_nueva;
    std::function<void(const AccionAgenda&)> m_alTocar;
};
