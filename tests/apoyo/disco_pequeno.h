#pragma once

// A small disk for the tests of a full disk: a tmpfs of a few pages mounted in a mount namespace of
// the test process alone, so nothing outside the test ever sees it and it goes with the process.
// The namespace is made before main, while the process has one thread, so that every thread made
// later (the agenda's writer) sees the same mounts. Where it cannot be made (not root, no
// namespaces, not Linux), `ok()` is false and the test skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifdef __linux__
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace disco_pequeno {

inline bool prepararEspacio() {
#ifndef __linux__
    return false;
#else
    if (::geteuid() != 0) return false;
    if (::unshare(CLONE_NEWNS) != 0) return false;
    // Mounts made here must not travel back to the machine's namespace.
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
#endif
}

inline const bool kEspacioPropio = prepararEspacio();

} // namespace disco_pequeno

class DiscoPequeno {
public:
    // Mounts a tmpfs of `bytes` on `carpeta` (made when missing): what the folder held is hidden
    // until the disk goes.
    explicit DiscoPequeno(const QString& carpeta, qint64 bytes = 256 * 1024) : m_carpeta(carpeta) {
        if (!disco_pequeno::kEspacioPropio) {
            m_motivo = QStringLiteral("sin un espacio de montaje propio (hace falta ser root)");
            return;
        }
#ifdef __linux__
        QDir().mkpath(carpeta);
        const QByteArray opciones = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(carpeta).constData(), "tmpfs", 0, opciones.constData()) != 0) {
            m_motivo =
                QStringLiteral("no se puede montar un tmpfs: ") + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        m_montado = true;
#endif
    }
    ~DiscoPequeno() {
#ifdef __linux__
        if (m_montado) ::umount2(QFile::encodeName(m_carpeta).constData(), MNT_DETACH);
#endif
    }
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;

    bool ok() const {
        return m_montado;
    }
    QString motivo() const {
        return m_motivo;
    }

    // Takes every free byte with a file of its own; true when the disk is then full.
    bool llenar() {
#ifndef __linux__
        return false;
#else
        const QByteArray ruta = QFile::encodeName(m_carpeta + QStringLiteral("/.relleno"));
        const int fd = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0) return false;
        static const QByteArray trozo(64 * 1024, 'x');
        bool lleno = false;
        for (qsizetype n : {qsizetype(64 * 1024), qsizetype(4096), qsizetype(1)}) {
            for (;;) {
                const ssize_t k = ::write(fd, trozo.constData(), size_t(n));
                if (k < 0 && errno == ENOSPC) {
                    lleno = true;
                    break;
                }
                if (k <= 0) break;
            }
        }
        ::close(fd);
        return lleno;
#endif
    }
    // Gives back what `llenar` took.
    void vaciar() {
        QFile::remove(m_carpeta + QStringLiteral("/.relleno"));
    }

private:
    QString m_carpeta;
    QString m_motivo;
    bool m_montado = false;
};
