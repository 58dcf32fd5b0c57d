#pragma once

#include "motor/abi_app.h"
#include "motor/mensajero.h"

#include <QHash>

// The engine's end of the messenger. It holds the engine side's handlers (for messages from the
// application) and, through the C table that it hands to the application, the application's
// handlers (for messages from the engine side).
class MensajeroMotor : public Mensajero {
public:
    MensajeroMotor();
    MensajeroMotor(const MensajeroMotor&) = delete;
    MensajeroMotor& operator=(const MensajeroMotor&) = delete;

    std::optional<QByteArray> enviar(const QString& canal, const QByteArray& mensaje) override;
    void fijarManejador(const QString& canal, Manejador m) override;

    // The table for the application; valid as long as this object.
    const AgendaMensajeroC* tabla() const { return &m_tabla; }

private:
    struct ManejadorApp {
        AgendaManejadorC funcion = nullptr;
        void* datos = nullptr;
    };
    static int enviarDesdeApp(void* contexto, const char* canal, const uint8_t* datos, size_t n,
                              AgendaResponderC responder, void* destino);
    static void registrarDeApp(void* contexto, const char* canal, AgendaManejadorC manejador, void* datos);

    AgendaMensajeroC m_tabla;
    QHash<QString, Manejador> m_propios;
    QHash<QString, ManejadorApp> m_deApp;
};
