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
