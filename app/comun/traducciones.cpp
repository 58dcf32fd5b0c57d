/*
 * Makes Spanish the default locale and installs Qt's base translation from the first folder that
 * holds it. The locale is set even when the translation is not found.
 */
#include "comun/traducciones.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

bool instalarTraducciones() {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    static QTranslator* traductor = nullptr;
    if (traductor) return true;
    // The static stays null here and after a failed search, so a later call can try again.
    if (!QCoreApplication::instance()) return false;
    auto* t = new QTranslator(QCoreApplication::instance());
    const QString programa = QCoreApplication::applicationDirPath();
    const QStringList carpetas = {programa + QStringLiteral("/translations"),
                                  programa + QStringLiteral("/data/translations"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& c : carpetas) {
        if (t->load(QStringLiteral("qtbase_es"), c)) {
            // Installing does not transfer ownership; the application, as parent, keeps the
            // translator alive.
            QCoreApplication::installTranslator(t);
            traductor = t;
            return true;
        }
    }
    qDebug() << "ui: no se encuentra qtbase_es.qm";
    delete t;
    return false;
}
