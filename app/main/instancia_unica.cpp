#include "main/instancia_unica.h"

#include "datos/carpeta_privada.h"
#include "datos/cerrojo_agenda.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const QByteArray kPedirVentana = "mostrar\n";
const QByteArray kHecho = "ok\n";

// Asks the program listening on `nombre` for its window. True when it took the request.
bool pedirVentana(const QString& nombre, QDeadlineTimer plazo) {
    QLocalSocket s;
    s.connectToServer(nombre);
    if (!s.waitForConnected(int(std::min<qint64>(plazo.remainingTime(), 1000)))) return false;
    s.write(kPedirVentana);
    if (!s.waitForBytesWritten(int(std::max<qint64>(plazo.remainingTime(), 1)))) return false;
    // The first program answers once its event loop runs: it may still be reading the agenda.
    QByteArray respuesta;
    while (!respuesta.contains('\n') && s.waitForReadyRead(int(std::max<qint64>(plazo.remainingTime(), 1))))
        respuesta += s.readAll();
    respuesta += s.readAll();
    // Taken even without the answer: the request is in the other program's socket.
    if (respuesta != kHecho) qDebug() << "instancia: el otro programa no ha contestado a tiempo";
    return true;
}

// Temporaries of writes that a program ended in the middle of (each process names its own):
// nobody else writes this agenda now, so none of them is still being written.
void quitarTemporalesAntiguos(const QString& fichero) {
    const QFileInfo agenda(fichero);
    const QString nombre = agenda.fileName();
    QDir carpeta = agenda.absoluteDir();
    const QStringList restos =
        carpeta.entryList({nombre + QStringLiteral(".tmp-*"), nombre + QStringLiteral(".bak.tmp-*"),
                           nombre + QStringLiteral(".bak.nuevo.tmp-*")},
                          QDir::Files | QDir::Hidden);
    for (const QString& r : restos)
        if (carpeta.remove(r)) qDebug().noquote() << "instancia: quitado el temporal abandonado" << r;
}

} // namespace

InstanciaUnica& InstanciaUnica::yo() {
    static InstanciaUnica i;
    return i;
}

InstanciaUnica::~InstanciaUnica() = default;

QString InstanciaUnica::nombreCanal(const QString& fichero) {
    QString carpeta = QDir::cleanPath(QFileInfo(fichero).absolutePath());
    const QString canonica = QFileInfo(carpeta).canonicalFilePath();
    if (!canonica.isEmpty()) carpeta = canonica;
    QString usuario = qEnvironmentVariable("USER");
#ifdef _WIN32
    usuario = qEnvironmentVariable("USERNAME");
    // One folder has many spellings on Windows.
    carpeta = carpeta.toLower();
#endif
    const QByteArray huella = QCryptographicHash::hash((usuario + QLatin1Char('\n') + carpeta).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QStringLiteral("agenda_quelmar-") + QString::fromLatin1(huella.toHex().left(24));
}

bool InstanciaUnica::tomada() const {
    return m_cerrojo && m_cerrojo->tomado();
}

InstanciaUnica::Inicio InstanciaUnica::tomar(const QString& fichero, int esperaMs) {
    if (tomada() && QDir::cleanPath(m_fichero) == QDir::cleanPath(fichero)) return Inicio::primera;
    soltar();
    m_fichero = fichero;
    crearCarpetaPrivada(QFileInfo(fichero).absolutePath());
    m_cerrojo = std::make_unique<CerrojoAgenda>(fichero);
    const QDeadlineTimer plazo(esperaMs);
    bool avisado = false;
    for (;;) {
        if (m_cerrojo->tomar()) {
            if (avisado) qDebug() << "instancia: el otro programa ha dejado la agenda";
            quitarTemporalesAntiguos(fichero);
            return Inicio::primera;
        }
        if (!m_cerrojo->enUsoPorOtro()) {
            qWarning().noquote() << "instancia: no se puede bloquear" << CerrojoAgenda::rutaCerrojo(fichero)
                                 << "- se abre la agenda sin bloqueo";
            return Inicio::primera;
        }
#ifdef _WIN32
        // Windows lets only the program the user is working with bring a window to the front:
        // this start is that one, and hands the right over to the program it asks.
        if (const qint64 pid = m_cerrojo->pidDueno()) AllowSetForegroundWindow(DWORD(pid));
#endif
        if (m_cerrojo->programaDueno() != QLatin1String("agenda_util") &&
            pedirVentana(nombreCanal(fichero), plazo)) {
            qDebug().noquote() << "instancia: la agenda ya está abierta (proceso" << m_cerrojo->pidDueno()
                               << "); se le pide que muestre su ventana";
            m_cerrojo.reset();
            return Inicio::otraAvisada;
        }
        if (!avisado) {
            qDebug().noquote() << "instancia: la agenda la tiene el proceso" << m_cerrojo->pidDueno()
                               << "; se espera a que la deje o conteste";
            avisado = true;
        }
        if (plazo.hasExpired()) break;
        QThread::msleep(100);
    }
    qWarning().noquote() << "instancia: la agenda sigue en uso por el proceso" << m_cerrojo->pidDueno();
    m_cerrojo.reset();
    return Inicio::otraSinRespuesta;
}

bool InstanciaUnica::escuchar() {
    if (m_servidor || !tomada()) return bool(m_servidor);
    const QString nombre = nombreCanal(m_fichero);
    auto servidor = std::make_unique<QLocalServer>();
    servidor->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that died: the lock says no live one owns it.
    QLocalServer::removeServer(nombre);
    if (!servidor->listen(nombre)) {
        qWarning().noquote() << "instancia: no se puede escuchar en" << nombre << "-"
                             << servidor->errorString();
        return false;
    }
    connect(servidor.get(), &QLocalServer::newConnection, this, &InstanciaUnica::atender);
    m_servidor = std::move(servidor);
    return true;
}

void InstanciaUnica::atender() {
    while (QLocalSocket* s = m_servidor ? m_servidor->nextPendingConnection() : nullptr) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        const auto leer = [this, s] {
            if (!s->canReadLine()) {
                // Whatever else it is, it never grows past one short line.
                if (s->bytesAvailable() > 64) s->abort();
                return;
            }
            const QByteArray linea = s->readLine(64);
            if (linea == kPedirVentana) {
                qDebug() << "instancia: otra copia del programa pide la ventana";
                emit mostrarPedido();
                s->write(kHecho);
                s->flush();
            }
            s->disconnectFromServer();
        };
        connect(s, &QLocalSocket::readyRead, s, leer);
        if (s->bytesAvailable() > 0) leer();
    }
}

void InstanciaUnica::soltar() {
    if (m_servidor) {
        m_servidor->close();
        m_servidor.reset();
    }
    if (m_cerrojo) m_cerrojo->soltar();
    m_cerrojo.reset();
}
