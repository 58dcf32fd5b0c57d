#pragma once

#include "comun/grupos_ramo.h"
#include "seguros/renovaciones.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The rules of the renewals tab and of the portfolio summary that do not need a window.

// One period of the renewals tab: its first and last day and its label.
struct Periodo {
    QDate desde;
    QDate hasta;
    QString etiqueta;
    bool operator==(const Periodo&) const = default;
};

// "hoy", "semana", "mes", "mesQueViene", "proximos", "pasadas", in menu order.
const QStringList& clavesPeriodo();
// The menu text of a period: "Hoy", "Esta semana"... "Próximos 30 días".
QString textoMenuPeriodo(const QString& clave, int diasAviso);
// The days and label of a period seen from `hoy`; an unknown key is "proximos".
Periodo rango(const QString& clave, const QDate& hoy, int diasAviso);

// The renewals of a period, in date order, split into pending and handled; the premiums of the
// pending ones count a policy once per renewal.
struct RenovacionesPeriodo {
    QList<Renovacion> pendientes;
    QList<Renovacion> gestionadas;
    double primasPendientes = 0;
};
RenovacionesPeriodo renovacionesPeriodo(const Periodo& p);

// "Renovaciones · Hoy (3)"
QString tituloRenovaciones(const QString& etiqueta, int pendientes);

// The texts of one renewal line.
struct TextoFilaRenovacion {
    bool conCliente = false;
    QString cliente; // the display name, or "(cliente borrado)"
    QString detalle; // "ramo · compania · matricula (or numero) · prima"
    QString fecha;   // "dd/MM/yyyy"
    QString cuando;  // "hoy", "en 3 d", "hace 5 d"
    quint32 color = 0;
    bool negrita = false;
    bool gestionada = false;
    IconoMaterial icono; // of the branch
};
TextoFilaRenovacion textoFilaRenovacion(const Renovacion& r, const QDate& hoy);

// What the portfolio summary shows.
struct DatosResumen {
    int clientes = 0;
    int enVigor = 0;
    QList<std::pair<GrupoRamo, int>> grupos; // table order, only those with policies in force
    double primas = 0;
    int dias = 30;
    QList<Renovacion> pendientes; // all of them, in date order (the page lists the first 25)
};
DatosResumen datosResumen(const QDate& hoy);
// "RENOVACIONES DE LOS PRÓXIMOS 30 DÍAS (4)"
QString tituloRenovacionesResumen(int dias, int pendientes);
