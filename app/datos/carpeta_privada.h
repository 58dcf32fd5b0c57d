#pragma once

#include <QString>

// Creates `ruta` with any missing parents. On Linux the folder itself is created readable only
// by its owner (0700): it holds the agenda or the key that protects it. An existing folder is
// left as it is. False when the folder does not exist afterwards.
bool crearCarpetaPrivada(const QString& ruta);
