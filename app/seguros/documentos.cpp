/*
 * Lists, labels and removes the files of a client's folder, working straight on the disk with no
 * state kept between calls. Removal first tries a rename into the "Eliminados" folder, and only
 * when that lies on another disk does it copy the file and then delete the original. The copy has
 * a Linux form built on system calls, which keeps holes, and a plain Qt form for other platforms.
 * Failures travel upwards as short texts, where an empty text means success.
 */
#include "seguros/documentos.h"

#include <vector>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <cmath>

QList<Documento> listarDocumentos(const QString& carpeta) {
    QList<Documento> res;
    if (carpeta.isEmpty()) return res;
    const QDir dir(carpeta);
    if (!dir.exists()) return res;
    const QFileInfoList entradas = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    res.reserve(entradas.size());
    for (const QFileInfo& i : entradas)
        res.append({i.fileName(), QDir::toNativeSeparators(i.filePath()), i.lastModified(), i.size()});
    // The stable sort keeps files with the same modification time in the order of the directory
    // listing, so the list does not shuffle between two readings.
    std::stable_sort(res.begin(), res.end(),
                     [](const Documento& a, const Documento& b) { return a.modificado > b.modificado; });
    return res;
}

// Negative sizes count as zero. 1 byte gives "1 KB", 1048575 bytes round up to "1024 KB", and
// 1048576 bytes are exactly 1024 kilobytes and so switch to "1.0 MB".
QString textoTamano(qint64 bytes) {
    const double k = double(std::max<qint64>(bytes, 0)) / 1024.0;
    if (k >= 1024) return QString::number(k / 1024.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(qint64(std::ceil(k))) + QStringLiteral(" KB");
}

TipoDocumento tipoDocumento(const QString& nombre) {
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    // A name without a dot has no extension; without this exit, mid(0) would take a file called
    // just "pdf" for a PDF.
    if (punto < 0) return TipoDocumento::otro;
    const QString ext = nombre.mid(punto + 1).toLower();
    if (ext == QLatin1String("pdf")) return TipoDocumento::pdf;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png") ||
        ext == QLatin1String("heic"))
        return TipoDocumento::imagen;
    if (ext == QLatin1String("doc") || ext == QLatin1String("docx")) return TipoDocumento::texto;
    return TipoDocumento::otro;
}

QString carpetaEliminados(const QString& rutaDocumento) {
    // The absolute path is used, so a relative document path is resolved against the current
    // directory of the process.
    const QString carpeta = QDir::toNativeSeparators(QFileInfo(rutaDocumento).absolutePath());
    return carpeta + QDir::separator() + QStringLiteral("Eliminados");
}

namespace {

#ifdef Q_OS_LINUX
QString motivoSistema(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("no queda espacio en el disco");
    case EROFS:
        return QStringLiteral("el disco es de solo lectura");
    case EACCES:
    case EPERM:
        return QStringLiteral("no hay permiso");
    case ENOENT:
        return QStringLiteral("el fichero ya no está");
    // quitarDocumento compares this exact text to learn that a name was taken during a copy;
    // change both places together.
    case EEXIST:
        return QStringLiteral("ya hay un fichero con ese nombre");
    case EIO:
        return QStringLiteral("error de lectura o escritura del disco");
    default:
        return QStringLiteral("error del sistema %1").arg(err);
    }
}

// Copies bytes [desde, hasta) at the same offsets: in the kernel when it can, else through a buffer.
bool copiarTramo(int de, int a, off_t desde, off_t hasta, int* err,
                 const std::function<void(off_t)>& avance) {
    // Steps of at most 64 MiB, so that progress is reported during a long range instead of only at
    // its end.
    constexpr off_t kPaso = off_t(64) << 20;
    bool enNucleo = true;
    std::vector<char> buf;
    off_t pos = desde;
    while (pos < hasta) {
        const size_t n = size_t(std::min(kPaso, hasta - pos));
        ssize_t hecho = -1;
        if (enNucleo) {
            // The call advances these copies of the offset, not the position of either file. Only
            // `pos` decides where the next step starts, so a partial step simply continues from
            // what was done.
            loff_t en = pos, sal = pos;
            hecho = ::copy_file_range(de, &en, a, &sal, n, 0);
            if (hecho < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                              errno == ENOTSUP)) {
                // None of these errors means a damaged file: the kernel cannot do this copy
                // between these files. `pos` has not moved, so the same bytes are tried again
                // through the buffer, which serves for the rest of this range.
                enNucleo = false;
                continue;
            }
        } else {
            // The 1 MiB buffer is allocated only on the first step that needs it; copies done in
            // the kernel never pay for it.
            if (buf.empty()) buf.resize(size_t(1) << 20);
            const ssize_t leido = ::pread(de, buf.data(), std::min(n, buf.size()), pos);
            if (leido > 0) {
                ssize_t escrito = 0;
                // A write may take fewer bytes than asked, so it is repeated from where it stopped
                // until the whole block read is stored.
                while (escrito < leido) {
                    const ssize_t w =
                        ::pwrite(a, buf.data() + escrito, size_t(leido - escrito), pos + escrito);
                    if (w < 0) {
                        if (errno == EINTR) continue;
                        *err = errno;
                        return false;
                    }
                    escrito += w;
                }
            }
            hecho = leido;
        }
        if (hecho < 0) {
            // A signal interrupted the call before it moved anything: the same step is repeated.
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        if (hecho == 0) break; // the file got shorter meanwhile: the rest is written as a hole
        pos += hecho;
        avance(pos);
    }
    return true;
}
#endif

} // namespace

QString copiarFichero(const QString& origen, const QString& destino, const ProgresoCopia& progreso) {
#ifdef Q_OS_LINUX
    const QByteArray o = QFile::encodeName(origen);
    const QByteArray d = QFile::encodeName(destino);
    const int de = ::open(o.constData(), O_RDONLY | O_CLOEXEC);
    if (de < 0) return motivoSistema(errno);
    struct stat st {};
    if (::fstat(de, &st) != 0) {
        // The error code is saved before close(), which may overwrite errno.
        const int e = errno;
        ::close(de);
        return motivoSistema(e);
    }
    // O_EXCL makes the check for a free name and the creation one single step. From here on the
    // file at `destino` is one this call created, which is why the failure path may delete it. It
    // takes the permission bits of the original, less the process's umask.
    const int a = ::open(d.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (a < 0) {
        const int e = errno;
        ::close(de);
        return motivoSistema(e);
    }
    const off_t total = st.st_size;
    int err = 0;
    bool ok = true;
    const auto avance = [&](off_t pos) {
        if (progreso) progreso(qint64(pos), qint64(total));
    };
    // Only the parts that hold data are copied; the holes between them stay holes, and the
    // final length gives the one at the end.
    for (off_t pos = 0; ok && pos < total;) {
        // Each turn finds the next stretch of data and its end. In a 10 MiB file with data only in
        // the first and the ninth MiB, two stretches are copied, and the third search fails with
        // ENXIO, which ends the loop. Moving the file position here does no harm, because the copy
        // uses explicit offsets.
        off_t datos = ::lseek(de, pos, SEEK_DATA);
        if (datos < 0) {
            if (errno == ENXIO) break; // nothing but a hole up to the end
            datos = pos;               // the system cannot tell: copied whole
        }
        off_t hueco = ::lseek(de, datos, SEEK_HOLE);
        // When the end of the data cannot be told, or lies beyond the size read at the start,
        // everything up to that size counts as data. This also stops the loop from following a
        // file that is still growing.
        if (hueco < 0 || hueco > total) hueco = total;
        ok = copiarTramo(de, a, datos, hueco, &err, avance);
        pos = hueco;
    }
    // Sets the length measured at the start; without it a file ending in a hole would come out
    // short.
    if (ok && ::ftruncate(a, total) != 0) ok = false, err = errno;
    // A full disk, on a network folder above all, may only say so when the data are flushed.
    if (ok && ::fsync(a) != 0) ok = false, err = errno;
    // The descriptor is closed even after a failure, but its own error counts only when nothing
    // failed before, so the first cause is the one reported.
    if (::close(a) != 0 && ok) ok = false, err = errno;
    ::close(de);
    if (!ok) {
        ::unlink(d.constData());
        qDebug().noquote() << "documentos: copia" << origen << "->" << destino << "-" << motivoSistema(err);
        return motivoSistema(err);
    }
    // A hole at the end is never reported by the copy itself, so this brings the progress to the
    // full size. For an empty file it reports 0 of 0, which a caller computing a percentage must
    // allow for.
    avance(total);
    return {};
#else
    // Elsewhere the file is copied whole, holes included (NTFS could keep them with its
    // allocated-ranges query; not done).
    QFile de(origen);
    if (!de.open(QIODevice::ReadOnly)) return de.errorString();
    QFile a(destino);
    // NewOnly makes the opening fail when the name already exists, the counterpart of O_EXCL
    // above.
    if (!a.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return a.errorString();
    const qint64 total = de.size();
    QByteArray buf(1 << 20, Qt::Uninitialized);
    qint64 hechos = 0;
    QString error;
    for (;;) {
        const qint64 n = de.read(buf.data(), buf.size());
        if (n < 0) error = de.errorString();
        if (n <= 0) break;
        // A short write counts as a failure here; it is not continued as in the Linux form.
        if (a.write(buf.constData(), n) != n) {
            error = a.errorString();
            break;
        }
        hechos += n;
        if (progreso) progreso(hechos, total);
    }
    if (error.isEmpty() && !a.flush()) error = a.errorString();
    a.close();
    if (error.isEmpty() && a.error() != QFileDevice::NoError) error = a.errorString();
    // Only a file created by this call reaches this point, so removing the partial copy cannot
    // take an earlier file with it.
    if (!error.isEmpty()) a.remove();
    return error;
#endif
}

namespace {

// Renames without ever replacing a file: 1 done, 0 the name is taken, -1 another disk (a copy
// is needed), -2 any other failure (in `error`).
int renombrarSinPisar(const QString& origen, const QString& destino, QString* error) {
#ifdef Q_OS_LINUX
    const QByteArray o = QFile::encodeName(origen);
    const QByteArray d = QFile::encodeName(destino);
    if (::renameat2(AT_FDCWD, o.constData(), AT_FDCWD, d.constData(), RENAME_NOREPLACE) == 0) return 1;
    if (errno == EEXIST) return 0;
    if (errno == EXDEV) return -1;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without that flag: a hard link never replaces either.
        if (::link(o.constData(), d.constData()) == 0) {
            // For a moment the file has both names. If the old one cannot be removed, the new one
            // is taken away again, so the document ends up only where it was.
            if (::unlink(o.constData()) == 0) return 1;
            const int e = errno;
            ::unlink(d.constData());
            *error = motivoSistema(e);
            return -2;
        }
        if (errno == EEXIST) return 0;
        if (errno == EXDEV) return -1;
    }
    *error = motivoSistema(errno);
    return -2;
#else
    // exists() follows links and is false for a broken one, so isSymLink() is needed to see that
    // name as taken too.
    if (QFileInfo::exists(destino) || QFileInfo(destino).isSymLink()) return 0;
    // QFile::rename copies by itself across disks: that is decided here, so that it never does.
    if (QStorageInfo(QFileInfo(origen).absolutePath()).rootPath() !=
        QStorageInfo(QFileInfo(destino).absolutePath()).rootPath())
        return -1;
    QFile f(origen);
    if (f.rename(destino)) return 1;
    *error = f.errorString();
    return -2;
#endif
}

} // namespace

DocumentoQuitado quitarDocumento(const QString& rutaDocumento, qint64 ahoraMs,
                                 const ProgresoCopia& progreso) {
    const QFileInfo doc(rutaDocumento);
    const QString destino = carpetaEliminados(rutaDocumento);
    // mkpath() also succeeds when the folder is already there. The second test makes sure that
    // what bears the name is a folder.
    if (!QDir().mkpath(destino) || !QFileInfo(destino).isDir()) {
        qDebug().noquote() << "documentos: no se puede crear" << destino;
        return {{}, QStringLiteral("no se puede crear la subcarpeta «Eliminados»")};
    }
    if (!doc.exists()) return {{}, QStringLiteral("el documento ya no está")};
    const QString nombre = doc.fileName();
    // For "poliza.pdf" and a time of 1700 the names tried are "poliza.pdf", "1700_poliza.pdf",
    // "1700_poliza (2).pdf", "1700_poliza (3).pdf" and so on.
    const auto candidato = [&](int n) {
        if (n == 0) return destino + QDir::separator() + nombre;
        const QString conHora = QString::number(ahoraMs) + QLatin1Char('_') + nombre;
        if (n == 1) return destino + QDir::separator() + conHora;
        // "<ahoraMs>_poliza (2).pdf": the extension stays last, so the file still opens.
        const qsizetype punto = conHora.lastIndexOf(QLatin1Char('.'));
        // A dot that opens the original name does not start an extension: ".config" becomes
        // "1700_.config (2)". A name without any dot gets the number at its end as well.
        const qsizetype corte = punto > conHora.indexOf(QLatin1Char('_')) + 1 ? punto : conHora.size();
        return destino + QDir::separator() + conHora.left(corte) + QStringLiteral(" (%1)").arg(n) +
               conHora.mid(corte);
    };
    // Only a taken name leads to another turn; success and other failures return at once. The
    // limit keeps a crowded folder from holding the program in an endless search.
    for (int n = 0; n < 1000; ++n) {
        const QString ruta = candidato(n);
        QString error;
        const int r = renombrarSinPisar(rutaDocumento, ruta, &error);
        if (r == 1) return {ruta, {}};
        if (r == 0) continue;
        if (r == -2) {
            qDebug().noquote() << "documentos: no se puede mover" << rutaDocumento << "-" << error;
            return {{}, error};
        }
        // "Eliminados" is on another disk: a copy, and the document goes only once it is whole.
        if (QFileInfo::exists(ruta) || QFileInfo(ruta).isSymLink()) continue;
        error = copiarFichero(rutaDocumento, ruta, progreso);
        // The name was taken between the check and the copy, so the next one is tried.
        if (error == QStringLiteral("ya hay un fichero con ese nombre")) continue;
        if (!error.isEmpty()) return {{}, error};
        // If the original cannot be deleted the copy is withdrawn, so the document does not stay
        // in both folders.
        if (!QFile::remove(rutaDocumento)) {
            QFile::remove(ruta);
            return {{}, QStringLiteral("no se puede borrar el original")};
        }
        return {ruta, {}};
    }
    return {{}, QStringLiteral("no queda un nombre libre en «Eliminados»")};
}

QString lineaRutaCarpeta(const QString& carpeta) {
    if (QFileInfo(carpeta).isDir()) return carpeta;
    return QStringLiteral("La carpeta se creará al guardar el primer documento:\n") + carpeta;
}
