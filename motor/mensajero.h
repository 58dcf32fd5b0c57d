#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// One end of the engine's messenger: sends bytes on a named channel to the other end and holds
// this end's handlers. Everything runs on the UI thread; a handler may run a modal dialog, so
// messages may nest, and a handler may be replaced while it runs.
class Mensajero {
public:
    // Gets one message and gives the reply bytes.
    using Manejador = std::function<QByteArray(const QByteArray&)>;

    virtual ~Mensajero() = default;
    // Delivers `mensaje` to the other end's handler of `canal` and gives its reply; nothing
    // when no handler listens there.
    virtual std::optional<QByteArray> enviar(const QString& canal, const QByteArray& mensaje) = 0;
    // Installs this end's handler of `canal`; an empty one removes it.
    virtual void fijarManejador(const QString& canal, Manejador m) = 0;
};
