/*
 * Checks how the store reads and writes "agenda.json": what a load accepts, when it turns to the
 * ".bak" copy, what becomes of refused files, and how saves are delayed, rotated and protected. A
 * test usually writes the files by hand, calls cargar(), makes changes, and then waits with
 * esperarGuardado() before it looks at the disk. Almacen::reiniciar() followed by a new cargar()
 * stands for the next run of the program. The store is one shared object and its delays follow the
 * test clock, so the files must be in place before the load and the clock moved on, or guardarYa()
 * called, before a write is expected.
 */
#include "datos/almacen.h"
#include "datos/carpeta_privada.h"
#include "datos/escritor_agenda.h"
#include "datos/proteccion_clave.h"
#include "entorno_prueba.h"
#include "servidor_falso.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// A file that cannot be opened reads as empty, so the tests ask QFile::exists() where a missing
// file matters.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the folder first, because the data folder does not exist until the first load.
void escribir(const QString& ruta, const QByteArray& contenido) {
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenido);
}

// Joins text, so "registros" must be a whole JSON array and "extra" one or more members without a
// comma at either end. The four backslashes below are two in the file and one in the value:
// X:\Clientes.
QByteArray agenda(const char* registros, const char* extra = R"("cursor":7,"dispositivo":"abcdef012345")") {
    return QByteArray("{\"version\":1,\"servidor\":\"https://s/agenda_quelmar/api.php\",") + extra +
           ",\"local\":{\"carpetaBase\":\"X:\\\\Clientes\"},\"registros\":" + registros + "}";
}

// Every record of the store, as text, in its order.
QStringList firma(const Almacen& a) {
    QStringList res;
    // The first record of kDosRegistros gives: a cita 10 0 {"titulo":"Uno"}. The "sucio" flag is
    // not part of the text.
    for (const RegistroPtr& r : a.registros())
        res << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(r->id, r->tipo)
                   .arg(r->mod)
                   .arg(r->borrado)
                   .arg(QString::fromStdString(json::serialize(r->datos)));
    return res;
}

// One record still to be sent and one deleted but already sent, so that both flags are seen to
// survive in either state.
const char* kDosRegistros =
    R"([{"id":"a","tipo":"cita","datos":{"titulo":"Uno"},"mod":10,"borrado":false,"sucio":true},)"
    R"({"id":"b","tipo":"nota","datos":{"texto":"Dos"},"mod":11,"borrado":true,"sucio":false}])";

} // namespace

class TestFicheroLocal : public QObject {
    Q_OBJECT

private slots:
    void primeraVez() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        // The folder must be missing here, or the check after the load would not show that
        // cargar() makes it.
        QVERIFY(!QDir(Almacen::carpetaDatos()).exists());
        const int pasos = a.pasosPedidos();
        a.cargar();
        QVERIFY(QDir(Almacen::carpetaDatos()).exists());
        QCOMPARE(a.fichero(), e.ficheroAgenda());
        QVERIFY(a.registros().empty());
        // No file gave an identifier, so the load makes one: 12 lowercase hexadecimal digits.
        QVERIFY(QRegularExpression("^[0-9a-f]{12}$").match(a.dispositivo()).hasMatch());
        QCOMPARE(a.pasosPedidos(), pasos + 1);
        QVERIFY(a.cargadoDe().isEmpty());
        a.guardar("cita", json::object{{"titulo", "Primera"}});
        // A change is written once 400 ms have passed without another. This first write replaces
        // no earlier file, so there is nothing to keep as ".bak".
        e.reloj().avanzar(400);
        QVERIFY(a.esperarGuardado());
        QVERIFY(QFile::exists(e.ficheroAgenda()));
        QVERIFY(!QFile::exists(e.ficheroAgenda() + ".bak"));
        QVERIFY(!QFile::exists(e.ficheroAgenda() + sufijoTemporal()));
    }

    void formatoDelFichero() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.cargar();
        a.guardar("cliente", json::object{{"nombre", "Íñigo"}, {"n", 1}}, "c1");
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        const QByteArray texto = leer(e.ficheroAgenda());
        QVERIFY(!texto.contains('\n'));
        QVERIFY(texto.contains("Íñigo")); // UTF-8, not \u escapes
        // The view carries its own length and reads the bytes of "texto" where they are, so that
        // array must outlive the parse. Objects keep the order in which their keys were read,
        // which lets the lists below check the order in the file.
        const json::object doc =
            json::parse(std::string_view(texto.constData(), size_t(texto.size()))).as_object();
        QStringList claves;
        for (const auto& kv : doc)
            claves << aQ(kv.key());
        QCOMPARE(claves, (QStringList{"version", "servidor", "clave", "cursor", "dispositivo", "ultimaSync",
                                      "local", "registros"}));
        // A store that has not synchronised yet writes the key with null and does not leave it
        // out.
        QVERIFY(doc.at("ultimaSync").is_null());
        QStringList deRegistro;
        for (const auto& kv : doc.at("registros").as_array()[0].as_object())
            deRegistro << aQ(kv.key());
        QCOMPARE(deRegistro, (QStringList{"id", "tipo", "datos", "mod", "borrado", "sucio"}));
    }

    void idaYVuelta() {
        EntornoPrueba e;
        escribir(
            e.ficheroAgenda(),
            agenda(kDosRegistros,
                   R"("cursor":7,"dispositivo":"abcdef012345","ultimaSync":"2025-03-07T09:15:30.123456")"));
        Almacen::yo().cargar();
        QCOMPARE(Almacen::yo().cursor(), 7);
        // The file holds six decimals and QDateTime keeps milliseconds, so .123456 is read as
        // .123.
        QCOMPARE(Almacen::yo().ultimaSync()->toString(Qt::ISODateWithMs),
                 QStringLiteral("2025-03-07T09:15:30.123"));
        // Writes at once, without the 400 ms wait. The first load read text made by hand; after
        // the restart below, the second reads what the store itself wrote, so both directions are
        // covered.
        Almacen::yo().guardarYa();
        QVERIFY(Almacen::yo().esperarGuardado());
        Almacen::reiniciar();
        Almacen& a = Almacen::yo();
        a.cargar();
        QCOMPARE(a.cargadoDe(), e.ficheroAgenda());
        QCOMPARE(a.servidor(), QStringLiteral("https://s/agenda_quelmar/api.php"));
        QCOMPARE(a.cursor(), 7);
        QCOMPARE(a.dispositivo(), QStringLiteral("abcdef012345"));
        QCOMPARE(a.local().at("carpetaBase").as_string(), "X:\\Clientes");
        QCOMPARE(int(a.registros().size()), 2);
        QVERIFY(a.porId("a")->sucio);   // pending changes survive a restart
        QVERIFY(a.porId("b")->borrado); // and so do deletions
        QCOMPARE(a.porId("b")->s("texto"), QStringLiteral("Dos"));
        // Values copied out of loaded records outlive them and can be changed freely.
        json::object copia = a.porId("a")->datos;
        copia["nuevo"] = json::array{1, "dos", json::object{{"tres", 3}}};
        a.guardar("cita", copia, "a");
        a.guardar("cita", json::object{{"titulo", "otro"}}, "b");
        QCOMPARE(a.porId("a")->s("titulo"), QStringLiteral("Uno"));
        // s() gives a value that is not text as its JSON, here a list with an object inside.
        QCOMPARE(a.porId("a")->s("nuevo"), QStringLiteral(R"([1,"dos",{"tres":3}])"));
        QVERIFY(a.ultimaSync().has_value());
        // The text is left open after .123, so the check does not depend on how many decimals the
        // store writes.
        QVERIFY(leer(e.ficheroAgenda()).contains("\"ultimaSync\":\"2025-03-07T09:15:30.123"));
    }

    void respaldo_data() {
        QTest::addColumn<QByteArray>("principal");
        QTest::newRow("no es JSON") << QByteArray("{\"version\":1,");
        QTest::newRow("no es objeto") << QByteArray("[1,2]");
        // One record without "mod" makes the whole file unusable; it is not skipped to load the
        // rest. The cursor 99 and the identifier of f's differ from those of the backup, so
        // anything kept from this file would show.
        QTest::newRow("registro sin mod") << agenda(R"([{"id":"z","tipo":"cita","datos":{}}])",
                                                    R"("cursor":99,"dispositivo":"ffffffffffff")");
        QTest::newRow("dispositivo numero") << agenda("[]", R"("cursor":99,"dispositivo":5)");
        // A key of the wrong type refuses the file, while a missing one is allowed, as
        // sinCursorNiDispositivo() shows.
        QTest::newRow("cursor texto") << agenda("[]", R"("cursor":"99")");
        // The bytes FF and FE cannot appear in UTF-8 text.
        QTest::newRow("no UTF-8") << QByteArray("{\"servidor\":\"\xff\xfe\",\"registros\":[]}");
        QTest::newRow("vacio") << QByteArray();
    }
    void respaldo() {
        QFETCH(QByteArray, principal);
        EntornoPrueba e;
        // Written even when "principal" is empty, so that row tests a file of zero bytes and not a
        // missing one.
        escribir(e.ficheroAgenda(), principal);
        escribir(e.ficheroAgenda() + ".bak",
                 agenda(kDosRegistros, R"("cursor":3,"dispositivo":"0123456789ab")"));
        Almacen& a = Almacen::yo();
        a.cargar();
        QCOMPARE(a.cargadoDe(), e.ficheroAgenda() + ".bak");
        QCOMPARE(int(a.registros().size()), 2);
        // Nothing of the dropped file stays: its cursor would hide its records from the service.
        QCOMPARE(a.cursor(), 3);
        QCOMPARE(a.dispositivo(), QStringLiteral("0123456789ab"));
        QVERIFY(!a.porId("z"));
    }

    // The program starts reading its file before the store exists; the load that follows must give
    // exactly what reading it then would have given.
    void lecturaAdelantada_data() {
        QTest::addColumn<QByteArray>("principal");
        QTest::addColumn<QByteArray>("respaldo");
        QTest::addColumn<bool>("adelantarOtro"); // the read ahead was of another file
        QTest::addColumn<QString>("usado");      // "", "principal" or "respaldo"
        QTest::addColumn<int>("registros");
        QTest::addColumn<int>("apartados");
        const QByteArray buena = agenda(kDosRegistros);
        // This record has neither "borrado" nor "sucio" and still loads; "mod" is the one that
        // cannot be missing.
        const QByteArray otra = agenda(R"([{"id":"c","tipo":"nota","datos":{},"mod":1}])");
        QTest::newRow("buena") << buena << QByteArray() << false << "principal" << 2 << 0;
        // Large enough to be still being read when the load asks for it.
        QByteArray muchos = "[";
        // Gives r0 to r4999, with a comma before every record but the first.
        for (int k = 0; k < 5000; ++k)
            muchos +=
                (k ? "," : "") +
                QStringLiteral(R"({"id":"r%1","tipo":"nota","datos":{"n":%1},"mod":%1})").arg(k).toUtf8();
        muchos += "]";
        QTest::newRow("muchos registros")
            << agenda(muchos.constData()) << QByteArray() << false << "principal" << 5000 << 0;
        // A file that turns out unusable at its end leaves none of its records.
        QByteArray rota = agenda(muchos.constData());
        // Cuts the closing marks of the last record, the list and the object. By then 4999 records
        // were complete, and none may remain beside the single one of the backup.
        rota.chop(3);
        QTest::newRow("muchos, rota al final, con respaldo") << rota << otra << false << "respaldo" << 1 << 0;
        // When the key is repeated the last list counts: the 5000 records of the first must go,
        // and 1 is left.
        QTest::newRow("muchos, la lista dos veces")
            << QByteArray("{\"registros\":" + muchos +
                          ",\"registros\":[{\"id\":\"c\",\"tipo\":\"nota\","
                          "\"datos\":{},\"mod\":1}]}")
            << QByteArray() << false << "principal" << 1 << 0;
        QByteArray repetidos = "[";
        // 7000 entries share 3000 ids: r0 comes at k = 0, 3000 and 6000, the last time as a
        // "cita". The row fixes the number of records; which values win is settled by comparing
        // with a load that was not read ahead.
        for (int k = 0; k < 7000; ++k)
            repetidos +=
                (k ? "," : "") + QStringLiteral(R"({"id":"r%1","tipo":"%2","datos":{"n":%3},"mod":%3})")
                                     .arg(k % 3000)
                                     .arg(k < 5000 ? "nota" : "cita")
                                     .arg(k)
                                     .toUtf8();
        repetidos += "]";
        QTest::newRow("muchos, ids repetidos")
            << agenda(repetidos.constData()) << QByteArray() << false << "principal" << 3000 << 0;
        // A damaged main file is not set aside while the backup can be used, hence 0 in the last
        // column.
        QTest::newRow("dañada, con respaldo")
            << QByteArray("{\"registros\":[") << otra << false << "respaldo" << 1 << 0;
        QTest::newRow("falta, con respaldo") << QByteArray() << otra << false << "respaldo" << 1 << 0;
        // Neither can be used, the first for not being JSON and the second for not being an
        // object, so nothing is loaded and both are set aside.
        QTest::newRow("las dos dañadas") << QByteArray("basura") << QByteArray("[]") << false << "" << 0 << 2;
        QTest::newRow("se adelantó otro fichero") << buena << QByteArray() << true << "principal" << 2 << 0;
    }
    void lecturaAdelantada() {
        QFETCH(QByteArray, principal);
        QFETCH(QByteArray, respaldo);
        QFETCH(bool, adelantarOtro);
        QFETCH(QString, usado);
        QFETCH(int, registros);
        QFETCH(int, apartados);
        EntornoPrueba e;
        // An empty value here means that the file does not exist, unlike in respaldo().
        if (!principal.isEmpty()) escribir(e.ficheroAgenda(), principal);
        if (!respaldo.isEmpty()) escribir(e.ficheroAgenda() + ".bak", respaldo);
        // Holds one record, "x", which must not reach the store when this file was the one read
        // ahead.
        const QString otro = QFileInfo(e.ficheroAgenda()).absolutePath() + "/otra.json";
        escribir(otro, agenda(R"([{"id":"x","tipo":"nota","datos":{},"mod":1}])"));
        // Has to come before the store is first asked for, since that is the order in which the
        // program does it.
        Almacen::precargar(adelantarOtro ? otro : Almacen::ficheroLocal());
        Almacen& a = Almacen::yo();
        a.cargar();
        const QString esperado = usado == "principal"  ? e.ficheroAgenda()
                                 : usado == "respaldo" ? e.ficheroAgenda() + ".bak"
                                                       : QString();
        QCOMPARE(a.cargadoDe(), esperado);
        QCOMPARE(int(a.registros().size()), registros);
        QVERIFY(!a.porId("x"));
        QCOMPARE(int(a.apartados().size()), apartados);
        // Exactly what a load that reads the file itself gives, record by record and in order.
        if (apartados == 0) {
            const QStringList adelantada = firma(a);
            // No precargar() this time, so the load reads the file by itself and the two lists can
            // be compared.
            Almacen::reiniciar();
            Almacen::yo().cargar();
            QCOMPARE(firma(Almacen::yo()), adelantada);
        }
        // What was read ahead serves one load only: the next one reads the file as it is now.
        escribir(e.ficheroAgenda(), agenda(R"([{"id":"d","tipo":"nota","datos":{},"mod":2}])"));
        Almacen::reiniciar();
        Almacen::yo().cargar();
        QCOMPARE(int(Almacen::yo().registros().size()), 1);
        QVERIFY(Almacen::yo().porId("d"));
    }

    void ficherosEstropeadosNoRompen() {
        // Truncated and bit-flipped versions of a good file: each either loads whole or is
        // refused, never crashes, and never loads partly.
        EntornoPrueba e;
        const QByteArray bueno = agenda(kDosRegistros);
        // A fixed seed, so every run tries the same 400 files and a failure can be repeated.
        QRandomGenerator rng(7);
        for (int k = 0; k < 400; ++k) {
            QByteArray malo = bueno;
            // Odd rounds cut the file to between 0 and size - 1 bytes. Even rounds overwrite three
            // bytes at random, which may fall inside a text and leave the file still valid; that
            // is why the checks below accept a load as well as a refusal.
            if (k % 2)
                malo.truncate(int(rng.bounded(malo.size())));
            else
                for (int j = 0; j < 3; ++j)
                    malo[int(rng.bounded(malo.size()))] = char(rng.bounded(256));
            escribir(e.ficheroAgenda(), malo);
            Almacen::reiniciar();
            Almacen& a = Almacen::yo();
            a.cargar();
            // There is no backup in this test, so any records must have come from the main file.
            QVERIFY(a.registros().empty() || a.cargadoDe() == e.ficheroAgenda());
            QVERIFY(a.registros().size() <= 2);
        }
    }

    void sinCursorNiDispositivo() {
        EntornoPrueba e;
        escribir(e.ficheroAgenda(), R"({"registros":[]})");
        Almacen& a = Almacen::yo();
        a.cargar();
        QCOMPARE(a.cargadoDe(), e.ficheroAgenda());
        // Both missing keys have a default: the cursor starts at 0, which asks for everything, and
        // the identifier is made anew with its 12 characters.
        QCOMPARE(a.cursor(), 0);
        QCOMPARE(a.dispositivo().size(), 12);
    }

    void danadosSeApartan() {
        EntornoPrueba e;
        escribir(e.ficheroAgenda(), "basura");
        // Valid JSON, but the record has none of its keys, so the backup is refused as well.
        escribir(e.ficheroAgenda() + ".bak", "{\"registros\":[{}]}");
        Almacen& a = Almacen::yo();
        a.cargar();
        QVERIFY(a.registros().empty());
        QVERIFY(a.cargadoDe().isEmpty());
        // Both damaged files are kept aside before the first save can overwrite them.
        const QStringList apartados =
            QDir(Almacen::carpetaDatos()).entryList({"agenda.json*.danado-*"}, QDir::Files);
        QCOMPARE(apartados.size(), 2);
        // Two saves follow because the second one also fills ".bak". After them both original
        // names hold new contents, and the old ones can be found just in the files set aside.
        a.guardar("cita", {});
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        QByteArrayList contenidos;
        for (const QString& n : apartados)
            contenidos << leer(Almacen::carpetaDatos() + "/" + n);
        // The order of the file names says nothing about their contents, so these are sorted
        // before comparing; "b" comes before "{".
        std::sort(contenidos.begin(), contenidos.end());
        QCOMPARE(contenidos, (QByteArrayList{"basura", "{\"registros\":[{}]}"}));
    }

    void rafagaUnaEscritura() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.cargar();
        QSignalSpy guardados(&a, &Almacen::guardado);
        // Each change starts the 400 ms wait again. The changes fall at 10, 20 ... 100, so at 499
        // nothing may be written yet, although 489 ms have passed since the first; the write is
        // due at 500.
        for (int k = 0; k < 10; ++k) {
            e.reloj().avanzar(10);
            a.guardar("cita", json::object{{"n", k}});
        }
        e.reloj().avanzar(399);
        // Waits for any write already under way, so that a count of 0 is not just a matter of
        // looking too soon.
        a.esperarGuardado();
        QCOMPARE(a.escriturasHechas(), quint64(0));
        e.reloj().avanzar(1);
        QVERIFY(a.esperarGuardado());
        QCOMPARE(a.escriturasHechas(), quint64(1));
        // The signal arrives through the event loop, which has to run before it can be counted.
        // Its argument tells whether the write succeeded.
        QVERIFY(guardados.wait(2000));
        QCOMPARE(guardados.count(), 1);
        QCOMPARE(guardados.first().first().toBool(), true);
    }

    void guardarLocal() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.cargar();
        QSignalSpy cambios(&a, &Almacen::cambio);
        const int pasos = a.pasosPedidos();
        // A local value belongs to this computer: it announces a change and reaches the file, but
        // leaves no record pending to be sent.
        a.guardarLocal("ultimoAviso", "2025-03-07");
        QCOMPARE(cambios.count(), 1);
        QCOMPARE(a.pendientes(), 0);
        // Far beyond the 400 ms of a save, so the file is written, and time enough for a
        // synchronisation step to show if one had been asked for.
        e.reloj().avanzar(5000);
        QCOMPARE(a.pasosPedidos(), pasos); // a local value never starts a synchronisation
        QVERIFY(a.esperarGuardado());
        QVERIFY(leer(e.ficheroAgenda()).contains(R"("local":{"ultimoAviso":"2025-03-07"})"));
    }

    void claveEnClaroSeProtege() {
        EntornoPrueba e;
        // A key in clear is accepted when read, so a file that holds one still opens; protection
        // comes with the next save.
        escribir(e.ficheroAgenda(), R"({"clave":"secreto-de-la-oficina","registros":[]})");
        Almacen& a = Almacen::yo();
        a.cargar();
        QCOMPARE(a.clave(), QStringLiteral("secreto-de-la-oficina"));
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        // The first save already leaves no copy in clear: the backup is not the old version.
        for (const QString& f : {e.ficheroAgenda(), e.ficheroAgenda() + ".bak"})
            QVERIFY2(!leer(f).contains("secreto"), qPrintable(f));
        a.guardarYa(); // the backup now holds the first protected version
        QVERIFY(a.esperarGuardado());
        for (const QString& f : {e.ficheroAgenda(), e.ficheroAgenda() + ".bak"}) {
            const QByteArray texto = leer(f);
            QVERIFY2(!texto.contains("secreto"), qPrintable(f));
            const json::object doc = json::parse(texto.toStdString()).as_object();
            // Not seeing the key in the file is not enough: what was written must also give the
            // same key back.
            QCOMPARE(desprotegerClave(aQ(doc.at("clave").as_string())),
                     std::optional<QString>("secreto-de-la-oficina"));
        }
        Almacen::reiniciar();
        Almacen::yo().cargar();
        QCOMPARE(Almacen::yo().clave(), QStringLiteral("secreto-de-la-oficina"));
    }

    void copiaDeSeguridadRota() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.cargar();
        a.guardar("cita", json::object{{"v", 1}}, "x");
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        // Same id, new value: this second write moves the file with "v":1 to ".bak" before taking
        // its place.
        a.guardar("cita", json::object{{"v", 2}}, "x");
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        // The backup holds the version before the last write.
        QVERIFY(leer(e.ficheroAgenda() + ".bak").contains(R"("v":1)"));
        QVERIFY(leer(e.ficheroAgenda()).contains(R"("v":2)"));
    }

    void escrituraFallidaNoTocaNada() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.cargar();
        a.guardar("cita", json::object{{"v", 1}}, "x");
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        // A folder in place of the temporary file makes the write fail before anything is replaced.
        QDir().mkpath(e.ficheroAgenda() + sufijoTemporal());
        a.guardar("cita", json::object{{"v", 2}}, "x");
        a.guardarYa();
        // A false answer is how the caller learns that the last write failed.
        QVERIFY(!a.esperarGuardado());
        QVERIFY(leer(e.ficheroAgenda()).contains(R"("v":1)"));
        QVERIFY(a.porId("x")->s("v") == "2"); // the store goes on from memory
        // With the obstacle gone, guardarYa() is enough: the failed change is still waiting in
        // memory and need not be made again.
        QDir().rmdir(e.ficheroAgenda() + sufijoTemporal());
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        QVERIFY(leer(e.ficheroAgenda()).contains(R"("v":2)"));
    }

    // Something other than a file where the agenda should be, next to a good backup: the backup
    // loads, a save fails without touching either, and the next run still finds the records.
    void entradaRaraEnLugarDeLaAgenda_data() {
        QTest::addColumn<QString>("clase");
        QTest::newRow("carpeta") << "carpeta";
        QTest::newRow("tubería") << "fifo";
    }
    void entradaRaraEnLugarDeLaAgenda() {
        QFETCH(QString, clase);
        EntornoPrueba e;
        escribir(e.ficheroAgenda() + ".bak", agenda(kDosRegistros));
        // The folder is given something inside, so it cannot be cleared away as an empty one would
        // be.
        if (clase == "carpeta")
            QVERIFY(QDir().mkpath(e.ficheroAgenda() + "/dentro"));
        else {
#ifdef _WIN32
            QSKIP("Windows no tiene tuberías con nombre en el sistema de ficheros");
#else
            // Opening a pipe to read waits until somebody opens it to write, and nobody does here;
            // the load has to refuse it by its kind or it would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(e.ficheroAgenda()).constData(), 0600), 0);
#endif
        }
        const QByteArray copia = leer(e.ficheroAgenda() + ".bak");
        // Must exist before the load to catch the line that says why the entry was discarded.
        CapturaRegistro log;
        Almacen& a = Almacen::yo();
        a.cargar(); // a pipe must not hold the load
        QCOMPARE(a.cargadoDe(), e.ficheroAgenda() + ".bak");
        QCOMPARE(a.registros().size(), size_t(2));
        QVERIFY(!log.con("cargar: descartado").filter("no es un fichero normal").isEmpty());
        // The backup could be used, so nothing is set aside, and the odd entry stays where it was.
        QVERIFY(a.apartados().isEmpty());
        a.guardar("cita", json::object{{"titulo", "Nueva"}}, "c");
        a.guardarYa();
        QVERIFY(!a.esperarGuardado());
        // Compared byte by byte: the failed save must not have rotated or rewritten the one good
        // copy.
        QCOMPARE(leer(e.ficheroAgenda() + ".bak"), copia);
        const QFileInfo info(e.ficheroAgenda());
        // The entry must still be of its own kind: a folder, or something that exists without
        // being a normal file.
        QVERIFY(clase == "carpeta" ? info.isDir() : (!info.isFile() && info.exists()));
        QVERIFY(a.porId("c")); // the store goes on from memory
        Almacen::reiniciar();
        Almacen::yo().cargar();
        QCOMPARE(Almacen::yo().cargadoDe(), e.ficheroAgenda() + ".bak");
        QCOMPARE(Almacen::yo().registros().size(), size_t(2));
    }

    // Both files refused: they are set aside, the store says so, and it keeps what it could
    // still read of this computer's settings, so that the next pass brings the agenda back.
    void ambosRechazadosConservanElServicio() {
        EntornoPrueba e;
        // Valid JSON refused for its record, whose id is a number. The settings around it can
        // still be read, and they are kept.
        escribir(
            e.ficheroAgenda(),
            R"({"version":1,"servidor":"https://s/agenda_quelmar/api.php","clave":"clave-leida",)"
            R"("cursor":90,"dispositivo":"abcdef012345","local":{"carpetaBase":"X:"},"registros":[{"id":1}]})");
        // Cut short and with another address, so the checks below also show that the settings come
        // from the main file.
        escribir(e.ficheroAgenda() + ".bak", "{\"servidor\":\"https://otro/\",");
        Almacen& a = Almacen::yo();
        a.cargar();
        QVERIFY(a.registros().empty());
        QCOMPARE(a.servidor(), QStringLiteral("https://s/agenda_quelmar/api.php"));
        QCOMPARE(a.clave(), QStringLiteral("clave-leida"));
        QCOMPARE(a.dispositivo(), QStringLiteral("abcdef012345"));
        QCOMPARE(a.carpetaBase(), QStringLiteral("X:"));
        QCOMPARE(a.cursor(), 0); // everything comes again from the service
        QCOMPARE(a.apartados().size(), 2);
        for (const QString& f : a.apartados()) {
            QVERIFY2(QFileInfo(f).isFile(), qPrintable(f));
            QVERIFY(f.contains(".danado-"));
        }
        // The key read in clear is written protected, and no copy keeps it in clear.
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        QVERIFY(!leer(e.ficheroAgenda()).contains("clave-leida"));
    }

    void ambosIlegiblesDanLosValoresDeFabrica() {
        EntornoPrueba e;
        escribir(e.ficheroAgenda(), "{");
        escribir(e.ficheroAgenda() + ".bak", "[]");
        Almacen& a = Almacen::yo();
        // Read before the load, when the store still has its built-in values, so the test need not
        // repeat what they are.
        const QString servidor = a.servidor(), clave = a.clave();
        a.cargar();
        QCOMPARE(a.servidor(), servidor);
        QCOMPARE(a.clave(), clave);
        QCOMPARE(a.apartados().size(), 2);
    }

    void carpetasSoloDelUsuario() {
        EntornoPrueba e;
        Almacen::yo().cargar();
        // Qt reports the rights of the owner and those of the current user separately, and both
        // are set when they are the same person. Comparing for equality also rules out any right
        // for the group or others.
        const auto soloDueno = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                               QFile::WriteUser | QFile::ExeUser;
        QCOMPARE(QFileInfo(Almacen::carpetaDatos()).permissions(), soloDueno);
        // The helper the key file's folder is made with: missing parents made too, ordinary.
        const QString hondo = e.raiz() + "/otra/.config/AgendaZizirivQuelmar";
        // Neither "otra" nor ".config" exists yet; just the last folder of the path gets the
        // restricted rights.
        QVERIFY(crearCarpetaPrivada(hondo));
        QCOMPARE(QFileInfo(hondo).permissions(), soloDueno);
        QVERIFY(QFileInfo(e.raiz() + "/otra/.config").isDir());
        // An existing folder is left as it is.
        QVERIFY(crearCarpetaPrivada(e.raiz() + "/otra"));
        QVERIFY(QFileInfo(e.raiz() + "/otra").permissions() != soloDueno);
        escribir(e.raiz() + "/fichero", "x");
        // A file under that name is a failure, not something to replace.
        QVERIFY(!crearCarpetaPrivada(e.raiz() + "/fichero"));
    }
};

QTEST_GUILESS_MAIN(TestFicheroLocal)
#include "test_fichero_local.moc"
