/*
 * Replaces a file by filling a temporary one, flushing it to disk and renaming it over the
 * destination, so the old content stays under the name until the new one is complete. The order is
 * abrir, escribir as often as needed, then confirmar, which calls volcar itself if the file is
 * still open. A failure records its reason and removes the temporary, as does destroying the
 * object before confirmar has succeeded. The Windows and POSIX halves keep the same states over a
 * handle or a descriptor.
 */
#include "datos/escritura_segura.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

#ifdef _WIN32
#include "plataforma/windows/ficheros_win.h"

// <windows.h> must come first for the other Windows headers; the blank line keeps clang-format
// from sorting the block.
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The temporary sits in the destination's own folder because a rename cannot cross file systems.
// For "a.json" the name is ".a.json.", the random number in base 36, and ".tmp".
QString nombreTemporal(const QString& destino) {
    const QFileInfo fi(destino);
    const QString sufijo = QString::number(QRandomGenerator::system()->generate64(), 36);
    // Starting with a dot and ending in ".tmp": a temporary left by a power cut is never taken
    // for a finished file.
    return QDir(fi.absolutePath())
        .filePath(QLatin1Char('.') + fi.fileName() + QLatin1Char('.') + sufijo + QStringLiteral(".tmp"));
}

#ifdef _WIN32
std::wstring nativa(const QString& ruta) {
    const std::wstring larga = win::rutaExtendida(QDir::toNativeSeparators(ruta).toStdWString());
    return larga.empty() ? QDir::toNativeSeparators(ruta).toStdWString() : larga;
}
#endif

} // namespace

// The code is a GetLastError value on Windows and an errno value elsewhere.
QString motivoEscritura(long codigo) {
#ifdef _WIN32
    switch (codigo) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QStringLiteral("disco lleno");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("sin permiso para escribir en la carpeta");
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("el disco es de solo lectura");
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("la carpeta no existe");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return QStringLiteral("el fichero está abierto en otro programa");
    case ERROR_FILENAME_EXCED_RANGE:
        return QStringLiteral("el nombre es demasiado largo");
    default:
        return QString::fromStdWString(win::textoError(static_cast<unsigned long>(codigo)));
    }
#else
    switch (codigo) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("disco lleno");
    case EACCES:
    case EPERM:
        return QStringLiteral("sin permiso para escribir en la carpeta");
    case EROFS:
        return QStringLiteral("el disco es de solo lectura");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("la carpeta no existe");
    case EISDIR:
        return QStringLiteral("en su lugar hay una carpeta");
    case EFBIG:
        return QStringLiteral("el fichero es demasiado grande para el disco");
    case ENAMETOOLONG:
        return QStringLiteral("el nombre es demasiado largo");
    case EIO:
        return QStringLiteral("error de escritura en el disco");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("el fichero está en uso");
    default:
        return QStringLiteral("error del sistema %1 (%2)")
            .arg(codigo)
            .arg(QString::fromLocal8Bit(strerror(int(codigo))));
    }
#endif
}

EscrituraSegura::EscrituraSegura(QString destino, QString temporal)
    : m_destino(std::move(destino)), m_temporal(std::move(temporal)) {}

EscrituraSegura::~EscrituraSegura() {
    if (!m_hecho) descartar();
}

// The reason is stored before descartar runs, since its system calls can overwrite the last error.
// It returns false so a failing step can report and leave in one statement.
bool EscrituraSegura::fallar(long codigo, const QString& motivo) {
    m_codigo = codigo;
    m_error = motivo.isEmpty() ? motivoEscritura(codigo) : motivo;
    descartar();
    return false;
}

#ifdef _WIN32

bool EscrituraSegura::abrir(bool soloDueno) {
    Q_UNUSED(soloDueno); // the profile's folders are the user's own already
    const bool propio = m_temporal.isEmpty();
    if (propio) m_temporal = nombreTemporal(m_destino);
    // A random name of our own must not exist yet, while a name given by the caller may be left
    // from an earlier run and is overwritten. Share mode 0 keeps other programs from opening the
    // file until it is closed.
    HANDLE h = CreateFileW(nativa(m_temporal).c_str(), GENERIC_WRITE, 0, nullptr,
                           propio ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        m_temporal.clear(); // nothing of ours to remove
        return fallar(long(e));
    }
    m_h = h;
    m_abierto = true;
    return true;
}

bool EscrituraSegura::escribir(const char* datos, std::size_t n) {
    if (!m_abierto || !m_error.isEmpty()) return false;
    while (n > 0) {
        DWORD escritos = 0;
        // WriteFile takes a 32-bit count, so large buffers go in pieces of at most 16 MiB: 40 MiB
        // is asked for as 16, 16 and 8.
        const DWORD trozo = DWORD(std::min<std::size_t>(n, std::size_t(1) << 24));
        // Success with zero bytes would loop forever, so it counts as a failure, with a write
        // fault as its code when the system gives none.
        if (!WriteFile(HANDLE(m_h), datos, trozo, &escritos, nullptr) || escritos == 0) {
            const DWORD e = GetLastError();
            return fallar(long(e == ERROR_SUCCESS ? ERROR_WRITE_FAULT : e));
        }
        datos += escritos;
        n -= escritos;
    }
    return true;
}

bool EscrituraSegura::volcar() {
    // Calling this again after a successful flush does nothing and gives true.
    if (!m_abierto || !m_error.isEmpty()) return m_error.isEmpty() && !m_temporal.isEmpty();
    if (!FlushFileBuffers(HANDLE(m_h))) return fallar(long(GetLastError()));
    const BOOL cerrado = CloseHandle(HANDLE(m_h));
    // Cleared before the result is looked at, so descartar cannot close the same handle twice.
    m_h = nullptr;
    m_abierto = false;
    if (!cerrado) return fallar(long(GetLastError()));
    return true;
}

bool EscrituraSegura::confirmar() {
    if (m_abierto && !volcar()) return false;
    if (!m_error.isEmpty() || m_temporal.isEmpty()) return false;
    // The hook sees the finished, closed temporary. If it gives false, the temporary is removed
    // and the destination keeps its old content.
    if (fallarAntesDeRenombrar && !fallarAntesDeRenombrar(m_temporal))
        return fallar(long(ERROR_WRITE_FAULT), QStringLiteral("fallo provocado"));
    // Write-through makes the call wait for the move to reach the disk, the part played by the
    // folder flush in the POSIX version.
    if (!MoveFileExW(nativa(m_temporal).c_str(), nativa(m_destino).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fallar(long(GetLastError()));
    m_hecho = true;
    return true;
}

void EscrituraSegura::descartar() {
    // The handle has to be closed first: it was opened without sharing, so the deletion would be
    // refused.
    if (m_h) CloseHandle(HANDLE(m_h));
    m_h = nullptr;
    m_abierto = false;
    if (!m_temporal.isEmpty() && !m_hecho) DeleteFileW(nativa(m_temporal).c_str());
}

#else

bool EscrituraSegura::abrir(bool soloDueno) {
    const bool propio = m_temporal.isEmpty();
    if (propio) m_temporal = nombreTemporal(m_destino);
    // O_NOFOLLOW refuses a symbolic link standing at the temporary's name. O_EXCL insists that a
    // random name is new, while O_TRUNC empties a leftover under a name the caller chose.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (propio ? O_EXCL : O_TRUNC);
    const int fd = ::open(QFile::encodeName(m_temporal).constData(), flags, soloDueno ? 0600 : 0666);
    if (fd < 0) {
        const int e = errno;
        m_temporal.clear(); // nothing of ours to remove
        return fallar(e);
    }
    // O_TRUNC keeps the mode of a temporary left behind; the owner-only file must be so.
    if (soloDueno) ::fchmod(fd, 0600);
    m_fd = fd;
    m_abierto = true;
    return true;
}

bool EscrituraSegura::escribir(const char* datos, std::size_t n) {
    if (!m_abierto || !m_error.isEmpty()) return false;
    while (n > 0) {
        // A write may take fewer bytes than asked for, so the loop goes on from where it stopped.
        // An interrupted call that wrote nothing is simply repeated.
        const ssize_t k = ::write(m_fd, datos, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return fallar(errno);
        }
        // Zero bytes sets no errno and would repeat forever, so it is reported as a full disk.
        if (k == 0) return fallar(ENOSPC);
        datos += k;
        n -= std::size_t(k);
    }
    return true;
}

bool EscrituraSegura::volcar() {
    if (!m_abierto || !m_error.isEmpty()) return m_error.isEmpty() && !m_temporal.isEmpty();
    if (::fsync(m_fd) != 0) return fallar(errno);
    // A network file system may tell of a lost write only when the file is closed.
    const int cerrado = ::close(m_fd);
    // The number is forgotten even if closing failed, because the system may already have given it
    // to another file.
    m_fd = -1;
    m_abierto = false;
    if (cerrado != 0 && errno != EINTR) return fallar(errno);
    return true;
}

bool EscrituraSegura::confirmar() {
    // The content must be on disk before the rename, or a power cut could leave the new name on an
    // incomplete file.
    if (m_abierto && !volcar()) return false;
    if (!m_error.isEmpty() || m_temporal.isEmpty()) return false;
    if (fallarAntesDeRenombrar && !fallarAntesDeRenombrar(m_temporal))
        return fallar(EIO, QStringLiteral("fallo provocado"));
    if (::rename(QFile::encodeName(m_temporal).constData(), QFile::encodeName(m_destino).constData()) != 0)
        return fallar(errno);
    // From here the temporary's name is gone and the destination holds the new content, so
    // descartar has nothing to remove. A folder that cannot be opened for flushing does not turn
    // the result into a failure.
    m_hecho = true;
    // The new name is durable only once the folder entry itself is on the disk.
    const QByteArray carpeta = QFile::encodeName(QFileInfo(m_destino).absolutePath());
    const int dfd = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void EscrituraSegura::descartar() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_abierto = false;
    if (!m_temporal.isEmpty() && !m_hecho) ::unlink(QFile::encodeName(m_temporal).constData());
}

#endif

bool escribirEntero(const QString& ruta, const QByteArray& contenido, QString* error, bool soloDueno) {
    EscrituraSegura e(ruta);
    // The chain stops at the first step that fails, and e still holds that step's reason for the
    // lines below.
    if (e.abrir(soloDueno) && e.escribir(contenido) && e.confirmar()) return true;
    qWarning().noquote() << "escribir:" << QDir::toNativeSeparators(ruta) << "-" << e.error();
    if (error) *error = e.error();
    return false;
}
