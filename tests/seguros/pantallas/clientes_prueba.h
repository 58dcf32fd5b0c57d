#pragma once

#include "comun/pantallas/aviso.h"
#include "comun/pantallas/modal.h"
#include "datos/almacen.h"
#include "main/pantallas/carpeta.h"
#include "main/pantallas/pestanas.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

// Helpers of the clients tab's screen tests.

inline RegistroPtr nuevoCliente(const QString& nombre, const QString& apellidos = {}, json::object mas = {}) {
    mas["nombre"] = aJ(nombre);
    if (!apellidos.isEmpty()) mas["apellidos"] = aJ(apellidos);
    if (!mas.contains("tipoCliente")) mas["tipoCliente"] = "Particular";
    return Almacen::yo().guardar(QStringLiteral("cliente"), mas);
}

inline RegistroPtr nuevaPoliza(const QString& clienteId, json::object datos) {
    datos["clienteId"] = aJ(clienteId);
    return Almacen::yo().guardar(QStringLiteral("poliza"), datos);
}

// The text of the latest snack message of the window of `w`; empty when none.
inline QString avisoMostrado(QWidget* w) {
    const QList<Aviso*> avisos = w->window()->findChildren<Aviso*>();
    return avisos.isEmpty() ? QString() : avisos.last()->texto();
}

// The texts of a dialog's labels, joined by line breaks.
inline QString textoDialogo(QDialog* d) {
    QStringList t;
    for (QLabel* l : d->findChildren<QLabel*>())
        if (!l->text().isEmpty()) t << l->text();
    return t.join(QLatin1Char('\n'));
}

// Answers the next yes/no questions in order ("si"/"no"), noting their texts in `vistas`.
inline void responder(QStringList respuestas, QStringList* vistas) {
    if (respuestas.isEmpty()) return;
    alAbrirse<QDialog>([respuestas, vistas](QDialog* d) mutable {
        QPushButton* b = d->findChild<QPushButton*>(respuestas.takeFirst());
        QVERIFY2(b, "se esperaba una pregunta");
        *vistas << textoDialogo(d);
        b->click();
        // After the click: until then this dialog is still the one in front.
        responder(respuestas, vistas);
    });
}

// The desk on the clients tab, as the program shows it.
struct MesaClientes {
    std::unique_ptr<Carpeta> carpeta;

    explicit MesaClientes(int ancho = 1300, int alto = 820) {
        carpeta = std::make_unique<Carpeta>();
        carpeta->resize(ancho, alto);
        carpeta->show();
        if (!QTest::qWaitForWindowExposed(carpeta.get())) qWarning() << "la mesa no se ha mostrado";
        asentar();
    }
    void asentar() {
        QCoreApplication::processEvents();
        carpeta->pestanas()->terminarAnimacion();
        QCoreApplication::processEvents();
    }
};
