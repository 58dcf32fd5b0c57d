#include "entorno_prueba.h"

#include "datos/almacen.h"
#include "marco/nav.h"

#include <QDir>

EntornoPrueba::EntornoPrueba(qint64 inicioMs) : m_reloj(std::make_unique<RelojManual>(inicioMs)) {
    m_appdata = qgetenv("APPDATA");
    m_perfil = qgetenv("USERPROFILE");
    m_home = qgetenv("HOME");
    QDir(m_dir.path()).mkpath(QStringLiteral("appdata"));
    QDir(m_dir.path()).mkpath(QStringLiteral("perfil"));
    qputenv("APPDATA", QFile::encodeName(m_dir.path() + QStringLiteral("/appdata")));
    qputenv("USERPROFILE", QFile::encodeName(m_dir.path() + QStringLiteral("/perfil")));
    // The per-user key file and any XDG folder go to the temporary home, never the real one.
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    Almacen::reiniciar();
    Nav::reiniciar();
    Reloj::establecer(m_reloj.get());
}

EntornoPrueba::~EntornoPrueba() {
    Almacen::reiniciar();
    Nav::reiniciar();
    Reloj::establecer(nullptr);
    qputenv("APPDATA", m_appdata);
    qputenv("USERPROFILE", m_perfil);
    qputenv("HOME", m_home);
}

QString EntornoPrueba::ficheroAgenda() const {
    return Almacen::carpetaDatos() + QDir::separator() + QStringLiteral("agenda.json");
}
