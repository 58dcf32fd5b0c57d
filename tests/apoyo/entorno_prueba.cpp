#include "entorno_prueba.h"

#include "datos/almacen.h"
#include "marco/nav.h"

#include <QDir>
#include <QFile>

namespace {

// Every variable that says where a user's files go, on Windows and under XDG, and the folder of
// the temporary root it points to instead.
const std::pair<const char*, const char*> kCarpetas[] = {
    {"HOME", ""},
    {"APPDATA", "appdata"},
    {"USERPROFILE", "perfil"},
    {"XDG_DATA_HOME", ".local/share"},
    {"XDG_CONFIG_HOME", ".config"},
    {"XDG_RUNTIME_DIR", ".runtime"},
};

} // namespace

EntornoPrueba::EntornoPrueba(qint64 inicioMs) : m_reloj(std::make_unique<RelojManual>(inicioMs)) {
    // The per-user key file, the agenda and any XDG folder go to the temporary root, never to
    // the developer's own; programs the test starts inherit the same.
    for (const auto& [nombre, carpeta] : kCarpetas) {
        m_antes.push_back(qEnvironmentVariableIsSet(nombre) ? std::optional(qgetenv(nombre)) : std::nullopt);
        const QString ruta = QDir(m_dir.path()).filePath(QString::fromLatin1(carpeta));
        QDir().mkpath(ruta);
        qputenv(nombre, QFile::encodeName(QDir::cleanPath(ruta)));
    }
    // Qt refuses a runtime folder that others may read.
    QFile::setPermissions(m_dir.filePath(QStringLiteral(".runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Almacen::reiniciar();
    Nav::reiniciar();
    Reloj::establecer(m_reloj.get());
}

EntornoPrueba::~EntornoPrueba() {
    Almacen::reiniciar();
    Nav::reiniciar();
    Reloj::establecer(nullptr);
    for (std::size_t k = 0; k < std::size(kCarpetas); ++k) {
        if (m_antes[k])
            qputenv(kCarpetas[k].first, *m_antes[k]);
        else
            qunsetenv(kCarpetas[k].first);
    }
}

QString EntornoPrueba::ficheroAgenda() const {
    return Almacen::carpetaDatos() + QDir::separator() + QStringLiteral("agenda.json");
}
