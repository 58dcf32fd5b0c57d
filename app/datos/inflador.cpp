#include "datos/inflador.h"

#include <zlib.h>

struct Inflador::Estado {
    z_stream z{};
    bool listo = false;
};

Inflador::Inflador(QByteArray& destino, qint64 limite)
    : m_estado(std::make_unique<Estado>()), m_destino(destino), m_limite(limite) {
    // 15 + 32: the window of any stream, with its gzip or zlib header recognised on its own.
    m_estado->listo = inflateInit2(&m_estado->z, 15 + 32) == Z_OK;
}

Inflador::~Inflador() {
    if (m_estado->listo) inflateEnd(&m_estado->z);
}

bool Inflador::anadir(const char* datos, qint64 n, QString* error) {
    if (!m_estado->listo) {
        *error = QStringLiteral("no se puede descomprimir la respuesta");
        return false;
    }
    z_stream& z = m_estado->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(datos));
    z.avail_in = uInt(n);
    constexpr qint64 kTrozo = 1 << 16;
    while (!m_fin) {
        // The room given to zlib never goes past the limit: one byte more than the limit is
        // enough to know that it would be passed.
        const qint64 hueco = std::min<qint64>(kTrozo, m_limite + 1 - m_destino.size());
        const qsizetype antes = m_destino.size();
        m_destino.resize(antes + hueco);
        z.next_out = reinterpret_cast<Bytef*>(m_destino.data() + antes);
        z.avail_out = uInt(hueco);
        const int rc = inflate(&z, Z_NO_FLUSH);
        m_destino.resize(antes + (hueco - qint64(z.avail_out)));
        if (rc == Z_STREAM_END) {
            m_fin = true;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            *error = QStringLiteral("la respuesta comprimida no es válida");
            return false;
        }
        if (m_destino.size() > m_limite) {
            *error = QStringLiteral("la respuesta descomprimida supera %1 bytes").arg(m_limite);
            return false;
        }
        // Everything given was read and zlib still had room: nothing is left inside it. A full
        // room means more may be pending, so it goes round again even without new input.
        if (z.avail_in == 0 && z.avail_out > 0) break;
    }
    if (m_destino.size() > m_limite) {
        *error = QStringLiteral("la respuesta descomprimida supera %1 bytes").arg(m_limite);
        return false;
    }
    return true;
}

bool Inflador::terminar(QString* error) const {
    if (m_fin) return true;
    *error = QStringLiteral("la respuesta comprimida está incompleta");
    return false;
}
