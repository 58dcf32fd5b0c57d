#pragma once

#include "base/json.h"
#include "datos/almacen.h"
#include "main/pantallas/carpeta.h"
#include "main/pantallas/pestanas.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <memory>

// The desk of a test, shown and made the active window as the program's is (shortcuts and the
// keyboard's place need an active window). A failure to show it fails the test.
inline std::unique_ptr<Carpeta> mostrarMesa(int ancho, int alto) {
    auto c = std::make_unique<Carpeta>();
    c->resize(ancho, alto);
    c->show();
    if (!QTest::qWaitForWindowExposed(c.get())) QTest::qFail("la mesa no se ha mostrado", __FILE__, __LINE__);
    c->activateWindow();
    if (!QTest::qWaitForWindowActive(c.get())) QTest::qFail("la mesa no se ha activado", __FILE__, __LINE__);
    return c;
}

// Hands out what is queued, makes the refresh the desk has pending and ends the strip's
// animation, so that the test sees the desk as it settles.
inline void asentarMesa(Carpeta* c) {
    QCoreApplication::processEvents();
    if (c) {
        if (c->refrescoPendiente()) c->refrescar();
        c->pestanas()->terminarAnimacion();
    }
    QCoreApplication::processEvents();
}

// The optional tabs shown, exactly these (the settings' "pestanasExtra").
inline void fijarPestanasExtra(const QStringList& extra) {
    json::array a;
    for (const QString& s : extra)
        a.emplace_back(aJ(s));
    Almacen::yo().guardarConfig({{"pestanasExtra", a}});
}
