#pragma once

#include <QString>
#include <optional>

// A typed amount read as a number ("1.234,56 €" is 1234.56); 0 when it cannot be read.
double numero(const QString& texto);
// The same reading, but nothing when the text is not a number at all.
std::optional<double> leerNumero(const QString& texto);
// An amount written as Spanish euros: "1.234,50 €". Not-a-number and infinities give the empty
// text, so no screen shows a made-up amount.
QString euros(double x);
