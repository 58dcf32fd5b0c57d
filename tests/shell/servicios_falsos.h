#pragma once

#include "servicios_escritorio.h"

// Desktop services that record what they were asked and give set answers, in place of the
// system's dialogs.
class ServiciosFalsos : public ServiciosEscritorio {
public:
    QStringList elegirArchivos() override {
        pedidos << QStringLiteral("elegirArchivos");
        return archivos;
    }
    QString elegirCarpeta(const QString& titulo) override {
        pedidos << QStringLiteral("elegirCarpeta");
        tituloCarpeta = titulo;
        return carpeta;
    }
    bool abrir(const QString& destino) override {
        pedidos << QStringLiteral("abrir ") + destino;
        return abre;
    }
    void mostrarEnCarpeta(const QString& ruta) override {
        pedidos << QStringLiteral("mostrarEnCarpeta ") + ruta;
    }

    QStringList archivos;
    QString carpeta;
    QString tituloCarpeta; // the title of the last folder picker
    bool abre = true;
    QStringList pedidos;
};
