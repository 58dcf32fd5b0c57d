#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Depth allowed in a reply: the reply, "registros", one record, and whatever a record may carry
// beside its values (which come as text and are read against the values' own limit).
constexpr std::size_t kProfundidadSync = 64;

// One element of "registros" as the service sent it; "datos" still as its JSON text.
struct RegistroEntrante {
    std::string id;
    std::string tipo;
    std::string datos; // empty when "datos" was missing or not a text
    int64_t mod = 0;
    bool borrado = false; // the text form of "borrado" was "1"
};

// A reply of the service read in one pass over its bytes, without building a document: a large
// first download then costs little more than reading it. Every check of the protocol is made
// here; nothing is applied to the store.
struct RespuestaSync {
    // Reads `cuerpo`. False, with the reason in `error`, when the reply is not what the service
    // must send: not JSON or not an object ("Respuesta no válida" or the service's "error" when
    // "ok" is not true), a "registros" that is not a list of records with a text "id", a number
    // "mod" and a text "tipo", or a "cursor" that is not a number.
    bool leer(const char* cuerpo, std::size_t largo, QString* error);

    std::vector<RegistroEntrante> registros;
    std::optional<int64_t> cursor;
    // "mas": true, the service left records out of this reply: the next pass brings them.
    bool mas = false;
    // The service's clock when it answered, in milliseconds since 1970 UTC (optional).
    std::optional<int64_t> ahora;
};
