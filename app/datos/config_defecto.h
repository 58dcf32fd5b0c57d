#pragma once

#include "datos/json.h"

// The built-in settings, used for every key that the shared settings record does not hold.
const json::object& kConfigPorDefecto();

inline constexpr const char* kIdConfig = "config-general";
