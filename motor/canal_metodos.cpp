/*
 * Turns method calls into bytes and back on both sides of a channel. Failures come out as ordinary
 * Respuesta values, so callers have a single result to check.
 */
#include "motor/canal_metodos.h"

#include <QDebug>

namespace {
const QString kCodigoFormato = QStringLiteral("formato");
}

Respuesta CanalMetodos::invocar(const QString& metodo, const Valor& argumento) const {
    const auto bytes = m_mensajero.enviar(m_nombre, CodecEstandar::codificarLlamada({metodo, argumento}));
    if (!bytes) return Respuesta::noImplementado();
    auto respuesta = CodecEstandar::decodificarRespuesta(*bytes);
    if (!respuesta) {
        qWarning().noquote() << "canal:" << m_nombre << "respuesta ilegible a" << metodo;
        return Respuesta::error(kCodigoFormato, QStringLiteral("Respuesta mal formada"));
    }
    return *respuesta;
}

void CanalMetodos::fijarManejador(Manejador m) {
    // Wrapped in the lambda below, an empty function would count as a handler and throw when
    // called.
    if (!m) {
        quitarManejador();
        return;
    }
    // Copied because the handler can outlive this object, whose destruction doesn't remove it;
    // capturing `this` would leave it dangling.
    const QString nombre = m_nombre;
    m_mensajero.fijarManejador(m_nombre, [m = std::move(m), nombre](const QByteArray& bytes) {
        const auto llamada = CodecEstandar::decodificarLlamada(bytes);
        if (!llamada) {
            qWarning().noquote() << "canal:" << nombre << "llamada ilegible de" << bytes.size() << "bytes";
            return CodecEstandar::codificarRespuesta(
                Respuesta::error(kCodigoFormato, QStringLiteral("Llamada mal formada")));
        }
        return CodecEstandar::codificarRespuesta(m(*llamada));
    });
}

void CanalMetodos::quitarManejador() {
    m_mensajero.fijarManejador(m_nombre, {});
}
