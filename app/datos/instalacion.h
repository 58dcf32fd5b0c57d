#pragma once

#include <QString>

// Settings of this installation, read from data/instalacion.json beside the program:
// {"servidor": "https://…/agenda_quelmar/api.php", "clave": "…"}. Without the file the agenda
// stays on this PC (empty address and key). Nothing of it is compiled in.
namespace Instalacion {
QString servidorDeFabrica();
QString claveDeFabrica();
// Reads the settings from another file (tests and tools); an empty path goes back to the default.
void usarFichero(const QString& ruta);
} // namespace Instalacion
