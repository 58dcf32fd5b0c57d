#pragma once

#include "comun/pantallas/dialogo_papel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// One line of the renewal reminder: the branch's icon, the client's name, the policy's
// "ramo · compañía · matrícula (or número)" and the renewal date.
struct LineaRenovacion {
    char32_t icono = 0; // 0: a calendar
    QString cliente;
    QString detalle;
    QDate fecha;
};

// What the user did with the reminder. `linea` is the index of the tapped line.
struct EleccionRenovaciones {
    enum class Que { entendido, verRenovaciones, linea };
    Que que = Que::entendido;
    int linea = -1;
};

// Shows the renewals still pending in the coming `dias` days and waits until it closes. The
// caller acts on the answer: a tapped line opens that client's file (when the client exists),
// "Ver en Renovaciones" the renewals tab; "Entendido", Esc and a press outside do nothing.
EleccionRenovaciones mostrarAvisoRenovaciones(QWidget* contexto, int dias,
                                              const QList<LineaRenovacion>& lineas);
// The same with `n` lines that `linea` makes, each when it is put in the list.
using HacerLineaRenovacion = std::function<LineaRenovacion(int)>;
EleccionRenovaciones mostrarAvisoRenovaciones(QWidget* contexto, int dias, int n,
                                              const HacerLineaRenovacion& linea);

// The reminder dialog itself (public for tests).
class DialogoRenovaciones : public DialogoPapel {
    Q_OBJECT
public:
    DialogoRenovaciones(QWidget* contexto, int dias, const QList<LineaRenovacion>& lineas);
    DialogoRenovaciones(QWidget* contexto, int dias, int n, HacerLineaRenovacion linea);
    EleccionRenovaciones eleccion() const { return m_eleccion; }
    static QString tituloPara(int dias, int pendientes);
    // Height of the list for this many lines.
    static int altoLista(int lineas);
    // How many lines are in the list so far: the first ones come with the dialog, the rest in
    // short slices while it is open (a week of renewals can be thousands of lines).
    int lineasPuestas() const { return m_puestas; }
    static constexpr int kLineasPrimeras = 40;

signals:
    void lineasCompletas();

private:
    void ponerLinea();
    void ponerTramo();

    EleccionRenovaciones m_eleccion;
    HacerLineaRenovacion m_linea;
    int m_total = 0;
    QWidget* m_lista = nullptr;
    int m_puestas = 0;
};
