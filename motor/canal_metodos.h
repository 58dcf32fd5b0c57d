#pragma once

#include "motor/codec_estandar.h"
#include "motor/mensajero.h"

#include <functional>

// A named method channel over one end of the messenger, with the standard encoding.
// Dropping the object does not touch the messenger (which may already be gone at the end of the
// run): whoever installed a handler removes it with `quitarManejador`.
class CanalMetodos {
public:
    using Manejador = std::function<Respuesta(const LlamadaMetodo&)>;

    CanalMetodos(Mensajero& mensajero, const QString& nombre) : m_mensajero(mensajero), m_nombre(nombre) {}

    const QString& nombre() const { return m_nombre; }
    // Calls `metodo` on the other end and waits for the reply. When nothing listens the reply is
    // "not implemented"; when the reply cannot be read, an error with the code "formato".
    Respuesta invocar(const QString& metodo, const Valor& argumento = Valor()) const;
    // Installs the handler of calls from the other end. A call that cannot be read gets the
    // error "formato" without reaching the handler.
    void fijarManejador(Manejador m);
    void quitarManejador();

private:
    Mensajero& m_mensajero;
    QString m_nombre;
};
