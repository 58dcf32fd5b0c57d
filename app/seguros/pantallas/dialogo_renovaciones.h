#pragma once

#include "comun/pantallas/dialogo_papel.h"

#include <QDate>
#include <QList>
#include <QString>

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

// The reminder dialog itself (public for tests).
class DialogoRenovaciones : public DialogoPapel {
    Q_OBJECT
public:
    DialogoRenovaciones(QWidget* contexto, int dias, const QList<LineaRenovacion>& lineas);
    EleccionRenovaciones eleccion() const { return m_eleccion; }
    static QString tituloPara(int dias, int pendientes);
    // Height of the list for this many lines.
    static int altoLista(int lineas);

private:
    EleccionRenovaciones m_eleccion;
};
