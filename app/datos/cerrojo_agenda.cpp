/*
 * Guards an agenda file with a QLockFile beside it, so that one process at a time writes it. tomar
 * makes a single attempt, and enUsoPorOtro reads the error that attempt left, so it tells
 * something only afterwards. tomarAgendaParaEscribir puts the steps in order: the folder, the lock
 * and, on failure, the reason for the user.
 */
#include "datos/cerrojo_agenda.h"

#include "datos/carpeta_privada.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

CerrojoAgenda::CerrojoAgenda(const QString& fichero)
    : m_fichero(QDir::toNativeSeparators(fichero)),
      m_cerrojo(std::make_unique<QLockFile>(QDir::fromNativeSeparators(rutaCerrojo(fichero)))) {
    // A lock is stale only when its process is gone: the program holds it all day long.
    m_cerrojo->setStaleLockTime(0);
}

// Defined here because the header only declares QLockFile, and unique_ptr needs the full type to
// delete it; that deletion also releases a lock still held.
CerrojoAgenda::~CerrojoAgenda() = default;

QString CerrojoAgenda::rutaCerrojo(const QString& fichero) {
    return QDir::toNativeSeparators(fichero) + QStringLiteral(".lock");
}

bool CerrojoAgenda::tomar() {
    // isLocked goes first because QLockFile refuses a second tryLock while it holds the lock,
    // which would turn a repeated call into a failure.
    return m_cerrojo->isLocked() || m_cerrojo->tryLock(0);
}

bool CerrojoAgenda::tomado() const {
    return m_cerrojo->isLocked();
}

bool CerrojoAgenda::enUsoPorOtro() const {
    return !m_cerrojo->isLocked() && m_cerrojo->error() == QLockFile::LockFailedError;
}

qint64 CerrojoAgenda::pidDueno() const {
    qint64 pid = 0;
    QString maquina, programa;
    return m_cerrojo->getLockInfo(&pid, &maquina, &programa) ? pid : 0;
}

QString CerrojoAgenda::programaDueno() const {
    qint64 pid = 0;
    QString maquina, programa;
    if (!m_cerrojo->getLockInfo(&pid, &maquina, &programa)) return {};
    // Windows names the program with its extension.
    return QFileInfo(programa).completeBaseName();
}

void CerrojoAgenda::soltar() {
    m_cerrojo->unlock();
}

std::unique_ptr<CerrojoAgenda> tomarAgendaParaEscribir(const QString& fichero, QString* error) {
    const QString carpeta = QFileInfo(fichero).absolutePath();
    if (!crearCarpetaPrivada(carpeta)) {
        if (error)
            *error = QStringLiteral("no se puede crear la carpeta ") + QDir::toNativeSeparators(carpeta);
        return nullptr;
    }
    auto cerrojo = std::make_unique<CerrojoAgenda>(fichero);
    if (cerrojo->tomar()) return cerrojo;
    if (error) {
        if (!cerrojo->enUsoPorOtro())
            *error = QStringLiteral("no se puede bloquear la agenda para escribirla (%1)")
                         .arg(CerrojoAgenda::rutaCerrojo(fichero));
        else if (cerrojo->programaDueno() == QLatin1String("agenda_util"))
            *error = QStringLiteral("otra orden de agenda_util está escribiendo esta agenda; "
                                    "espere a que termine y vuelva a intentarlo");
        else
            *error = QStringLiteral("la agenda está abierta en el programa Agenda Señores Quelmar; "
                                    "ciérrelo y vuelva a intentarlo");
    }
    return nullptr;
}
