// Every writer on a disk with no room left: the file it replaces stays as it was, nothing half
// written is left behind, and the caller hears why ("disco lleno"). The disk is a small tmpfs of
// this test alone (skipped where none can be made).
#include "configuracion/copia_agenda.h"
#include "datos/almacen.h"
#include "datos/escritura_segura.h"
#include "datos/proteccion_clave.h"
#include "disco_pequeno.h"
#include "entorno_prueba.h"
#include "seguros/exportar.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escribir(const QString& ruta, const QByteArray& contenido) {
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(contenido), contenido.size());
}

// What a folder holds, hidden names included, but for the filler of the full disk.
QStringList nombres(const QString& carpeta) {
    QStringList res = QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    res.removeAll(QStringLiteral(".relleno"));
    return res;
}

#define DISCO(nombre, carpeta, ...)                                                                          \
    DiscoPequeno nombre(carpeta, ##__VA_ARGS__);                                                             \
    if (!nombre.ok()) QSKIP(qPrintable(nombre.motivo()))

} // namespace

class TestDiscoLleno : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { EscrituraSegura::fallarAntesDeRenombrar = {}; }

    // A few bytes stay in a buffer until the flush, which is where a full disk says so: the
    // case that buffered writers reported as written.
    void escrituraEntera_data() {
        QTest::addColumn<int>("tamano");
        QTest::newRow("pocos bytes") << 100;
        QTest::newRow("más que el disco libre") << 128 * 1024;
    }
    void escrituraEntera() {
        QFETCH(int, tamano);
        EntornoPrueba e;
        const QString carpeta = e.raiz() + "/disco";
        DISCO(disco, carpeta);
        const QString ruta = carpeta + "/datos.txt";
        escribir(ruta, "versión anterior");
        QVERIFY(disco.llenar());
        const QByteArray nuevo(tamano, 'n');
        QString error;
        QVERIFY(!escribirEntero(ruta, nuevo, &error));
        QCOMPARE(error, QStringLiteral("disco lleno"));
        QCOMPARE(leer(ruta), QByteArray("versión anterior"));
        QCOMPARE(nombres(carpeta), QStringList{"datos.txt"});
        // With room again the same write goes through whole.
        disco.vaciar();
        QVERIFY2(escribirEntero(ruta, nuevo, &error), qPrintable(error));
        QCOMPARE(leer(ruta), nuevo);
        QCOMPARE(nombres(carpeta), QStringList{"datos.txt"});
    }

    // The agenda on a full disk: the save fails with its reason, "agenda.json" and its backup
    // are untouched, and the save is tried again at the next change or after 30 seconds until
    // it succeeds, after which the retries stop.
    void agendaEnDiscoLleno_data() {
        QTest::addColumn<bool>("porCambio");
        QTest::newRow("a los 30 segundos") << false;
        QTest::newRow("con el siguiente cambio") << true;
    }
    void agendaEnDiscoLleno() {
        QFETCH(bool, porCambio);
        EntornoPrueba e;
        const QString carpeta = Almacen::carpetaDatos();
        DISCO(disco, carpeta);
        Almacen& a = Almacen::yo();
        a.cargar();
        a.guardar("cliente", {{"nombre", "Ana"}}, "c-ana");
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        a.guardar("cliente", {{"nombre", "Ana María"}}, "c-ana");
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        const QByteArray antes = leer(e.ficheroAgenda());
        const QByteArray copiaAntes = leer(e.ficheroAgenda() + ".bak");
        QVERIFY(!copiaAntes.isEmpty());

        QCoreApplication::sendPostedEvents(); // the reports of those saves
        QSignalSpy guardados(&a, &Almacen::guardado);
        QVERIFY(disco.llenar());
        a.guardar("cliente", {{"nombre", "Berta"}}, "c-berta");
        e.reloj().avanzar(400);
        QTRY_COMPARE(guardados.count(), 1);
        QCOMPARE(guardados.at(0).at(0).toBool(), false);
        QCOMPARE(a.errorGuardado(), QStringLiteral("disco lleno"));
        QCOMPARE(leer(e.ficheroAgenda()), antes);
        QCOMPARE(leer(e.ficheroAgenda() + ".bak"), copiaAntes);
        QCOMPARE(nombres(carpeta), (QStringList{"agenda.json", "agenda.json.bak"}));

        // Still full: the retry fails the same way and keeps the warning.
        e.reloj().avanzar(Almacen::kMsReintentoGuardar);
        QTRY_COMPARE(guardados.count(), 2);
        QCOMPARE(a.errorGuardado(), QStringLiteral("disco lleno"));
        QCOMPARE(leer(e.ficheroAgenda()), antes);

        disco.vaciar();
        if (porCambio) {
            a.guardar("cliente", {{"nombre", "Carmen"}}, "c-carmen");
            e.reloj().avanzar(400);
        } else {
            e.reloj().avanzar(Almacen::kMsReintentoGuardar);
        }
        QTRY_COMPARE(guardados.count(), 3);
        QCOMPARE(guardados.at(2).at(0).toBool(), true);
        QCOMPARE(a.errorGuardado(), QString());
        QVERIFY(leer(e.ficheroAgenda()).contains("Berta"));
        // The version the failed saves left in place became the backup.
        QCOMPARE(leer(e.ficheroAgenda() + ".bak"), antes);

        // Saved: no retry is left running.
        const quint64 hechas = a.escriturasHechas();
        e.reloj().avanzar(2 * Almacen::kMsReintentoGuardar);
        a.esperarGuardado();
        QCOMPARE(a.escriturasHechas(), hechas);
    }

    // The export replaces the day's files whole or leaves them: never empty files called saved.
    void exportarEnDiscoLleno() {
        EntornoPrueba e;
        const QString documentos = e.raiz() + "/perfil/Documents";
        DISCO(disco, documentos);
        Almacen::yo().guardar("cliente", {{"nombre", "Ana"}});
        const QString clientes = documentos + "/clientes_2025-03-07.csv";
        const QString seguros = documentos + "/seguros_2025-03-07.csv";
        escribir(clientes, "clientes de antes");
        escribir(seguros, "seguros de antes");
        QVERIFY(disco.llenar());
        const ResultadoExportacion r = exportarCsv();
        QVERIFY(!r.ok());
        QVERIFY(r.ruta.isEmpty());
        QCOMPARE(r.error, QDir::toNativeSeparators(clientes) + ": disco lleno");
        QCOMPARE(leer(clientes), QByteArray("clientes de antes"));
        QCOMPARE(leer(seguros), QByteArray("seguros de antes"));
        QCOMPARE(nombres(documentos), (QStringList{"clientes_2025-03-07.csv", "seguros_2025-03-07.csv"}));
    }

    // The backup copy: a full Documents disk keeps the earlier copy of that minute whole and the
    // copy goes to the data folder; with that full too (the agenda cannot even be saved), the
    // failure says why.
    void copiaEnDiscoLleno_data() {
        QTest::addColumn<bool>("datosLlenos");
        QTest::newRow("solo Documentos lleno") << false;
        QTest::newRow("los dos llenos") << true;
    }
    void copiaEnDiscoLleno() {
        QFETCH(bool, datosLlenos);
        EntornoPrueba e;
        const QString documentos = e.raiz() + "/perfil/Documents";
        const QString datos = Almacen::carpetaDatos();
        DISCO(discoDocumentos, documentos);
        DISCO(discoDatos, datos);
        Almacen::yo().cargar();
        Almacen::yo().guardar("cliente", {{"nombre", "Ana"}});
        const QString nombre = nombreCopia(Reloj::actual().ahoraLocal());
        const QString anterior = documentos + "/" + nombre;
        escribir(anterior, "copia anterior");
        QVERIFY(discoDocumentos.llenar());
        if (datosLlenos) QVERIFY(discoDatos.llenar());
        const QString linea = copia();
        QCOMPARE(leer(anterior), QByteArray("copia anterior"));
        QCOMPARE(nombres(documentos), QStringList{nombre});
        if (datosLlenos) {
            QCOMPARE(linea, QStringLiteral("No se ha podido guardar la copia: disco lleno"));
            QCOMPARE(nombres(datos), QStringList());
        } else {
            const QString ruta = QDir::toNativeSeparators(datos + "/" + nombre);
            QCOMPARE(linea, QStringLiteral("Copia guardada en:\n") + ruta);
            QCOMPARE(leer(ruta), leer(e.ficheroAgenda()));
        }
    }

    // The per-user key file on a full disk: never left empty (every key protected with it would
    // be lost); the agenda save that needs it fails and keeps the file with the key it holds.
    void claveEnDiscoLleno() {
        EntornoPrueba e;
        const QString config = e.raiz() + "/.config";
        DISCO(disco, config);
        olvidarClaveUsuario();
        const QByteArray agenda =
            R"({"version":1,"servidor":"","clave":"clave-de-la-agenda","cursor":0,"dispositivo":"abcdef012345",)"
            R"("ultimaSync":null,"local":{},"registros":[]})";
        escribir(e.ficheroAgenda(), agenda);
        Almacen& a = Almacen::yo();
        a.cargar();
        QCOMPARE(a.clave(), QStringLiteral("clave-de-la-agenda"));
        QVERIFY(disco.llenar());
        QString error;
        QVERIFY(!prepararProteccion(&error));
        QCOMPARE(error, QStringLiteral("disco lleno"));
        const QString ficheroClave = config + "/AgendaZizirivQuelmar/clave-local.bin";
        QVERIFY(!QFileInfo::exists(ficheroClave));
        QCOMPARE(nombres(config + "/AgendaZizirivQuelmar"), QStringList());

        a.guardar("cliente", {{"nombre", "Ana"}});
        a.guardarYa();
        QVERIFY(!a.esperarGuardado());
        QCOMPARE(a.errorGuardado(),
                 QStringLiteral("no se puede guardar la clave de este equipo: disco lleno"));
        QCOMPARE(leer(e.ficheroAgenda()), agenda);

        disco.vaciar();
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        QCOMPARE(leer(ficheroClave).size(), 32);
        QVERIFY(!leer(e.ficheroAgenda()).contains("clave-de-la-agenda"));
        olvidarClaveUsuario();
        Almacen::reiniciar();
        Almacen::yo().cargar();
        QCOMPARE(Almacen::yo().clave(), QStringLiteral("clave-de-la-agenda"));
    }
};

QTEST_GUILESS_MAIN(TestDiscoLleno)
#include "test_disco_lleno.moc"
