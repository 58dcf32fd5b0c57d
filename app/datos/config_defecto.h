#pragma once

#include "base/json.h"

// The built-in settings, used for every key that the shared settings record does not hold.
const json::object& kConfigPorDefecto();

inline constexpr const char* kIdConfig = "config-general";

// Days of notice (how far ahead renewals count as coming up) are read within these bounds: a value
// from elsewhere such as -100000000000 or 1e300 would otherwise wrap or empty every list.
inline constexpr int kMinDiasAviso = 0;
inline constexpr int kMaxDiasAviso = 3650;
// The integer part of a number of days of notice, within those bounds.
int diasAvisoDe(const json::value& numero);
