#pragma once

#include "base_agenda.h"

#include <array>
#include <string>
#include <string_view>

// What the service answers: an HTTP status and a JSON body.
struct Contestacion {
    int estado = 200;
    std::string cuerpo;
};

// The protocol of the agenda's synchronisation: checks the key, validates the request and has the
// base accept the changes and build the reply, all in one transaction.
class ServicioAgenda {
public:
    ServicioAgenda(BaseAgenda& base, std::string_view clave);

    Contestacion atender(std::string_view cuerpo);

    // {"ok":false,"error":texto}
    static std::string errorJson(std::string_view texto);

private:
    bool claveCorrecta(std::string_view clave) const;

    BaseAgenda& m_base;
    std::array<unsigned char, 32> m_huellaClave{};
};
