#include "main/arranque.h"

#include "datos/almacen.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Qt's own texts (dialog buttons, the file dialogs, the calendar) in Spanish too.
void cargarTraduccionesQt() {
    if (!QCoreApplication::instance()) return;
    auto* traductor = new QTranslator(QCoreApplication::instance());
    if (traductor->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(traductor);
    } else {
        qDebug() << "arranque: sin traducción de Qt al español";
        delete traductor;
    }
}

} // namespace

void prepararArranque(const std::function<void()>& iniciarEscritorio) {
    if (iniciarEscritorio) iniciarEscritorio();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    cargarTraduccionesQt();
    // Loading is synchronous: the store is complete before anything is shown.
    Almacen::yo().cargar();
}
