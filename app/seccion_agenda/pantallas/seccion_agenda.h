#pragma once

#include "impresion/documento_impreso.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "seccion_agenda/vista_agenda.h"

#include <QDate>
#include <QPointer>

class BloqueDias;
class Libro;
class Mes;
class Pagina;
class PaginaDia;
class QToolButton;

// The screen of the "agenda" tab: the diary open on a day, a week or a month, with the controls
// to page through time. It keeps the shown day and the view while the store changes; a new
// screen (the tab shown anew) starts on today's day view.
class SeccionAgenda : public PantallaPestana {
    Q_OBJECT
public:
    explicit SeccionAgenda(bool ancho, QWidget* padre = nullptr);

    bool ancho() const { return m_ancho; }
    QDate dia() const { return m_dia; }
    Vista vista() const { return m_vista; }
    // The shown day, week or month as printed.
    DocumentoImpreso documento() const;
    bool imprimir() override;

    // The header buttons "Anterior", "Hoy", "Siguiente", "Ir a una fecha" and "Vista", new.
    QList<QWidget*> controles();
    // One step back (-1) or forward (+1) in the current view.
    void mover(int n);
    // The day view of `d`.
    void irADia(const QDate& d);
    void irAHoy();
    // Another shown day, in the same view.
    void fijarDia(const QDate& d);
    void fijarVista(Vista v);
    // "Ir a una fecha": the date picker; a chosen date becomes the shown day.
    void irAFecha();
    // "Vista": the menu of the three views.
    void elegirVista();

    // Recomputes the pages from the store, keeping the day, the view and the scroll.
    void refrescar() override;
    // Facing pages or one page, keeping the shown day and view.
    bool fijarAncho(bool ancho) override;
    // A new appointment on the shown day.
    bool nuevo() override;

    Libro* libro() const;
    // The pages of the view shown (null when the view has none of that kind).
    PaginaDia* paginaDia(int i) const;
    BloqueDias* bloque(int i) const;
    Mes* mes() const;
    // A header button by its text ("Anterior", "Hoy"...).
    QToolButton* control(const QString& texto) const;

private:
    void construir();
    void actualizar();
    void alTocarCelda(const QDate& d);

    bool m_ancho;
    QDate m_dia;
    Vista m_vista = Vista::dia;
    QPointer<Libro> m_libro;
    Vista m_vistaLibro = Vista::dia;
    QList<QPointer<PaginaDia>> m_dias;
    QList<QPointer<BloqueDias>> m_bloques;
    QList<QPointer<Pagina>> m_paginasSemana;
    QPointer<Mes> m_mes;
    QPointer<Pagina> m_paginaMes;
    QList<QPointer<QToolButton>> m_controles;
};
