#pragma once

#include "datos/registro.h"

#include <QString>
#include <optional>
#include <vector>

// The content of one agenda file, read whole. Records come out as the store keeps them.
struct AgendaLeida {
    json::object cabecera; // every top-level value but "registros"
    std::vector<std::shared_ptr<const Registro>> registros;
};

// Reads an agenda file as a stream: records are built while the text is parsed, their values go
// into one arena shared by all of them, and nothing else of the document is kept. Fails (reason
// in `error`) on unreadable or invalid JSON, or a record of the wrong shape; anything but a regular
// file is refused without being opened. `cabeceraLeida`, when given, receives the top-level
// values read before the end or the failure (what a refused file still tells).
std::optional<AgendaLeida> leerAgenda(const QString& ruta, QString* error,
                                      json::object* cabeceraLeida = nullptr);
