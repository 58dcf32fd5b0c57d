#include "datos/carpeta_privada.h"

#include <QDir>
#include <QFileInfo>

bool crearCarpetaPrivada(const QString& ruta) {
    QDir d;
    if (d.exists(ruta)) return QFileInfo(ruta).isDir();
#ifdef _WIN32
    return d.mkpath(ruta);
#else
    const QString absoluta = QFileInfo(ruta).absoluteFilePath();
    d.mkpath(QFileInfo(absoluta).absolutePath());
    // Made with its final permissions, so it is never open to others even for a moment.
    d.mkdir(absoluta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(absoluta).isDir();
#endif
}
