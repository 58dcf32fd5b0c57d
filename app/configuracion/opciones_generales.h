#pragma once

#include "datos/lista_registros.h"

#include <QList>
#include <QPair>
#include <QString>

// The general options of the settings tab: this PC's client folder and the shared options
// (renewal notices, optional tabs). Screens lay them out; the rules live here.

// The choices of "Avisar de las renovaciones con esta antelación", in days.
const QList<int>& opcionesDiasAviso();
// The value shown: the one in force (`diasAviso`), also when it is not one of the choices (a
// value from elsewhere, shown as it is). Nothing is rewritten: it stays stored until the user
// picks another.
int diasAvisoMostrado();

// The choices of the reminder at opening, in days, and their texts ("hoy y mañana" for 1).
const QList<int>& opcionesDiasAvisoAlAbrir();
QString textoDiasAvisoAlAbrir(int dias);
// The value shown: the days the reminder at opening covers (`diasAvisoAlAbrirDe`), one of the
// choices or not.
int diasAvisoAlAbrirMostrado();
// On unless "avisoAlAbrir" holds the JSON value false.
bool avisoAlAbrir();

// The optional tabs in the order of their boxes: identifier and text of the box.
const QList<QPair<QString, QString>>& pestanasOpcionales();
// Takes the identifier out of "pestanasExtra" and, when `mostrar`, adds it at the end.
void fijarPestanaExtra(const QString& id, bool mostrar);

// Whether this PC's base folder of the client folders exists (as a folder).
bool existeCarpetaBase();
// How many live clients have no folder yet (their folder path is not an existing folder). One
// listing of the base folder, not one question to the disk per client: the base folder is often
// on the network.
int clientesSinCarpeta();
// The same in two halves: what it needs, taken on the UI thread at once (the base folder and a
// snapshot of the store's list), and the count, on any thread (it lists the base folder, which
// may be on the network, and works out every client's folder name).
struct FotoCarpetas {
    QString base;
    ListaRegistros registros;
};
FotoCarpetas fotoCarpetas();
int contarSinCarpeta(const FotoCarpetas& foto);
