#pragma once

#include "base/reloj.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

// A clean world for one test: HOME, APPDATA, USERPROFILE and the XDG data, config and runtime
// folders inside one temporary folder (`raiz()`), a manual clock fixed at a known instant, and
// fresh store and navigation singletons. Undone on destruction, unset variables included.
class EntornoPrueba {
public:
    // Madrid local time 2025-03-07 09:15:30.000 by default.
    explicit EntornoPrueba(qint64 inicioMs = 1741335330000LL);
    ~EntornoPrueba();

    RelojManual& reloj() { return *m_reloj; }
    QString raiz() const { return m_dir.path(); }
    // The agenda file that Almacen::cargar() uses in this environment.
    QString ficheroAgenda() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<RelojManual> m_reloj;
    std::vector<std::optional<QByteArray>> m_antes; // the variables as they were
};
