// The agenda's lock and the single program per agenda, inside one process: the lock is refused
// to a second holder and given back; a start that finds the agenda held and nobody answering
// does not take it.
#include "apoyo/entorno_prueba.h"
#include "datos/cerrojo_agenda.h"
#include "main/instancia_unica.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

class TestInstanciaUnica : public QObject {
    Q_OBJECT

private slots:
    void cerrojoDeUnSoloDueno() {
        EntornoPrueba e;
        QVERIFY(QDir().mkpath(QFileInfo(e.ficheroAgenda()).absolutePath()));
        CerrojoAgenda primero(e.ficheroAgenda());
        QVERIFY(primero.tomar());
        QVERIFY(QFile::exists(CerrojoAgenda::rutaCerrojo(e.ficheroAgenda())));

        CerrojoAgenda segundo(e.ficheroAgenda());
        QVERIFY(!segundo.tomar());
        QVERIFY(segundo.enUsoPorOtro());
        QCOMPARE(segundo.pidDueno(), QCoreApplication::applicationPid());
        QString motivo;
        QVERIFY(!tomarAgendaParaEscribir(e.ficheroAgenda(), &motivo));
        QVERIFY2(motivo.contains(QStringLiteral("abierta en el programa")), qPrintable(motivo));

        primero.soltar();
        QVERIFY(!QFile::exists(CerrojoAgenda::rutaCerrojo(e.ficheroAgenda())));
        QVERIFY(segundo.tomar());
        segundo.soltar();
        QVERIFY(tomarAgendaParaEscribir(e.ficheroAgenda(), &motivo));
    }

    void nombreDelCanalPorCarpeta() {
        const QString a = InstanciaUnica::nombreCanal(QStringLiteral("/datos/uno/agenda.json"));
        QCOMPARE(InstanciaUnica::nombreCanal(QStringLiteral("/datos/uno/./agenda.json")), a);
        QVERIFY(InstanciaUnica::nombreCanal(QStringLiteral("/datos/dos/agenda.json")) != a);
        // Short and plain, as every system's local sockets take it.
        QVERIFY(a.size() < 64);
        QVERIFY(!a.contains(QLatin1Char('/')));
    }

    // The first program answers a request for its window on its socket, and only that.
    void atiendeLaPeticionDeVentana() {
        EntornoPrueba e;
        InstanciaUnica& yo = InstanciaUnica::yo();
        QCOMPARE(yo.tomar(e.ficheroAgenda(), 0), InstanciaUnica::Inicio::primera);
        QVERIFY(yo.escuchar());
        QSignalSpy pedido(&yo, &InstanciaUnica::mostrarPedido);

        QLocalSocket otraCosa;
        otraCosa.connectToServer(InstanciaUnica::nombreCanal(e.ficheroAgenda()));
        QVERIFY(otraCosa.waitForConnected(5000));
        otraCosa.write("abrir /etc/passwd\n");
        QTRY_COMPARE(otraCosa.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(pedido.count(), 0);

        QLocalSocket s;
        s.connectToServer(InstanciaUnica::nombreCanal(e.ficheroAgenda()));
        QVERIFY(s.waitForConnected(5000));
        s.write("mostrar\n");
        QVERIFY(pedido.wait(5000));
        QTRY_VERIFY(s.canReadLine());
        QCOMPARE(s.readLine(), QByteArray("ok\n"));
        yo.soltar();
    }

    // Held by another process that does not answer: the start does not take the agenda; once
    // that one lets go, it does.
    void agendaDeOtroQueNoContesta() {
        EntornoPrueba e;
        InstanciaUnica& yo = InstanciaUnica::yo();
        QVERIFY(QDir().mkpath(QFileInfo(e.ficheroAgenda()).absolutePath()));
        CerrojoAgenda otro(e.ficheroAgenda());
        QVERIFY(otro.tomar());
        QCOMPARE(yo.tomar(e.ficheroAgenda(), 0), InstanciaUnica::Inicio::otraSinRespuesta);
        QVERIFY(!yo.tomada());
        QVERIFY(!yo.escuchar());
        otro.soltar();
        QCOMPARE(yo.tomar(e.ficheroAgenda(), 0), InstanciaUnica::Inicio::primera);
        QVERIFY(yo.tomada());
        QVERIFY(!otro.tomar());
        yo.soltar();
        QVERIFY(otro.tomar());
    }

    // Temporaries left by writes that a program ended in the middle of go when the agenda is
    // taken; nothing else of the folder does.
    void quitaLosTemporalesAbandonados() {
        EntornoPrueba e;
        const QString f = e.ficheroAgenda();
        QVERIFY(QDir().mkpath(QFileInfo(f).absolutePath()));
        const QStringList restos = {f + ".tmp-4242", f + ".bak.nuevo.tmp-4242", f + ".bak.tmp-17"};
        const QStringList quedan = {f, f + ".bak", f + ".antes-de-restaurar-20250307-091530",
                                    f + ".danado-20250307-091530"};
        for (const QString& r : restos + quedan) {
            QFile x(r);
            QVERIFY(x.open(QIODevice::WriteOnly));
        }
        QCOMPARE(InstanciaUnica::yo().tomar(f, 0), InstanciaUnica::Inicio::primera);
        for (const QString& r : restos)
            QVERIFY2(!QFile::exists(r), qPrintable(r));
        for (const QString& r : quedan)
            QVERIFY2(QFile::exists(r), qPrintable(r));
        InstanciaUnica::yo().soltar();
    }
};

QTEST_GUILESS_MAIN(TestInstanciaUnica)
#include "test_instancia_unica.moc"
