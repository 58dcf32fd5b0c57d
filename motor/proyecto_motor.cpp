/*
 * Derives an application's paths from its data folder and builds a project from a command line.
 */
#include "motor/proyecto_motor.h"

#include <QDir>

QString ProyectoMotor::biblioteca() const {
    return QDir::toNativeSeparators(carpetaDatos + QStringLiteral("/app.so"));
}

QString ProyectoMotor::carpetaAssets() const {
    return QDir::toNativeSeparators(carpetaDatos + QStringLiteral("/assets"));
}

ProyectoMotor ProyectoMotor::junto(const QString& carpetaPrograma, const QStringList& lineaOrden) {
    ProyectoMotor p;
    p.carpetaDatos = QDir::toNativeSeparators(QDir(carpetaPrograma).filePath(QStringLiteral("data")));
    // Drops the program's name; a list of one item or none gives no arguments.
    p.argumentos = lineaOrden.mid(1);
    return p;
}
