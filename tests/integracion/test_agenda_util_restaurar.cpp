// agenda_util restaurar COPIA [FICHERO]: the real command on files.
#include "apoyo/ejecucion.h"
#include "apoyo/entorno_prueba.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Restores a backup over an agenda with agenda_util and checks which bytes end up where. On
// success the agenda equals the backup, the previous agenda is kept beside it under another name,
// and comprobar can load the result. With a damaged or missing backup the agenda stays as it was
// and nothing is set aside.
Ejecucion ejecutar(const QStringList& args) {
    return ejecutarPrograma(QStringLiteral("agenda_util"), args);
}

QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because QVERIFY leaves its enclosing function with a plain return.
void escribir(const QString& ruta, const QByteArray& b) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

// One record here and none in kActual, with different cursors, so the bytes show at once which of
// the two a file holds.
const QByteArray kCopia = R"({"version":1,"servidor":"","clave":"","cursor":2,"dispositivo":"aa",)"
                          R"("ultimaSync":null,"local":{},"registros":[{"id":"c1","tipo":"cliente",)"
                          R"("datos":{"nombre":"Ana"},"mod":5,"borrado":false,"sucio":false}]})";
const QByteArray kActual = R"({"version":1,"servidor":"","clave":"","cursor":7,"dispositivo":"bb",)"
                           R"("ultimaSync":null,"local":{},"registros":[]})";

} // namespace

class TestAgendaUtilRestaurar : public QObject {
    Q_OBJECT

private slots:
    void restaurar_data() {
        QTest::addColumn<QByteArray>("copia"); // empty: missing
        QTest::addColumn<int>("salida");
        QTest::newRow("buena") << kCopia << 0;
        // Half of the text is cut-off JSON, so the backup exists and opens but cannot be parsed.
        QTest::newRow("dañada") << kCopia.left(kCopia.size() / 2) << 1;
        QTest::newRow("no existe") << QByteArray() << 1;
    }
    void restaurar() {
        QFETCH(QByteArray, copia);
        QFETCH(int, salida);
        EntornoPrueba entorno;
        // The agenda gets a folder of its own, away from the backup, so the listing below covers
        // only what restoring leaves beside it.
        const QString carpeta = entorno.raiz() + "/datos";
        QVERIFY(QDir().mkpath(carpeta));
        const QString fichero = carpeta + "/agenda.json";
        escribir(fichero, kActual);
        const QString rutaCopia = entorno.raiz() + "/copia_agenda_2025-03-07_0905.json";
        if (!copia.isEmpty()) escribir(rutaCopia, copia);

        const Ejecucion e = ejecutar({"restaurar", rutaCopia, fichero});
        QCOMPARE(e.salida, salida);
        // The end of the name is left to a wildcard because the command chooses it.
        const QStringList apartados =
            QDir(carpeta).entryList({"agenda.json.antes-de-restaurar-*"}, QDir::Files);
        if (salida == 0) {
            QCOMPARE(leer(fichero), copia);
            QCOMPARE(apartados.size(), 1);
            // The replaced agenda must survive byte for byte, so a restore can be undone by hand.
            QCOMPARE(leer(carpeta + "/" + apartados.first()), kActual);
            QVERIFY2(e.out.contains("1 registros"), qPrintable(e.out));
            QVERIFY2(e.out.contains(apartados.first()), qPrintable(e.out));
            QVERIFY2(e.out.contains("Agenda restaurada en " + QDir::toNativeSeparators(fichero)),
                     qPrintable(e.out));
            // And the restored file is what the tool's own check loads.
            const Ejecucion c = ejecutar({"comprobar", fichero});
            QCOMPARE(c.salida, 0);
            QVERIFY2(c.out.contains("\"registros\":1"), qPrintable(c.out));
        } else {
            QCOMPARE(leer(fichero), kActual);
            // A failed restore must not leave a set-aside copy behind either.
            QCOMPARE(apartados, QStringList());
            QVERIFY2(e.err.startsWith("No se ha restaurado " + QDir::toNativeSeparators(rutaCopia) + ": "),
                     qPrintable(e.err));
            if (copia.isEmpty()) QVERIFY2(e.err.contains("no existe el fichero"), qPrintable(e.err));
        }
    }

    void sinCopiaDiceComoSeUsa() {
        const Ejecucion e = ejecutar({"restaurar"});
        // Wrong usage ends with 2, apart from the 1 of a restore that was tried and failed.
        QCOMPARE(e.salida, 2);
        QVERIFY(e.err.contains("uso: agenda_util restaurar COPIA [FICHERO]"));
    }
};

QTEST_GUILESS_MAIN(TestAgendaUtilRestaurar)
#include "test_agenda_util_restaurar.moc"
