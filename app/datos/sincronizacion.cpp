// One synchronisation pass on the wire: the request with its time and size limits, and the
// reading of the reply into a result.
#include "datos/sincronizacion.h"

#include "base/reloj.h"
#include "datos/almacen.h"
#include "datos/inflador.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

QString sinRespuesta() {
    return QStringLiteral("sin respuesta del servidor en %1 s")
        .arg(QString::number(PasoSync::limiteMs / 1000.0, 'g', 3));
}

} // namespace

PasoSync::PasoSync(std::function<void(ResultadoSync&&)> alTerminar) : m_alTerminar(std::move(alTerminar)) {}

PasoSync::~PasoSync() {
    soltarRespuesta();
    ++m_lectura;
    if (m_lector.joinable()) m_lector.join();
}

void PasoSync::soltarRespuesta() {
    if (m_limite) m_limite->parar();
    if (!m_respuesta) return;
    QNetworkReply* r = m_respuesta;
    m_respuesta = nullptr;
    disconnect(r, nullptr, this, nullptr);
    r->abort();
    r->deleteLater();
    m_inflador.reset();
    m_cuerpo.clear();
}

void PasoSync::abandonar() {
    soltarRespuesta();
    ++m_lectura;
    m_resultado = ResultadoSync();
}

void PasoSync::iniciar(const PeticionSync& peticion) {
    // Only after an abandoned pass can a reading still run: it ends, unread.
    if (m_lector.joinable()) m_lector.join();
    m_resultado = ResultadoSync();
    m_resultado.cursorEnviado = peticion.cursor;
    QByteArray cuerpo;
    try {
        cuerpo = cuerpoPeticion(peticion, &m_resultado.enviados);
        m_resultado.quedanEnvios = m_resultado.enviados.size() < peticion.cambios.size();
    } catch (const std::exception& e) {
        m_resultado.error =
            QStringLiteral("no se ha podido preparar la petición: ") + QString::fromUtf8(e.what());
        terminar();
        return;
    }
    const QUrl url(peticion.servidor, QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (esquema != u"http" && esquema != u"https")) {
        m_resultado.error = QStringLiteral("dirección no válida: ") + peticion.servidor;
        terminar();
        return;
    }
    if (!m_red) m_red = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest req(url);
    req.setRawHeader("Content-Type", "application/json");
    // The status of the answer to this very request must be 200; a redirection is not followed,
    // so the key never travels to an address nobody typed.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt's own timeout counts idle time on the wire; it is the guard when the clock in force does
    // not run (tests). The clock's timer below bounds the whole exchange.
    req.setTransferTimeout(limiteMs);
    // The reply is inflated here rather than by Qt, which would expand a whole compressed body
    // before the size limit could look at it. Naming the encoding ourselves turns Qt's off.
    req.setRawHeader("Accept-Encoding", "gzip");

    m_cuerpo.clear();
    m_motivoAborto.clear();
    m_inflador.reset();
    m_codificacionVista = false;
    m_respuesta = m_red->post(req, cuerpo);
    connect(m_respuesta, &QNetworkReply::readyRead, this, &PasoSync::leer);
    connect(m_respuesta, &QNetworkReply::metaDataChanged, this, [this] {
        if (!m_respuesta) return;
        leerHora(m_respuesta);
        const QVariant largo = m_respuesta->header(QNetworkRequest::ContentLengthHeader);
        if (largo.isValid() && largo.toLongLong() > maxBytesRespuesta)
            abortar(
                QStringLiteral("la respuesta anuncia %1 bytes, más de lo admitido").arg(largo.toLongLong()));
    });
    connect(m_respuesta, &QNetworkReply::finished, this, &PasoSync::respuestaTerminada);
    if (!m_limite) {
        m_limite = Reloj::actual().crearTemporizador(false);
        connect(m_limite.get(), &Temporizador::disparado, this, [this] { abortar(sinRespuesta()); });
    }
    m_limite->iniciar(limiteMs);
}

void PasoSync::leerHora(QNetworkReply* r) {
    // The moment the headers arrive is taken as the moment the service answered: the time the
    // request took to go up (a large first upload) is left out, only the way back counts.
    m_resultado.horaLocal = Reloj::actual().ahoraMs();
    const QByteArray fecha = r->rawHeader("Date").trimmed();
    if (fecha.isEmpty()) return;
    // "Sun, 06 Nov 1994 08:49:37 GMT"; the format of mail dates reads it.
    QByteArray texto = fecha;
    if (texto.endsWith(" GMT")) texto.chop(4), texto += " +0000";
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(texto), Qt::RFC2822Date);
    // Whole seconds: the middle of the second is the best guess.
    if (t.isValid()) m_resultado.horaServicio = t.toMSecsSinceEpoch() + 500;
}

void PasoSync::leer() {
    if (!m_respuesta) return;
    if (!m_motivoAborto.isEmpty()) return;
    QString error;
    if (!anadirCuerpo(m_respuesta->read(kTrozoLectura), &error)) {
        abortar(error);
        return;
    }
    // The rest waits for the next turn of the loop: what piled up while the window was busy
    // would otherwise be inflated all at once (tens of megabytes in one go).
    if (m_respuesta->bytesAvailable() > 0 && !m_leerLuego) {
        m_leerLuego = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_leerLuego = false;
                leer();
            },
            Qt::QueuedConnection);
    }
}

bool PasoSync::anadirCuerpo(const QByteArray& trozo, QString* error) {
    if (!m_codificacionVista) {
        m_codificacionVista = true;
        const QByteArray cod = m_respuesta->rawHeader("Content-Encoding").trimmed().toLower();
        const bool comprimida = cod == "gzip" || cod == "x-gzip" || cod == "deflate";
        // Room for the whole body at once, from its announced length (a JSON agenda inflates about
        // tenfold): a body that grows by copying itself holds the window for a moment each time,
        // a tenth of a second at a million records.
        const qint64 largo = m_respuesta->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (largo > 0)
            m_cuerpo.reserve(qsizetype(std::min(maxBytesRespuesta + 1, comprimida ? largo * 10 : largo)));
        if (comprimida) {
            m_inflador = std::make_unique<Inflador>(m_cuerpo, maxBytesRespuesta);
        } else if (!cod.isEmpty() && cod != "identity") {
            *error = QStringLiteral("la respuesta viene en una codificación no admitida: ") +
                     QString::fromLatin1(cod.left(40));
            return false;
        }
    }
    if (m_inflador) return m_inflador->anadir(trozo.constData(), trozo.size(), error);
    m_cuerpo += trozo;
    if (m_cuerpo.size() > maxBytesRespuesta) {
        *error = QStringLiteral("la respuesta supera %1 bytes").arg(maxBytesRespuesta);
        return false;
    }
    return true;
}

void PasoSync::abortar(const QString& motivo) {
    if (!m_respuesta) return;
    if (m_motivoAborto.isEmpty()) m_motivoAborto = motivo;
    m_respuesta->abort(); // emits finished, which ends the pass
}

void PasoSync::respuestaTerminada() {
    if (!m_respuesta) return;
    if (m_motivoAborto.isEmpty() && m_respuesta->error() == QNetworkReply::NoError &&
        m_respuesta->bytesAvailable() > kTrozoLectura) {
        // Still a lot to read: a piece per turn, then the end.
        QString error;
        if (!anadirCuerpo(m_respuesta->read(kTrozoLectura), &error)) {
            m_motivoAborto = error;
        } else {
            QNetworkReply* esta = m_respuesta;
            QMetaObject::invokeMethod(
                this,
                [this, esta] {
                    if (m_respuesta == esta) respuestaTerminada();
                },
                Qt::QueuedConnection);
            return;
        }
    }
    if (m_limite) m_limite->parar();
    QNetworkReply* r = m_respuesta;
    m_respuesta = nullptr;
    disconnect(r, nullptr, this, nullptr);
    r->deleteLater();

    // A reply whose headers came with its end has not been looked at yet.
    if (m_resultado.horaLocal == 0) leerHora(r);
    QString& error = m_resultado.error;
    try {
        const QVariant estado = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (m_motivoAborto.isEmpty() && r->error() == QNetworkReply::NoError) {
            // What is left of the body, and a compressed body must have come whole.
            QString fallo;
            m_respuesta = r;
            const bool bien =
                anadirCuerpo(r->readAll(), &fallo) && (!m_inflador || m_inflador->terminar(&fallo));
            m_respuesta = nullptr;
            if (!bien) m_motivoAborto = fallo;
        }
        m_inflador.reset();
        if (!m_motivoAborto.isEmpty())
            error = m_motivoAborto;
        else if (estado.isValid() && estado.toInt() != 200)
            error = QStringLiteral("El servidor responde ") + QString::number(estado.toInt());
        else if (r->error() == QNetworkReply::OperationCanceledError)
            error = sinRespuesta();
        else if (r->error() != QNetworkReply::NoError)
            error = r->errorString();
        else if (!estado.isValid())
            error = QStringLiteral("respuesta sin estado HTTP");
        else if (m_cuerpo.size() > maxBytesRespuesta)
            error = QStringLiteral("la respuesta supera %1 bytes").arg(maxBytesRespuesta);
        else if (m_cuerpo.size() >= minBytesLecturaAparte) {
            leerAparte();
            return;
        } else
            m_resultado.ok = leerRespuesta(m_cuerpo, &m_resultado);
    } catch (const std::exception& e) {
        m_resultado.ok = false;
        error = QStringLiteral("no se ha podido leer la respuesta: ") + QString::fromUtf8(e.what());
    }
    if (!m_resultado.ok) m_resultado.registros.clear();
    m_cuerpo = QByteArray();
    terminar();
}

void PasoSync::leerAparte() {
    struct Lectura {
        QByteArray cuerpo;
        ResultadoSync res;
    };
    auto lectura = std::make_shared<Lectura>();
    lectura->cuerpo = std::move(m_cuerpo);
    m_cuerpo = QByteArray();
    lectura->res = std::move(m_resultado);
    m_resultado = ResultadoSync();
    const quint64 numero = ++m_lectura;
    m_lector = std::thread([this, lectura, numero] {
        try {
            lectura->res.ok = leerRespuesta(lectura->cuerpo, &lectura->res);
        } catch (const std::exception& e) {
            lectura->res.ok = false;
            lectura->res.error =
                QStringLiteral("no se ha podido leer la respuesta: ") + QString::fromUtf8(e.what());
        }
        if (!lectura->res.ok) lectura->res.registros.clear();
        lectura->cuerpo = QByteArray();
        QMetaObject::invokeMethod(
            this,
            [this, lectura, numero] {
                if (numero != m_lectura) return;
                if (m_lector.joinable()) m_lector.join();
                m_resultado = std::move(lectura->res);
                terminar();
            },
            Qt::QueuedConnection);
    });
}

void PasoSync::terminar() {
    // Handed over whole before the call: the receiver may start the next pass at once.
    ResultadoSync res = std::move(m_resultado);
    m_resultado = ResultadoSync();
    if (res.ok) res.error.clear();
    m_alTerminar(std::move(res));
}

bool aplicarRespuesta(Almacen& almacen, const QByteArray& cuerpo, const std::vector<Anotado>& enviados,
                      QString* error) {
    ResultadoSync res;
    res.enviados = enviados;
    res.cursorEnviado = almacen.cursor();
    if (!leerRespuesta(cuerpo, &res)) {
        *error = res.error;
        return false;
    }
    res.ok = true;
    almacen.aplicarSync(res);
    return true;
}
