#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "main/arranque.h"

#include <QLocale>
#include <QTest>

class TestArranque : public QObject {
    Q_OBJECT

private slots:
    void ordenYCargaCompleta() {
        EntornoPrueba e;
        QStringList pasos;
        prepararArranque(
            [&] {
                // The desktop services start before the store is touched.
                pasos << "escritorio";
                QVERIFY(Almacen::yo().fichero().isEmpty());
            },
            [&] {
                // The window is made with the Spanish dates already in place, before the store
                // has loaded anything.
                pasos << "ventana";
                QCOMPARE(QLocale().language(), QLocale::Spanish);
                QVERIFY(Almacen::yo().fichero().isEmpty());
            });
        QCOMPARE(pasos, (QStringList{"escritorio", "ventana"}));
        QCOMPARE(Almacen::yo().fichero(), e.ficheroAgenda());
        QVERIFY(Almacen::yo().registros().empty());
        QCOMPARE(Almacen::yo().dispositivo().size(), 12);
        QCOMPARE(QLocale().language(), QLocale::Spanish);
    }
};

QTEST_GUILESS_MAIN(TestArranque)
#include "test_arranque.moc"
