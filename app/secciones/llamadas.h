#pragma once

#include "comun/campo.h"
#include "datos/registro.h"

#include <QDateTime>
#include <QList>

// The telephone log: calls to make and the history, the entry's calls, and the editor's values.

// The sort key: "fecha" + " " + "hora" (a call without time keys as its date and a space, so it
// comes before the calls of that day to make and after them in the history).
QString claveLlamada(const Registro& l);
// A finished call: "hecha" is true.
bool llamadaHecha(const Registro& l);

struct ListasLlamadas {
    QList<RegistroPtr> porHacer;  // ascending by key
    QList<RegistroPtr> historial; // descending by key
};
ListasLlamadas listasLlamadas();
// How much of the history each layout shows.
inline constexpr int kHistorialUnaPagina = 100;
inline constexpr int kHistorialDosPaginas = 300;

// The calls noted from an address book entry, latest "fecha" first, at most `maximo`.
QList<RegistroPtr> llamadasDeContacto(const QString& contactoId, int maximo);
inline constexpr int kLlamadasEnFicha = 20;

// Values saved when the box of a call to make is ticked.
json::object datosLlamadaHecha(const Registro& l);
// Starting values of a new call, from an entry when given.
json::object datosNuevaLlamada(const Registro* contacto, const QDateTime& ahora);
// The editor's answer ready to save: a new call noted as made or received is finished already.
json::object respuestaLlamada(bool nueva, json::object respuesta);
// Fields of the call editor, in order.
const QList<Campo>& camposLlamada();
