#pragma once

#include "comun/campo.h"
#include "datos/registro.h"

#include <QList>
#include <QStringList>

// The address book: names, the alphabetical key, the letter filter, the search and the card.

// "apellidos, nombre", leaving out the empty ones; "" when both are empty.
QString nombreContacto(const Registro& r);
// What names an entry: its display name, or "empresa" when that is empty.
QString tituloContacto(const Registro& r);
// The sort key: surnames, else first name, else company; upper-cased, with the accented vowels
// as plain ones but "Ñ" kept.
QString claveOrden(const Registro& r);
// The letters of the index: "A" to "N", "Ñ", "O" to "Z" and "#".
const QStringList& letrasAbecedario();
// Whether an entry with this key is listed under `letra` ("#": anything not "A"–"Z" or "Ñ").
bool claveEnLetra(const QString& clave, const QString& letra);
// Whether any value of the entry, as lower-cased text, holds the lower-cased `busqueda`.
bool coincideBusqueda(const Registro& r, const QString& busqueda);

// The entries listed: all live ones by key; with a search text only those matching it (the
// letter is then ignored); otherwise, with a letter, those filed under it. `busqueda` is the
// field's text with surrounding blanks removed.
QList<RegistroPtr> contactosListados(const QString& letra, const QString& busqueda);
// Starts the first reading of every entry on another thread, from a snapshot of the store; the
// next `contactosListados` takes it (waiting if need be) and follows the changes since.
void prepararContactosEnSegundoPlano();
// Whether that is started and not yet taken.
bool contactosEnPreparacion();

// One line of the card: its label (for the snack "… copiado") and the value shown.
struct LineaFicha {
    QString etiqueta;
    QString valor;
};
QList<LineaFicha> lineasFicha(const Registro& r);

// Fields of the entry editor, in order.
const QList<Campo>& camposContacto();
