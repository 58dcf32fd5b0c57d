#include "seguros/documentos.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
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
    std::stable_sort(res.begin(), res.end(),
                     [](const Documento& a, const Documento& b) { return a.modificado > b.modificado; });
    return res;
}

QString textoTamano(qint64 bytes) {
    const double k = double(std::max<qint64>(bytes, 0)) / 1024.0;
    if (k >= 1024) return QString::number(k / 1024.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(qint64(std::ceil(k))) + QStringLiteral(" KB");
}

TipoDocumento tipoDocumento(const QString& nombre) {
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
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
    const QString carpeta = QDir::toNativeSeparators(QFileInfo(rutaDocumento).absolutePath());
    return carpeta + QDir::separator() + QStringLiteral("Eliminados");
}

bool quitarDocumento(const QString& rutaDocumento, qint64 ahoraMs) {
    const QFileInfo doc(rutaDocumento);
    const QString destino = carpetaEliminados(rutaDocumento);
    if (!QDir().mkpath(destino)) {
        qDebug().noquote() << "documentos: no se puede crear" << destino;
        return false;
    }
    const QString mismoNombre = destino + QDir::separator() + doc.fileName();
    if (!QFileInfo::exists(mismoNombre) && QFile::rename(rutaDocumento, mismoNombre)) return true;
    const QString conHora =
        destino + QDir::separator() + QString::number(ahoraMs) + QLatin1Char('_') + doc.fileName();
    if (!QFile::copy(rutaDocumento, conHora)) {
        qDebug().noquote() << "documentos: no se puede copiar" << rutaDocumento << "a" << conHora;
        return false;
    }
    if (!QFile::remove(rutaDocumento)) {
        qDebug().noquote() << "documentos: no se puede borrar" << rutaDocumento;
        return false;
    }
    return true;
}

QString lineaRutaCarpeta(const QString& carpeta) {
    if (QFileInfo(carpeta).isDir()) return carpeta;
    return QStringLiteral("La carpeta se creará al guardar el primer documento:\n") + carpeta;
}
