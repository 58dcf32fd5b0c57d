#pragma once

#include <QString>
#include <QStringList>

// What the engine runs: the "data" folder beside the program, holding the application library
// "app.so" and its assets, and the arguments that the application's entry receives.
struct ProyectoMotor {
    QString carpetaDatos;
    QStringList argumentos;

    QString biblioteca() const;
    QString carpetaAssets() const;
    // The project of a program in `carpetaPrograma` started with `lineaOrden` (its name first).
    static ProyectoMotor junto(const QString& carpetaPrograma, const QStringList& lineaOrden);
};
