#pragma once

#include "comun/campo.h"
#include "datos/registro.h"

#include <QDate>
#include <QList>

// The to-do list: which tasks are pending, their orders, ticking and the editor's answer. The
// agenda's day pages ask `tareaPendiente` too, so both screens agree on what is still to do.

// A task still to do: "hecha" is not true.
bool tareaPendiente(const Registro& t);
// Place of a priority in "Alta", "Normal", "Baja"; -1 for anything else (sorts before "Alta").
int posicionPrioridad(const QString& prioridad);
// The order of the pending list: due date as text ("9999" without one), then priority.
bool antesTarea(const Registro& a, const Registro& b);

struct ListasTareas {
    QList<RegistroPtr> pendientes; // by `antesTarea`
    QList<RegistroPtr> hechas;     // by "hechaEl" descending (without it, last)
};
// Both lists from the store's live tasks.
ListasTareas listasTareas();
// How many done tasks one page shows.
inline constexpr int kHechasEnUnaPagina = 50;

// Pending and due before today.
bool tareaVencida(const Registro& t, const QDate& hoy);
// The values saved when the row's box is ticked or unticked: "hechaEl" becomes today only when
// the task becomes done; unticking keeps the day it was last done.
json::object datosTareaMarcada(const Registro& t, bool hecha, const QDate& hoy);
// Starting values of a new task.
json::object datosNuevaTarea();
// The editor's answer ready to save: done now and not before (or new) gets today's "hechaEl".
json::object respuestaTarea(const Registro* antes, json::object respuesta, const QDate& hoy);
// Fields of the task editor, in order.
const QList<Campo>& camposTarea();
