/*
 * Plays an HTTP server inside the test's own event loop and records the debug log. Each connection
 * gathers bytes until one request is complete, stores it, takes the next scripted answer or the
 * default one, and then sends it, holds it or stays silent. The script, the held answers and the
 * requests belong to the server, while the progress of each connection is kept in properties of
 * its socket. The log capture is separate: its objects share one list and one installed handler.
 */
#include "servidor_falso.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTcpSocket>
#include <utility>
#include <zlib.h>

QByteArray ServidorFalso::Peticion::cabecera(const QByteArray& nombre) const {
    // The first header of that name wins when it is repeated; veces() tells whether it was.
    for (const auto& [n, v] : cabeceras)
        if (n.compare(nombre, Qt::CaseInsensitive) == 0) return v;
    return {};
}

int ServidorFalso::Peticion::veces(const QByteArray& nombre) const {
    int n = 0;
    for (const auto& c : cabeceras)
        n += c.first.compare(nombre, Qt::CaseInsensitive) == 0;
    // The comparison adds 1 or 0, so this counts the matches.
    return n;
}

ServidorFalso::ServidorFalso() {
    m_defecto.crudo = respuesta(200, R"({"ok":true,"registros":[],"cursor":0})");
    // Port 0 lets the system choose a free one, which url() reads back; servers in parallel tests
    // do not collide.
    m_servidor.listen(QHostAddress::LocalHost, 0);
    connect(&m_servidor, &QTcpServer::newConnection, this, &ServidorFalso::conexion);
}

ServidorFalso::~ServidorFalso() = default;

QString ServidorFalso::url() const {
    return QStringLiteral("http://127.0.0.1:%1/agenda_quelmar/api.php").arg(m_servidor.serverPort());
}

QByteArray ServidorFalso::respuesta(int estado, const QByteArray& cuerpo) {
    // The length is in bytes of the body as given, and "Connection: close" agrees with enviar(),
    // which closes after each answer.
    return "HTTP/1.1 " + QByteArray::number(estado) +
           " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(cuerpo.size()) +
           "\r\nConnection: close\r\n\r\n" + cuerpo;
}

namespace {

// A gzip stream of `cuerpo` followed by `relleno` bytes of `c`, produced in pieces so that a
// large expansion is never held whole.
QByteArray gzip(const QByteArray& cuerpo, qint64 relleno = 0, char c = ' ') {
    z_stream z{};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own format.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray salida;
    QByteArray trozoSalida(1 << 16, Qt::Uninitialized);
    // Feeds `n` bytes to the compressor and empties it in 64 KB pieces. A piece filled to the end
    // may mean more is waiting, so it goes on until one has room left.
    auto comprimir = [&](const char* p, qint64 n, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
        z.avail_in = uInt(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(trozoSalida.data());
            z.avail_out = uInt(trozoSalida.size());
            deflate(&z, flush);
            salida.append(trozoSalida.constData(), trozoSalida.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    };
    comprimir(cuerpo.constData(), cuerpo.size(), Z_NO_FLUSH);
    const QByteArray bloque(1 << 20, c);
    // Only one 1 MB block of filling exists, fed again and again: 2.5 MB go in as two full blocks
    // and a half one.
    for (qint64 hecho = 0; hecho < relleno; hecho += bloque.size())
        comprimir(bloque.constData(), std::min<qint64>(bloque.size(), relleno - hecho), Z_NO_FLUSH);
    // Z_FINISH brings out what the compressor still holds and the gzip trailer; without it the
    // stream would be cut.
    comprimir(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    return salida;
}

QByteArray conCodificacion(int estado, const QByteArray& cuerpo, const QByteArray& codificacion) {
    // Content-Length is that of the body already compressed, which is what travels.
    return "HTTP/1.1 " + QByteArray::number(estado) +
           " X\r\nContent-Type: application/json\r\nContent-Encoding: " + codificacion +
           "\r\nContent-Length: " + QByteArray::number(cuerpo.size()) + "\r\nConnection: close\r\n\r\n" +
           cuerpo;
}

} // namespace

QByteArray ServidorFalso::respuestaGzip(int estado, const QByteArray& cuerpo,
                                        const QByteArray& codificacion) {
    return conCodificacion(estado, gzip(cuerpo), codificacion);
}

QByteArray ServidorFalso::bombaGzip(qint64 inflado) {
    return conCodificacion(200, gzip("{\"ok\":true,\"registros\":[", inflado), "gzip");
}

void ServidorFalso::responder(const QByteArray& crudo) {
    m_guion.append({crudo, false});
}

void ServidorFalso::responder(int estado, const QByteArray& cuerpo) {
    responder(respuesta(estado, cuerpo));
}

void ServidorFalso::callar() {
    m_guion.append({{}, true});
}

void ServidorFalso::retener() {
    // This is a flag and not an entry of the script, so it holds the next request's answer even
    // when that is the default one.
    m_retenerSiguiente = true;
}

void ServidorFalso::soltar() {
    // The list is emptied before sending, because sending can run slots and the disconnection
    // handler, which change m_retenidas.
    const auto retenidas = std::exchange(m_retenidas, {});
    for (const auto& [s, crudo] : retenidas)
        enviar(s, crudo);
}

void ServidorFalso::porDefecto(int estado, const QByteArray& cuerpo) {
    m_defecto.crudo = respuesta(estado, cuerpo);
}

void ServidorFalso::conexion() {
    // One signal can stand for several waiting connections, hence the loop.
    while (QTcpSocket* s = m_servidor.nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { leer(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // An answer that could not go out is over as well.
            if (s->property("enviando").toBool()) {
                // Cleared before the signal, so that the same answer is not reported twice.
                s->setProperty("enviando", false);
                emit enviada();
            }
            // Backwards, so that removing an element does not shift those still to be looked at.
            for (qsizetype k = m_retenidas.size() - 1; k >= 0; --k)
                if (m_retenidas[k].first == s) {
                    m_retenidas.removeAt(k);
                    emit enviada();
                }
            // A connection that closes without having completed a request is not announced.
            if (s->property("pedida").toBool()) emit cerrada();
            s->deleteLater();
        });
    }
}

void ServidorFalso::leer(QTcpSocket* s) {
    // A request can arrive in several pieces; what has come so far waits in the socket's "datos"
    // property until the next readyRead.
    QByteArray datos = s->property("datos").toByteArray() + s->readAll();
    s->setProperty("datos", datos);
    const int fin = datos.indexOf("\r\n\r\n");
    if (fin < 0) return;
    Peticion p;
    const QList<QByteArray> lineas = datos.left(fin).split('\n');
    const QList<QByteArray> primera = lineas.value(0).trimmed().split(' ');
    p.metodo = primera.value(0);
    p.ruta = primera.value(1);
    qsizetype largo = 0;
    for (int k = 1; k < lineas.size(); ++k) {
        const QByteArray l = lineas[k].endsWith('\r') ? lineas[k].chopped(1) : lineas[k];
        const int dos = l.indexOf(':');
        if (dos < 0) continue;
        p.cabeceras.append({l.left(dos), l.mid(dos + 1).trimmed()});
        if (l.left(dos).compare("Content-Length", Qt::CaseInsensitive) == 0)
            largo = l.mid(dos + 1).trimmed().toLongLong();
    }
    // Waits for the whole body: with the blank line found at 100 and a Content-Length of 20, 124
    // bytes are needed.
    if (datos.size() < fin + 4 + largo) return;
    p.cuerpo = datos.mid(fin + 4, largo);
    s->setProperty("datos", QByteArray());
    m_peticiones.append(p);
    s->setProperty("pedida", true);
    // The answer and the hold are settled before recibida() is emitted, so what a slot scripts
    // there applies to a later request.
    const Guion g = m_guion.isEmpty() ? m_defecto : m_guion.takeFirst();
    const bool retenida = std::exchange(m_retenerSiguiente, false);
    emit recibida();
    // The socket is neither written to nor closed, and no enviada() follows until the test's
    // client gives up.
    if (g.callar) return;
    if (retenida)
        m_retenidas.append({s, g.crudo});
    else
        enviar(s, g.crudo);
}

void ServidorFalso::enviar(QTcpSocket* s, const QByteArray& crudo) {
    if (s->state() != QAbstractSocket::ConnectedState) {
        emit enviada();
        return;
    }
    // An empty answer closes the connection without sending a byte.
    if (crudo.isEmpty()) {
        s->disconnectFromHost();
        emit enviada();
        return;
    }
    s->setProperty("enviando", true);
    connect(s, &QTcpSocket::bytesWritten, this, [this, s] {
        // bytesWritten comes once per chunk; the answer is out only when nothing is left to write.
        if (s->bytesToWrite() > 0 || !s->property("enviando").toBool()) return;
        s->setProperty("enviando", false);
        emit enviada();
    });
    s->write(crudo);
    s->flush();
    // disconnectFromHost() waits for the pending bytes before closing, so the answer is not cut.
    s->disconnectFromHost();
}

namespace {

// Guards the lines and the count, since Qt calls the message handler from whichever thread logs.
QMutex g_mutex;
QStringList g_lineas;
QtMessageHandler g_anterior = nullptr;
int g_capturas = 0;

void manejador(QtMsgType tipo, const QMessageLogContext& ctx, const QString& msg) {
    {
        // The lock covers only the list; the previous handler is called after releasing it.
        QMutexLocker l(&g_mutex);
        g_lineas.append(msg);
    }
    if (g_anterior) g_anterior(tipo, ctx, msg);
}

} // namespace

CapturaRegistro::CapturaRegistro() {
    QMutexLocker l(&g_mutex);
    g_lineas.clear();
    // Only the first capture installs the handler. A second installation would get `manejador`
    // back as the previous one, and it would call itself without end. A nested capture does clear
    // the lines of the outer one.
    if (g_capturas++ == 0) g_anterior = qInstallMessageHandler(manejador);
}

CapturaRegistro::~CapturaRegistro() {
    QMutexLocker l(&g_mutex);
    // The previous handler returns when the last capture alive goes, whatever the order in which
    // they end.
    if (--g_capturas == 0) qInstallMessageHandler(g_anterior);
}

QStringList CapturaRegistro::lineas() const {
    QMutexLocker l(&g_mutex);
    return g_lineas;
}

QStringList CapturaRegistro::con(const QString& prefijo) const {
    QStringList res;
    for (const QString& l : lineas())
        if (l.startsWith(prefijo)) res.append(l);
    return res;
}
