#pragma once

#include "../comun/estilo.h"
#include "base/json.h"
#include "comun/pantallas/kit.h"
#include <QString>
