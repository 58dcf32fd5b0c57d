#pragma once

#include "comun/grupos_ramo.h"
#include "datos/registro.h"
#include "seguros/indice_polizas.h"

#include <QDate>
#include <QList>
#include <QString>
#include <utility>

// The rules of the policy tabs that do not need a window: the filter, its choices and entries,
// the texts of the page and of one policy line.

// The filtered policies of a tab in its order (plate on "autos", client key elsewhere).
QList<RegistroPtr> filtradas(const FiltroPolizas& f);

// An ordered list of drop-down entries: key and shown text.
using Entradas = QList<std::pair<QString, QString>>;

// "activas" "En vigor y en trámite", "Vigente" "Solo vigentes"...
const Entradas& entradasEstado();
// "Todas las compañías", then the tab's company choices.
Entradas entradasCompania(const QString& grupo);
// On the tab "polizas": "Todos los ramos", every group as "g:id" "Etiqueta (todos)", then the branch
// choices indented by three blanks. On a group tab: "Todos (etiqueta)" and the choices; empty when
// there are fewer than two choices (no drop-down then).
Entradas entradasRamo(const QString& grupo);

// Page title: "Autos (12)", "Pólizas (3)".
QString tituloPolizas(const QString& grupo, int n);
QString pistaBusqueda(const QString& grupo);
// "3 pólizas · primas 1.234,00 €" (no premiums when their sum is not above 0).
QString textoTotales(int n, double primas);
// The placeholder of an empty list.
QString textoSinPolizas(const QString& grupo, bool filtrosActivos);
// Whether the lines of a tab show the branch: always on "polizas", on a group tab when more than one
// of the settings' branches belongs to the group.
bool muestraRamo(const QString& grupo);

// The texts of one policy line.
struct TextoFilaPoliza {
    IconoMaterial icono;
    QString colorIcono; // "#RRGGBB"
    QString colorGrupo; // the group's, for the branch name
    bool esAuto = false;
    QString titulo;  // the plate (or "(sin matrícula)") of a motor policy, else the client's name
    QString junto;   // after the title: the vehicle, or the branch when shown
    QString cliente; // motor policies: the client's name under the plate
    QString datos;   // "compania · nº 123 · EN TRÁMITE"
    QString detalle; // the group's details joined with " · "; may be empty
    QString fecha;   // next renewal "dd/MM/yyyy", or empty
    quint32 colorFecha = 0;
    bool fechaNegrita = false;

    // Lines of text: the title, the client (motor policies), the data, the details when any.
    int lineas() const { return (esAuto ? 3 : 2) + (detalle.isEmpty() ? 0 : 1); }
    // The line as one text, read by screen readers.
    QString leido() const;
};
TextoFilaPoliza textoFilaPoliza(const Registro& poliza, const Registro& cliente, bool conRamo,
                                const QDate& hoy, int diasAviso);
