// Starting with an empty agenda because its files could not be read is said to the user, with
// the names under which the files were kept.
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "main/pantallas/agenda_app.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <optional>

namespace {

void escribir(const QString& ruta, const QByteArray& contenido) {
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenido);
}

} // namespace

class TestAgendaApartada : public QObject {
    Q_OBJECT

private slots:
    void seAvisaConLosNombres_data() {
        QTest::addColumn<QByteArray>("agenda");
        QTest::addColumn<QString>("sigue");
        // The program makes its window while the agenda is still being read.
        QTest::addColumn<bool>("ventanaAntes");
        const QByteArray conServidor(
            "{\"servidor\":\"https://s/agenda_quelmar/api.php\",\"registros\":[{\"id\":1}]}");
        QTest::newRow("con servidor")
            << conServidor << "volverán los registros que tenga el servidor" << false;
        QTest::newRow("sin servidor")
            << QByteArray("{\"servidor\":\"\",\"registros\":5}") << "pida ayuda" << false;
        QTest::newRow("ventana hecha antes de leer")
            << conServidor << "volverán los registros que tenga el servidor" << true;
    }
    void seAvisaConLosNombres() {
        QFETCH(QByteArray, agenda);
        QFETCH(QString, sigue);
        QFETCH(bool, ventanaAntes);
        EntornoPrueba e;
        escribir(e.ficheroAgenda(), agenda);
        escribir(e.ficheroAgenda() + ".bak", "no es json");
        std::optional<AgendaApp> hecha;
        if (ventanaAntes) hecha.emplace();
        Almacen::yo().cargar();
        QCOMPARE(Almacen::yo().apartados().size(), 2);
        if (!ventanaAntes) hecha.emplace();
        AgendaApp& app = *hecha;
        app.resize(1000, 700);
        app.show();
        QMessageBox* caja = nullptr;
        QTRY_VERIFY((caja = app.findChild<QMessageBox*>("agendaApartada")) && caja->isVisible());
        const QString texto = caja->text();
        for (const QString& f : Almacen::yo().apartados())
            QVERIFY2(texto.contains(f), qPrintable(texto));
        QVERIFY(texto.contains("La agenda empieza vacía"));
        QVERIFY2(texto.contains(sigue), qPrintable(texto));
        // The desk behind it is usable: the message does not block the program.
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == caja);
        QPushButton* entendido = qobject_cast<QPushButton*>(caja->button(QMessageBox::Ok));
        QVERIFY(entendido);
        QCOMPARE(entendido->text(), QStringLiteral("Entendido"));
        entendido->click();
        QTRY_VERIFY(!app.findChild<QMessageBox*>("agendaApartada"));
    }

    // A damaged agenda next to a usable backup: the backup opens, the damaged file is kept under
    // a dated name before any save can rotate it away, and the user is told once.
    void danadaJuntoAUnaCopiaBuena() {
        EntornoPrueba e;
        const QByteArray danada = "{\"version\":1,\"registros\":[{\"id\":\"nuevo\",\"tipo\":\"cliente\"";
        const QByteArray buena =
            "{\"version\":1,\"servidor\":\"\",\"registros\":[{\"id\":\"c1\",\"tipo\":\"cliente\","
            "\"datos\":{\"nombre\":\"Ana\"},\"mod\":1,\"borrado\":false,\"sucio\":false}]}";
        escribir(e.ficheroAgenda(), danada);
        escribir(e.ficheroAgenda() + ".bak", buena);
        Almacen& a = Almacen::yo();
        a.cargar();
        QCOMPARE(a.cargadoDe(), e.ficheroAgenda() + ".bak");
        QVERIFY(a.porId("c1"));
        QVERIFY(a.apartados().isEmpty());
        const QString apartado = a.danadoApartado();
        QCOMPARE(apartado, e.ficheroAgenda() + ".danado-20250307-091530");
        QFile f(apartado);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), danada);
        f.close();

        AgendaApp app;
        app.resize(1000, 700);
        app.show();
        QMessageBox* caja = nullptr;
        QTRY_VERIFY((caja = app.findChild<QMessageBox*>("copiaAbierta")) && caja->isVisible());
        QVERIFY2(
            caja->text().startsWith("La agenda estaba dañada; se ha abierto la copia anterior. El fichero "
                                    "dañado se ha guardado como " +
                                    apartado),
            qPrintable(caja->text()));
        QVERIFY(!app.findChild<QMessageBox*>("agendaApartada"));
        caja->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!app.findChild<QMessageBox*>("copiaAbierta"));

        // Two saves later the damaged file is still there, and the backup never held it.
        for (const char* nombre : {"Berta", "Carmen"}) {
            a.guardar("cliente", {{"nombre", nombre}});
            a.guardarYa();
            QVERIFY(a.esperarGuardado());
        }
        QVERIFY(QFileInfo::exists(apartado));
        QFile bak(e.ficheroAgenda() + ".bak");
        QVERIFY(bak.open(QIODevice::ReadOnly));
        QVERIFY(!bak.readAll().contains("\"nuevo\""));

        // Told once: the next start opens the agenda itself and says nothing.
        Almacen::reiniciar();
        Almacen::yo().cargar();
        QCOMPARE(Almacen::yo().cargadoDe(), e.ficheroAgenda());
        QVERIFY(Almacen::yo().danadoApartado().isEmpty());
    }

    // A good load, or a first run, says nothing: the message is decided when the window is first
    // shown.
    void sinNadaApartadoNoSeDiceNada() {
        EntornoPrueba e;
        Almacen::yo().cargar();
        AgendaApp app;
        app.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!app.findChild<QMessageBox*>());
        QVERIFY(Almacen::yo().danadoApartado().isEmpty());
    }
};

QTEST_MAIN(TestAgendaApartada)
#include "test_agenda_apartada.moc"
