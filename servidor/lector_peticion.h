#pragma once

#include "base_agenda.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reads the body of a pass as it arrives, piece by piece, without ever holding a document tree:
// only the values the base needs are kept, so memory follows the size of the changes sent and not
// the shape of the text. The key is the first member of the body; it is checked as soon as it has
// been read, before anything else of the request is looked at.
class LectorPeticion {
public:
    enum class Estado {
        Leyendo,         // more text expected
        Completa,        // a whole, valid request
        ClaveIncorrecta, // the key was read and is not the service's
        Malformada,      // not a request of the protocol; `motivo()` says why
    };

    // `claveCorrecta` is asked once, with the key as sent.
    explicit LectorPeticion(std::function<bool(std::string_view)> claveCorrecta);
    ~LectorPeticion();
    LectorPeticion(const LectorPeticion&) = delete;
    LectorPeticion& operator=(const LectorPeticion&) = delete;

    // The next piece of the body; false once the request is refused (the rest need not be read).
    bool escribir(std::string_view trozo);
    // The body is over: the request is then Completa or refused.
    Estado terminar();

    Estado estado() const;
    const std::string& motivo() const;
    // Whether the key has been read and accepted.
    bool claveAceptada() const;

    int64_t cursor() const;
    const std::string& dispositivo() const;
    std::deque<CambioRecibido>& cambios();

    struct Manejador;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
