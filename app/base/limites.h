#pragma once

#include "base/json.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

// The limits that a record's values must keep to travel between the store, the local file and
// the service. Every reader and writer of values takes them from here, so that whatever the store
// holds is written as a file that the loader reads back whole.

// Deepest nesting of a record's values, the values object itself counting as 1
// ({"a":{"b":[1]}} is 3 deep). Older files were read with the parser's limit of 64 counted from
// the document, which left 61 for the values: this keeps every file written so far readable.
constexpr std::size_t kProfundidadValores = 60;
// The same limit as the file's parser counts it: document, "registros", the record, the values.
constexpr std::size_t kProfundidadFichero = kProfundidadValores + 3;

// Numbers: the file keeps whole numbers of 64 bits and finite doubles. A text with an exponent
// past the double range reads as an infinity, which no JSON text can hold.
inline bool numeroAdmisible(double d) {
    return std::isfinite(d);
}

// The whole part of `d` (cut toward zero) when it fits in 64 bits; none for an infinity, NaN or
// a value outside the range.
inline std::optional<int64_t> enteroDeReal(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    d = std::trunc(d);
    // 2^63 is exact as a double; every double below it in magnitude converts without overflow.
    if (d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
    return int64_t(d);
}

// The same for any JSON number (none for a value that is not a number).
std::optional<int64_t> enteroDeNumero(const json::value& v);

// Why `valores` cannot be stored as it stands (a number that is not finite, nesting past
// kProfundidadValores); none when it can.
std::optional<QString> motivoNoAdmisible(const json::object& valores);

// Replaces in place what cannot be stored by null: a number that is not finite, and a list or
// object that would sit deeper than kProfundidadValores. Gives how many values were replaced.
int ajustarValores(json::object& valores);

// Identifiers: a record's identifier is never empty (a new record saved by a screen passes no
// identifier and gets a new one; a record stored under "" would be taken for it and overwritten)
// and holds at most this many characters. The service refuses any other; the loader and the merge
// leave such a record out.
constexpr qsizetype kLargoMaxId = 200;
bool idAdmisible(const QString& id);
// The same for an identifier as UTF-8 bytes.
bool idAdmisible(std::string_view id);
