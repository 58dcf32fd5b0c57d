#pragma once

#include "motor/abi_app.h"
#include "motor/mensajero.h"

#include <QHash>
#include <memory>

// The application's end of the messenger, over the C table that the engine gave to the entry.
class MensajeroC : public Mensajero {
public:
    explicit MensajeroC(const AgendaMensajeroC* tabla) : m_tabla(tabla) {}
    ~MensajeroC() override;

    std::optional<QByteArray> enviar(const QString& canal, const QByteArray& mensaje) override;
    void fijarManejador(const QString& canal, Manejador m) override;
    // Removes every handler from the engine and stops using the table (the engine is going).
    void soltar();

private:
    struct Entrada {
        Manejador manejador;
    };
    const AgendaMensajeroC* m_tabla;
    // Each entry's address is handed to the engine, so it must not move while registered.
    QHash<QString, std::shared_ptr<Entrada>> m_manejadores;
};
