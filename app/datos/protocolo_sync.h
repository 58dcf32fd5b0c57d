#pragma once

#include "datos/registro.h"

#include <QByteArray>
#include <QString>
#include <limits>
#include <optional>
#include <vector>

// What one synchronisation pass sends and what it gives back, apart from the network and from
// the store: the store builds the request, the pass posts it, the store applies the result.

// A record posted in a pass, with the stamp it had when the request was built.
struct Anotado {
    QString id;
    qint64 mod = 0;
};

struct PeticionSync {
    QString servidor;
    QString clave;
    qint64 cursor = 0;
    QString dispositivo;
    // The records to send (dirty ones, in the store's order). The body takes them in order while
    // they fit `maxEnvios` records and `maxBytesEnvios` bytes of values (the first always goes,
    // however large); the rest wait for the next pass.
    std::vector<RegistroPtr> cambios;
    size_t maxEnvios = std::numeric_limits<size_t>::max();
    size_t maxBytesEnvios = std::numeric_limits<size_t>::max();
};

struct ResultadoSync {
    bool ok = false;
    QString error; // why the pass failed
    // What was posted: each record's identifier and stamp, and the cursor.
    std::vector<Anotado> enviados;
    qint64 cursorEnviado = 0;
    // The request left dirty records out (they did not fit); the reply said it left records out
    // ("mas": true). Either way another pass follows at once.
    bool quedanEnvios = false;
    bool mas = false;
    // The records of the reply, in its order, already read into records (not dirty); those that
    // no store may hold (an identifier empty or too long) are left out.
    std::vector<RegistroPtr> registros;
    std::optional<qint64> cursor;
    // The service's clock (milliseconds since 1970 UTC) and what the local clock read at that same
    // moment, when the reply told the time (its "ahora", or else its "Date" header).
    std::optional<qint64> horaServicio;
    qint64 horaLocal = 0;
};

// The request body: clave, cursor, dispositivo, cambios (server form), as many of the changes as
// fit its limits. Notes what goes out.
QByteArray cuerpoPeticion(const PeticionSync& peticion, std::vector<Anotado>* enviados);

// Reads a reply body that came with status 200 into `res`: its records, its cursor and its
// "ahora". False, with the reason in `res->error`, when the reply is not what the service must
// send; nothing of it is then kept.
bool leerRespuesta(const QByteArray& cuerpo, ResultadoSync* res);
