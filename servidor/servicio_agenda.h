#pragma once

#include "base_agenda.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// What the service answers: an HTTP status and a JSON body.
struct Contestacion {
    int estado = 200;
    std::string cuerpo;
    // The body was not read to its end: the connection cannot serve another request.
    bool cerrar = false;
};

// The protocol of the agenda's synchronisation: checks the key, validates the request and has the
// base accept the changes and build the reply, all in one transaction.
class ServicioAgenda {
public:
    ServicioAgenda(BaseAgenda& base, std::string_view clave);

    // Hands each piece of the body, as received, to the function it is given; false when the body
    // could not be read whole or the function refused a piece.
    using LeerCuerpo = std::function<bool(const std::function<bool(std::string_view)>&)>;

    // One request: its body is read through `leer` as it arrives, inflated first when
    // `codificacion` (its Content-Encoding) says gzip or deflate, and refused as soon as it is
    // known to be wrong: a wrong key once the key is read, more than `limite` bytes (on the wire
    // or inflated) once they are.
    // `alAceptarClave` is called once the right key has been read.
    Contestacion atender(std::string_view codificacion, const LeerCuerpo& leer, std::size_t limite,
                         const std::function<void()>& alAceptarClave = {});
    // The same for a body already in memory.
    Contestacion atender(std::string_view cuerpo, std::size_t limite = std::size_t(-1));

    // {"ok":false,"error":texto}
    static std::string errorJson(std::string_view texto);

private:
    bool claveCorrecta(std::string_view clave) const;

    BaseAgenda& m_base;
    std::array<unsigned char, 32> m_huellaClave{};
};
