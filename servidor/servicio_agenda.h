#pragma once

#include "base_agenda.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What the service answers: an HTTP status and a JSON body.
struct Contestacion {
    int estado = 200;
    std::string cuerpo;
    // The body was not read to its end: the connection cannot serve another request.
    bool cerrar = false;
    // For the log: the device that sent it and how many records came in and went out (never
    // their contents).
    std::string dispositivo = {};
    std::size_t recibidos = 0;
    std::size_t enviados = 0;
};

class Inflador;
class LectorPeticion;

// The protocol of the agenda's synchronisation: checks the key, validates the request and has the
// base accept the changes and build the reply, all in one transaction.
class ServicioAgenda {
public:
    ServicioAgenda(BaseAgenda& base, std::string_view clave);

    // One request, its body handed over piece by piece as it arrives (whatever carries it): it is
    // inflated first when its Content-Encoding says gzip or deflate, and refused as soon as it is
    // known to be wrong: a wrong key once the key is read, more than `limite` bytes (on the wire
    // or inflated) once they are.
    class Pase {
    public:
        ~Pase();
        Pase(const Pase&) = delete;
        Pase& operator=(const Pase&) = delete;

        // The next piece of the body; false once the request is refused (the rest need not be
        // read).
        bool escribir(std::string_view trozo);
        // Whether the right key has been read.
        bool claveAceptada() const;
        // The answer. `entero`: the body was read to its end (false when the carrier stopped
        // early, because of a refusal or because the body never came). With a whole, valid
        // request this is where the base takes its changes: it may wait for other passes.
        Contestacion terminar(bool entero);

    private:
        friend class ServicioAgenda;
        Pase(ServicioAgenda& servicio, std::string_view codificacion, std::size_t limite);

        ServicioAgenda& m_servicio;
        std::optional<Contestacion> m_rechazo; // refused before any byte
        std::unique_ptr<Inflador> m_inflador;
        std::unique_ptr<LectorPeticion> m_lector;
        std::size_t m_limite;
        std::size_t m_recibidos = 0;
        bool m_excedido = false;
        bool m_inflado = true;
    };

    std::unique_ptr<Pase> empezar(std::string_view codificacion, std::size_t limite);
    // The same for a body already in memory.
    Contestacion atender(std::string_view cuerpo, std::size_t limite = std::size_t(-1));

    // {"ok":false,"error":texto}
    static std::string errorJson(std::string_view texto);

private:
    bool claveCorrecta(std::string_view clave) const;

    BaseAgenda& m_base;
    std::array<unsigned char, 32> m_huellaClave{};
};
