#pragma once

#include "datos/registro.h"

#include <QList>

// The notepad's records: a new note, the index order and the editor's save.

// Creates and saves at once a note titled "Nota nueva", empty, dated today.
RegistroPtr nueva();
// The live notes, most recently changed first.
QList<RegistroPtr> notasOrdenadas();
// The title the index shows: "(sin título)" for an empty one.
QString tituloNota(const Registro& n);
// Writes the texts into note `id` when they differ from what it holds. A note that no longer
// exists, or that was deleted here or on another computer, is never written back. Gives whether
// it saved.
bool guardarNota(const QString& id, const QString& titulo, const QString& texto);
// Writes the texts into note `id` even when it was deleted (here or on another computer) or no
// longer exists: what the user typed brings it back, with its other values. Gives the record.
RegistroPtr recuperarNota(const QString& id, const QString& titulo, const QString& texto);
// A new note holding the values of `otra` under the title "(conflicto) " followed by its title:
// the other computer's version of a note that was also changed here, kept beside it.
RegistroPtr notaEnConflicto(const Registro& otra);
