/*
 * Joins the engine's handlers and the application's, each in its own hash by channel name.
 * `enviar` calls into the application through `m_deApp`; the application comes in through the two
 * static functions of the C table, which get this object back as `contexto`.
 */
#include "motor/mensajero_motor.h"

#include <QDebug>

namespace {
void copiarRespuesta(void* destino, const uint8_t* datos, size_t n) {
    *static_cast<QByteArray*>(destino) = QByteArray(reinterpret_cast<const char*>(datos), qsizetype(n));
}
} // namespace

// The table holds this object's address, so a copy would carry a table that points to the
// original.
MensajeroMotor::MensajeroMotor() : m_tabla{this, &enviarDesdeApp, &registrarDeApp} {}

std::optional<QByteArray> MensajeroMotor::enviar(const QString& canal, const QByteArray& mensaje) {
    // Works on a copy, so the application may change its registration during the call. An unknown
    // channel gives a null `funcion`.
    const ManejadorApp m = m_deApp.value(canal);
    if (!m.funcion) return std::nullopt;
    QByteArray respuesta;
    m.funcion(m.datos, reinterpret_cast<const uint8_t*>(mensaje.constData()), size_t(mensaje.size()),
              &copiarRespuesta, &respuesta);
    // Stays empty if the application never called back, which is not the same as `nullopt`,
    // "nobody listens".
    return respuesta;
}

void MensajeroMotor::fijarManejador(const QString& canal, Manejador m) {
    if (m)
        m_propios.insert(canal, std::move(m));
    else
        m_propios.remove(canal);
}

int MensajeroMotor::enviarDesdeApp(void* contexto, const char* canal, const uint8_t* datos, size_t n,
                                   AgendaResponderC responder, void* destino) {
    auto* yo = static_cast<MensajeroMotor*>(contexto);
    if (!yo || !canal) return 0;
    // A copy, so that the handler may replace or remove itself while it runs (a modal dialog
    // lets other messages in).
    const Manejador m = yo->m_propios.value(QString::fromUtf8(canal));
    // 0 means that nobody took the message; `MensajeroC::enviar` turns it into `nullopt`.
    if (!m) return 0;
    try {
        const QByteArray respuesta = m(QByteArray(reinterpret_cast<const char*>(datos), qsizetype(n)));
        if (responder)
            responder(destino, reinterpret_cast<const uint8_t*>(respuesta.constData()),
                      size_t(respuesta.size()));
    } catch (const std::exception& e) {
        // The application then reads an empty reply: "not implemented".
        qWarning() << "motor: fallo al atender" << canal << e.what();
    } catch (...) {
        qWarning() << "motor: fallo al atender" << canal;
    }
    return 1;
}

// Registering a channel again replaces its handler. `datos` is kept as a bare pointer, so the
// application must keep its target alive until the channel is replaced or removed.
void MensajeroMotor::registrarDeApp(void* contexto, const char* canal, AgendaManejadorC manejador,
                                    void* datos) {
    auto* yo = static_cast<MensajeroMotor*>(contexto);
    if (!yo || !canal) return;
    const QString nombre = QString::fromUtf8(canal);
    if (manejador)
        yo->m_deApp.insert(nombre, ManejadorApp{manejador, datos});
    else
        yo->m_deApp.remove(nombre);
}
