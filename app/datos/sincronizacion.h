#pragma once

#include "datos/registro.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class Almacen;
class Inflador;
class QNetworkAccessManager;
class QNetworkReply;
class Temporizador;

// The store's side of the exchange with the brokerage's service: one pass at a time, on the UI
// loop. The store decides whether a pass starts; this class posts it, watches the time limit and
// the size of the reply, and applies the reply to the store.
class SincronizacionAlmacen : public QObject {
    Q_OBJECT
public:
    // The whole exchange must be over within this time. Tests lower it to exercise a silent server.
    static constexpr int kLimitePorDefectoMs = 40000;
    inline static int limiteMs = kLimitePorDefectoMs;
    // A reply larger than this is cut off and the pass fails: the program must not run out of
    // memory because of what a server sends. It counts the bytes once inflated, checked while
    // inflating. The first download of a 100 000-record agenda is under 40 MB.
    static constexpr qint64 kMaxRespuestaPorDefecto = qint64(256) << 20;
    inline static qint64 maxBytesRespuesta = kMaxRespuestaPorDefecto;

    // A record posted in a pass, with the stamp it had when the request was built.
    struct Anotado {
        QString id;
        qint64 mod;
    };

    explicit SincronizacionAlmacen(Almacen& almacen);
    ~SincronizacionAlmacen() override;

    // Posts the request of a pass; the store has already set `sincronizando`.
    void iniciar();
    // Forgets the pass under way without applying anything of its reply (the service changed).
    void abandonar();

    // The request body: clave, cursor, dispositivo, cambios (every dirty record, server form).
    static QByteArray cuerpoPeticion(const Almacen& a, std::vector<Anotado>* anotados);
    // Applies a reply body with status 200 to the store: acceptance of `anotados`, merge of the
    // incoming records and the new cursor. False, with the reason in `error`, when the reply is
    // not what the service must send; the store is then left as it was.
    static bool aplicarRespuesta(Almacen& a, const QByteArray& cuerpo, const std::vector<Anotado>& anotados,
                                 QString* error);

private:
    void leer();
    void abortar(const QString& motivo);
    void respuestaTerminada();
    void terminar(bool ok, const QString& error);
    void soltarRespuesta();
    // Appends a piece of the body, inflating it when it comes compressed, within the size limit.
    bool anadirCuerpo(const QByteArray& trozo, QString* error);

    Almacen& m_almacen;
    std::unique_ptr<QNetworkAccessManager> m_red;
    std::unique_ptr<Temporizador> m_limite;
    QNetworkReply* m_respuesta = nullptr;
    QByteArray m_cuerpo;
    std::unique_ptr<Inflador> m_inflador;
    bool m_codificacionVista = false;
    QString m_motivoAborto;
    std::vector<Anotado> m_anotados;
};
