/*
 * Carries messages over a C table, so that only plain pointers and sizes cross to the engine.
 * Going out, `enviar` passes the address of a local optional, which `copiarRespuesta` fills during
 * the call. Coming in, the engine calls `atender` with the address of a handler kept in
 * `m_manejadores`. After `soltar` the table is null: sending gives nothing and registering does
 * nothing.
 */
#include "motor/mensajero_c.h"

#include <QDebug>

namespace {

// Copies the bytes, because the replying side's buffer may be gone once this returns.
void copiarRespuesta(void* destino, const uint8_t* datos, size_t n) {
    auto* out = static_cast<std::optional<QByteArray>*>(destino);
    *out = QByteArray(reinterpret_cast<const char*>(datos), qsizetype(n));
}

void atender(void* datosManejador, const uint8_t* datos, size_t n, AgendaResponderC responder,
             void* destino) {
    // No exception may cross into the engine.
    try {
        // A copy: the handler may replace itself while it runs.
        const auto manejador = *static_cast<const Mensajero::Manejador*>(datosManejador);
        // Returning without calling `responder` leaves the sender with an empty reply, as does an
        // exception below.
        if (!manejador) return;
        const QByteArray respuesta =
            manejador(QByteArray(reinterpret_cast<const char*>(datos), qsizetype(n)));
        if (responder)
            responder(destino, reinterpret_cast<const uint8_t*>(respuesta.constData()),
                      size_t(respuesta.size()));
    } catch (const std::exception& e) {
        qWarning() << "canal: fallo al atender un mensaje:" << e.what();
    } catch (...) {
        qWarning() << "canal: fallo al atender un mensaje";
    }
}

} // namespace

// Tells the engine nothing, so `soltar` must run first if handlers are still registered.
MensajeroC::~MensajeroC() = default;

std::optional<QByteArray> MensajeroC::enviar(const QString& canal, const QByteArray& mensaje) {
    if (!m_tabla || !m_tabla->enviar) return std::nullopt;
    std::optional<QByteArray> respuesta;
    const QByteArray nombre = canal.toUtf8();
    const int entregado = m_tabla->enviar(m_tabla->contexto, nombre.constData(),
                                          reinterpret_cast<const uint8_t*>(mensaje.constData()),
                                          size_t(mensaje.size()), &copiarRespuesta, &respuesta);
    if (!entregado) return std::nullopt;
    // A handler that took the message but gave nothing back answered "not implemented".
    return respuesta.value_or(QByteArray());
}

void MensajeroC::fijarManejador(const QString& canal, Manejador m) {
    if (!m_tabla || !m_tabla->registrar) return;
    const QByteArray nombre = canal.toUtf8();
    // The engine forgets the handler before its entry is freed, so it never holds a dangling
    // address.
    if (!m) {
        m_tabla->registrar(m_tabla->contexto, nombre.constData(), nullptr, nullptr);
        m_manejadores.remove(canal);
        return;
    }
    // The entry has its own heap block, so its address holds even when the hash grows and moves
    // its contents.
    auto entrada = std::make_shared<Entrada>(Entrada{std::move(m)});
    m_tabla->registrar(m_tabla->contexto, nombre.constData(), &atender, &entrada->manejador);
    // Only now may the previous entry go: until the line above the engine still pointed at it.
    m_manejadores.insert(canal, std::move(entrada));
}

// Unregisters while the entries still exist, then frees them.
void MensajeroC::soltar() {
    if (m_tabla && m_tabla->registrar) {
        for (auto it = m_manejadores.cbegin(); it != m_manejadores.cend(); ++it)
            m_tabla->registrar(m_tabla->contexto, it.key().toUtf8().constData(), nullptr, nullptr);
    }
    m_manejadores.clear();
    m_tabla = nullptr;
}
