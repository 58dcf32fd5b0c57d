#pragma once

#include <QString>
#include <optional>

// A typed amount read as a number ("1.234,56 €" is 1234.56); 0 when it cannot be read.
double numero(const QString& texto);
// The same reading, but nothing when the text is not a number at all.
std::optional<double> leerNumero(const QString& texto);
// An amount written as Spanish euros: "1.234,50 €", a non-breaking space before the sign. Not-a-number and
// infinities give the empty text, so no screen shows a made-up amount.
QString euros(double x);

// Typed amounts beyond this (either sign) are no amount of this office: a slip of the keyboard or
// a value from elsewhere. They are left out of every sum and shown as typed.
inline constexpr double kImporteMaximo = 1e12;
// A typed amount as it counts in a sum: its number when that is finite and within
// ±`kImporteMaximo`, else 0.
double importeSumable(const QString& texto);
// A typed amount as a screen shows it: empty for an empty text, the text as typed (trimmed) for a
// number that is not summable, otherwise `euros` of its reading (0,00 € for a text that is no
// number at all).
QString textoImporte(const QString& texto);
