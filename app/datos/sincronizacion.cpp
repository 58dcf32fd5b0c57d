// Synchronisation with the brokerage's service: when a pass starts, the request on the wire with
// its time and size limits, and how a pass ends.
#include "datos/sincronizacion.h"

#include "comun/reloj.h"
#include "datos/almacen.h"
#include "datos/inflador.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

const QString kSinServidor =
    QStringLiteral("No hay servidor configurado: la agenda solo se guarda en este equipo");
const QString kSinConexion =
    QStringLiteral("Sin conexión con el servidor (los cambios se guardan y se enviarán luego)");
const QString kSincronizada = QStringLiteral("Sincronizada");

QString sinRespuesta() {
    return QStringLiteral("sin respuesta del servidor en %1 s")
        .arg(QString::number(SincronizacionAlmacen::limiteMs / 1000.0, 'g', 3));
}

} // namespace

void Almacen::sincronizar() {
    ++m_pasosPedidos;
    if (m_servidor.isEmpty()) {
        m_sinConexion = true;
        m_estadoSync = kSinServidor;
        emit cambio();
        return;
    }
    // A pass asked for while another runs is dropped; the minute timer brings the next one.
    if (m_sincronizando) return;
    m_sincronizando = true;
    emit cambio();
    if (!m_sync) m_sync = std::make_unique<SincronizacionAlmacen>(*this);
    m_sync->iniciar();
}

void Almacen::cambiarServidor(const QString& servidor, const QString& clave) {
    // Compared as typed: a blank added by mistake also makes every record go out again, which
    // costs one large pass and loses nothing.
    const bool otroServicio = servidor != m_servidor || clave != m_clave;
    m_servidor = servidor.trimmed();
    m_clave = clave.trimmed();
    if (otroServicio) {
        // A reply still on its way comes from the old service: applying it would mark records as
        // accepted that the new one has never seen, and would install the old service's cursor.
        if (m_sincronizando && m_sync) m_sync->abandonar();
        m_cursor = 0;
        for (size_t k = 0; k < m_registros.size(); ++k) {
            if (m_registros[k]->sucio) continue;
            auto r = std::make_shared<Registro>(*m_registros[k]);
            r->sucio = true;
            poner(std::move(r));
        }
    }
    guardarPronto();
    emit cambio();
    sincronizar();
}

SincronizacionAlmacen::SincronizacionAlmacen(Almacen& almacen) : m_almacen(almacen) {}

SincronizacionAlmacen::~SincronizacionAlmacen() {
    soltarRespuesta();
}

void SincronizacionAlmacen::soltarRespuesta() {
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

void SincronizacionAlmacen::abandonar() {
    soltarRespuesta();
    qDebug().noquote() << "sync: paso abandonado: ha cambiado el servidor o la agenda";
    m_almacen.m_sincronizando = false;
    emit m_almacen.cambio();
}

void SincronizacionAlmacen::iniciar() {
    QByteArray cuerpo;
    try {
        cuerpo = cuerpoPeticion(m_almacen, &m_anotados);
    } catch (const std::exception& e) {
        terminar(false,
                 QStringLiteral("no se ha podido preparar la petición: ") + QString::fromUtf8(e.what()));
        return;
    }
    const QUrl url(m_almacen.m_servidor, QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (esquema != u"http" && esquema != u"https")) {
        terminar(false, QStringLiteral("dirección no válida: ") + m_almacen.m_servidor);
        return;
    }
    if (!m_red) m_red = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest peticion(url);
    peticion.setRawHeader("Content-Type", "application/json");
    // The status of the answer to this very request must be 200; a redirection is not followed,
    // so the key never travels to an address nobody typed.
    peticion.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt's own timeout counts idle time on the wire; it is the guard when the clock in force does
    // not run (tests). The clock's timer below bounds the whole exchange.
    peticion.setTransferTimeout(limiteMs);
    // The reply is inflated here rather than by Qt, which would expand a whole compressed body
    // before the size limit could look at it. Naming the encoding ourselves turns Qt's off.
    peticion.setRawHeader("Accept-Encoding", "gzip");

    m_cuerpo.clear();
    m_motivoAborto.clear();
    m_inflador.reset();
    m_codificacionVista = false;
    m_respuesta = m_red->post(peticion, cuerpo);
    connect(m_respuesta, &QNetworkReply::readyRead, this, &SincronizacionAlmacen::leer);
    connect(m_respuesta, &QNetworkReply::metaDataChanged, this, [this] {
        if (!m_respuesta) return;
        const QVariant largo = m_respuesta->header(QNetworkRequest::ContentLengthHeader);
        if (largo.isValid() && largo.toLongLong() > maxBytesRespuesta)
            abortar(
                QStringLiteral("la respuesta anuncia %1 bytes, más de lo admitido").arg(largo.toLongLong()));
    });
    connect(m_respuesta, &QNetworkReply::finished, this, &SincronizacionAlmacen::respuestaTerminada);
    if (!m_limite) {
        m_limite = Reloj::actual().crearTemporizador(false);
        connect(m_limite.get(), &Temporizador::disparado, this, [this] { abortar(sinRespuesta()); });
    }
    m_limite->iniciar(limiteMs);
}

void SincronizacionAlmacen::leer() {
    if (!m_respuesta) return;
    if (!m_motivoAborto.isEmpty()) return;
    QString error;
    if (!anadirCuerpo(m_respuesta->readAll(), &error)) abortar(error);
}

bool SincronizacionAlmacen::anadirCuerpo(const QByteArray& trozo, QString* error) {
    if (!m_codificacionVista) {
        m_codificacionVista = true;
        const QByteArray cod = m_respuesta->rawHeader("Content-Encoding").trimmed().toLower();
        if (cod == "gzip" || cod == "x-gzip" || cod == "deflate") {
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

void SincronizacionAlmacen::abortar(const QString& motivo) {
    if (!m_respuesta) return;
    if (m_motivoAborto.isEmpty()) m_motivoAborto = motivo;
    m_respuesta->abort(); // emits finished, which ends the pass
}

void SincronizacionAlmacen::respuestaTerminada() {
    if (!m_respuesta) return;
    if (m_limite) m_limite->parar();
    QNetworkReply* r = m_respuesta;
    m_respuesta = nullptr;
    disconnect(r, nullptr, this, nullptr);
    r->deleteLater();

    bool ok = false;
    QString error;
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
        else
            ok = aplicarRespuesta(m_almacen, m_cuerpo, m_anotados, &error);
    } catch (const std::exception& e) {
        ok = false;
        error = QStringLiteral("no se ha podido leer la respuesta: ") + QString::fromUtf8(e.what());
    }
    m_cuerpo = QByteArray();
    m_anotados.clear();
    terminar(ok, error);
}

void SincronizacionAlmacen::terminar(bool ok, const QString& error) {
    Almacen& a = m_almacen;
    if (ok) {
        a.m_ultimaSync = Reloj::actual().ahoraLocal();
        a.m_sinConexion = false;
        a.m_estadoSync = kSincronizada;
        a.guardarPronto();
    } else {
        a.m_sinConexion = true;
        a.m_estadoSync = kSinConexion;
        qDebug().noquote() << "sync:" << error;
    }
    a.m_sincronizando = false;
    emit a.cambio();
    emit a.sincronizado(ok);
}
