#pragma once

#include <QString>
#include <QStringList>

// One run of a program of the build (bin/), its standard input closed: the exit status (-1 when
// it crashed or did not end within `ms`, in which case it is killed) and what it wrote.
struct Ejecucion {
    int salida = -1;
    QString out;
    QString err;
};
Ejecucion ejecutarPrograma(const QString& programa, const QStringList& args, int ms = 60000);
