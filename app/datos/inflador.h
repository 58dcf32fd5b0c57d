#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// Inflates a gzip (or zlib) body as it arrives, appending to `destino` and never letting it grow
// past `limite` bytes: a small compressed reply cannot make the program hold more than the limit,
// however much it would expand.
class Inflador {
public:
    Inflador(QByteArray& destino, qint64 limite);
    ~Inflador();
    Inflador(const Inflador&) = delete;
    Inflador& operator=(const Inflador&) = delete;

    // Feeds the next compressed bytes. False, with the reason in `error`, when the stream is not
    // valid or the inflated text would pass the limit.
    bool anadir(const char* datos, qint64 n, QString* error);
    // The stream must have ended: false (reason in `error`) when it was cut short.
    bool terminar(QString* error) const;

private:
    struct Estado;
    std::unique_ptr<Estado> m_estado;
    QByteArray& m_destino;
    qint64 m_limite;
    bool m_fin = false;
};
