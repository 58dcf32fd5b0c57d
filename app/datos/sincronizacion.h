#pragma once

#include "datos/protocolo_sync.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class Almacen;
class Inflador;
class QNetworkAccessManager;
class QNetworkReply;
class Temporizador;

// One synchronisation pass on the wire: posts a request to the service, watches the time limit
// and the size of the reply, reads the reply, and hands back a result. It knows nothing of the
// store: the store decides when a pass starts, builds the request and applies the result. One
// pass at a time, on the UI loop.
class PasoSync : public QObject {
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
    // A body at least this large is read off the UI thread (the first download of a large
    // agenda takes seconds to read).
    // What the reply's reading takes from the network at one turn of the loop (inflated there).
    static constexpr qint64 kTrozoLectura = 64 * 1024;
    static constexpr qint64 kMinLecturaAparte = qint64(1) << 20;
    inline static qint64 minBytesLecturaAparte = kMinLecturaAparte;

    // `alTerminar` gets the result of every pass started with iniciar (not of an abandoned one),
    // once the pass is over: it may start the next one.
    explicit PasoSync(std::function<void(ResultadoSync&&)> alTerminar);
    ~PasoSync() override;

    void iniciar(const PeticionSync& peticion);
    // Forgets the pass under way: nothing of its reply is read or handed back.
    void abandonar();

private:
    void leer();
    void abortar(const QString& motivo);
    void respuestaTerminada();
    void terminar();
    void soltarRespuesta();
    // Appends a piece of the body, inflating it when it comes compressed, within the size limit.
    bool anadirCuerpo(const QByteArray& trozo, QString* error);
    // The service's clock from the reply's "Date" header, when it has a readable one.
    void leerHora(QNetworkReply* r);
    // Reads a large body on a thread of its own; the result is handed back on the UI loop.
    void leerAparte();

    std::function<void(ResultadoSync&&)> m_alTerminar;
    std::unique_ptr<QNetworkAccessManager> m_red;
    std::unique_ptr<Temporizador> m_limite;
    QNetworkReply* m_respuesta = nullptr;
    QByteArray m_cuerpo;
    std::unique_ptr<Inflador> m_inflador;
    bool m_codificacionVista = false;
    QString m_motivoAborto;
    ResultadoSync m_resultado;
    // The reading of a large body under way, and which one counts (an abandoned one does not).
    bool m_leerLuego = false;
    std::thread m_lector;
    quint64 m_lectura = 0;
};

// Applies a reply body with status 200 to `almacen` as a pass that sent `enviados` with the
// store's present cursor would (tools and tests). False, with the reason in `error`, when the
// reply is not what the service must send; the store is then left as it was.
bool aplicarRespuesta(Almacen& almacen, const QByteArray& cuerpo, const std::vector<Anotado>& enviados,
                      QString* error);
