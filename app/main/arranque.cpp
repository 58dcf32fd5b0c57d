#include "main/arranque.h"

#include "datos/almacen.h"

#include <QLocale>

void prepararArranque(const std::function<void()>& iniciarEscritorio) {
    if (iniciarEscritorio) iniciarEscritorio();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Loading is synchronous: the store is complete before anything is shown.
    Almacen::yo().cargar();
}
