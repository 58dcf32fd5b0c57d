// The backup copy of the agenda file and putting one back.
#include "configuracion/copia_agenda.h"
#include "datos/almacen.h"
#include "datos/escritura_segura.h"
#include "datos/proteccion_clave.h"
#include "entorno_prueba.h"
#include "servidor_falso.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// 7 March 2025, 09:05:40 in Madrid.
const QDateTime kNueveYCinco(QDate(2025, 3, 7), QTime(9, 5, 40), QTimeZone("Europe/Madrid"));
// The name that goes with kNueveYCinco: date, hour and minute, with the 40 seconds dropped. Two
// copies within one minute therefore share a name.
const QString kNombre = QStringLiteral("copia_agenda_2025-03-07_0905.json");

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. The checks inside return from this helper only: a failure is
// recorded, but the calling test goes on to its next line.
void escribir(const QString& ruta, const QByteArray& b) {
    QFile f(ruta);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(ruta));
    QCOMPARE(f.write(b), b.size());
}

// The names in a folder, hidden ones included.
QStringList contenido(const QString& carpeta) {
    // Hidden names count because a leftover temporary file could be one; sorting by name makes two
    // listings comparable.
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Every test starts with the clock at 09:05:40, a key set and one client, Ana. Copies go first to
// Documents and then, if that folder does not take them, to the folder of the agenda file.
class TestCopiaAgenda : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

    // The environment does not create this folder; a test that wants it makes it with mkpath().
    QString documentos() const { return m_entorno->raiz() + "/perfil/Documents"; }
    // The folder of the agenda file, where a copy goes when Documents cannot hold it.
    QString datos() const { return QFileInfo(m_entorno->ficheroAgenda()).absolutePath(); }

private slots:
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>(kNueveYCinco.toMSecsSinceEpoch());
        // The hook is static and would outlive the test that set it, so it is cleared before
        // anything is written and again in cleanup().
        EscrituraSegura::fallarAntesDeRenombrar = {};
        Almacen::yo().cargar();
        Almacen::yo().cambiarServidor(QString(), QStringLiteral("clave-secreta-de-la-agenda"));
        Almacen::yo().guardar("cliente", {{"nombre", "Ana"}, {"importe", 12.5}});
    }
    void cleanup() {
        EscrituraSegura::fallarAntesDeRenombrar = {};
        // Gives back the write permission that the "solo lectura" row takes away, before the
        // environment goes. Where the folder does not exist the call just fails, and its result is
        // not looked at.
        QFile::setPermissions(documentos(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_entorno.reset();
    }

    void nombreDeLaCopia() {
        QCOMPARE(nombreCopia(kNueveYCinco), kNombre);
        // Seconds are cut off, not rounded: 23:59:59 stays 2359 and does not move on to the next
        // day.
        QCOMPARE(nombreCopia(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))),
                 QStringLiteral("copia_agenda_2025-12-31_2359.json"));
    }

    void copiaEnDocumentosTalComoElFichero() {
        QVERIFY(QDir().mkpath(documentos()));
        // Changed just now: the copy must hold it although the 400 ms save has not run.
        Almacen::yo().guardar("cliente", {{"nombre", "Recién llegado"}});
        const QString linea = copia();
        const QString ruta = QDir::toNativeSeparators(documentos() + "/" + kNombre);
        QCOMPARE(linea, QStringLiteral("Copia guardada en:\n") + ruta);
        const QByteArray b = leer(ruta);
        // copia() brings the agenda file up to date as well, so the two match byte for byte, with
        // the client added a moment ago in both.
        QCOMPARE(b, leer(m_entorno->ficheroAgenda()));
        QVERIFY(b.contains("Recién llegado"));
        // The key in its protected form only.
        QVERIFY(!b.contains("clave-secreta-de-la-agenda"));
        const json::value v = json::parse(std::string_view(b.constData(), size_t(b.size())));
        // The protected key must still open to the original one, or a restored agenda would lose
        // its access to the service.
        QCOMPARE(desprotegerClave(aQ(v.at("clave").as_string())).value_or(QString()),
                 QStringLiteral("clave-secreta-de-la-agenda"));
        // Only the copy is there: the temporary file it was written through is gone.
        QCOMPARE(contenido(documentos()), QStringList{kNombre});
    }

    void sinDocumentosVaALaCarpetaDeDatos() {
        // Makes sure of the starting point: without Documents, copia() must not create it but use
        // the data folder.
        QVERIFY(!QFileInfo::exists(documentos()));
        const QString linea = copia();
        const QString ruta = QDir::toNativeSeparators(datos() + "/" + kNombre);
        QCOMPARE(linea, QStringLiteral("Copia guardada en:\n") + ruta);
        QCOMPARE(leer(ruta), leer(m_entorno->ficheroAgenda()));
    }

    // Four ways for Documents to exist and still refuse the copy. In each of them the copy must
    // end up whole in the data folder, with the usual message.
    void documentosQueNoAdmitenLaCopia_data() {
        QTest::addColumn<QString>("caso");
        QTest::newRow("solo lectura") << "solo lectura";
        QTest::newRow("nombre ocupado por una carpeta") << "carpeta";
        QTest::newRow("es un fichero") << "fichero";
        QTest::newRow("fallo al escribir") << "fallo";
    }
    void documentosQueNoAdmitenLaCopia() {
        QFETCH(QString, caso);
        if (caso == "fichero") {
            // Only the parent is made, so that a plain file can take the place of Documents
            // itself.
            QVERIFY(QDir().mkpath(m_entorno->raiz() + "/perfil"));
            escribir(documentos(), "no soy una carpeta");
        } else {
            QVERIFY(QDir().mkpath(documentos()));
        }
        if (caso == "solo lectura") {
            QVERIFY(QFile::setPermissions(documentos(), QFile::ReadOwner | QFile::ExeOwner));
            // Root writes in read-only folders too, and the case would then prove nothing. A real
            // attempt to create a file tells, and the row is skipped if it succeeds.
            QFile prueba(documentos() + "/prueba");
            if (prueba.open(QIODevice::WriteOnly)) {
                prueba.remove();
                QSKIP("este usuario escribe también en carpetas de solo lectura (root)");
            }
        }
        // A folder that already has the copy's name: the finished file cannot take its place.
        if (caso == "carpeta") QVERIFY(QDir().mkpath(documentos() + "/" + kNombre));
        // The hook gets the path of the temporary file, and returning false makes the write fail.
        // Here only paths under Documents fail, so the second attempt, in the data folder, goes
        // through.
        if (caso == "fallo")
            EscrituraSegura::fallarAntesDeRenombrar = [this](const QString& temporal) {
                return !temporal.startsWith(QDir::toNativeSeparators(documentos()));
            };
        // Taken after the obstacle is set up, so the folder made by the "carpeta" row is part of
        // the listing. When Documents is a file there is nothing to list.
        const QStringList antes = caso == "fichero" ? QStringList() : contenido(documentos());

        const QString linea = copia();
        const QString ruta = QDir::toNativeSeparators(datos() + "/" + kNombre);
        QCOMPARE(linea, QStringLiteral("Copia guardada en:\n") + ruta);
        QCOMPARE(leer(ruta), leer(m_entorno->ficheroAgenda()));
        // Nothing half written left behind in the folder that refused it.
        if (caso != "fichero") QCOMPARE(contenido(documentos()), antes);
        QCOMPARE(contenido(datos()).filter(".tmp"), QStringList());
    }

    void ningunaCarpetaLaAdmite() {
        QVERIFY(QDir().mkpath(documentos()));
        // Fails in both folders, so the message must carry the reason of the failure instead of a
        // path.
        EscrituraSegura::fallarAntesDeRenombrar = [](const QString&) { return false; };
        QCOMPARE(copia(), QStringLiteral("No se ha podido guardar la copia: fallo provocado"));
        QCOMPARE(contenido(documentos()), QStringList());
        // The data folder may hold other files, so only the copy's name is looked for.
        QVERIFY(!contenido(datos()).join(' ').contains("copia_agenda"));
    }

    void unaCopiaAnteriorDelMismoMinutoQuedaHastaQueLaNuevaEsteEntera() {
        QVERIFY(QDir().mkpath(documentos()));
        const QString ruta = documentos() + "/" + kNombre;
        escribir(ruta, "copia anterior");
        QString temporalVisto;
        // The hook runs once for each folder tried; only the first path, the one in Documents, is
        // kept. It holds references to locals of this test, so it must not be called after the
        // test ends, and cleanup() clears it.
        EscrituraSegura::fallarAntesDeRenombrar = [&](const QString& temporal) {
            if (temporalVisto.isEmpty()) temporalVisto = temporal;
            return false;
        };
        QCOMPARE(copia(), QStringLiteral("No se ha podido guardar la copia: fallo provocado"));
        // The new copy failed before the renaming, so the earlier one of the same name is still
        // whole.
        QCOMPARE(leer(ruta), QByteArray("copia anterior"));
        QVERIFY(!temporalVisto.isEmpty());
        QVERIFY(!QFileInfo::exists(temporalVisto));
        QCOMPARE(contenido(documentos()), QStringList{kNombre});

        bool comprobado = false;
        // Looks at the disk at the last moment before the renaming: the old copy is untouched, the
        // temporary file is already complete, and its name does not begin like a copy's, so it
        // cannot be mistaken for one.
        EscrituraSegura::fallarAntesDeRenombrar = [&](const QString& temporal) {
            comprobado = leer(ruta) == "copia anterior" &&
                         leer(temporal) == leer(m_entorno->ficheroAgenda()) &&
                         !QFileInfo(temporal).fileName().startsWith("copia_agenda_");
            return true;
        };
        QCOMPARE(copia(), QStringLiteral("Copia guardada en:\n") + QDir::toNativeSeparators(ruta));
        // Also proves that the hook ran at all, since the flag starts as false.
        QVERIFY(comprobado);
        QCOMPARE(leer(ruta), leer(m_entorno->ficheroAgenda()));
        QCOMPARE(contenido(documentos()), QStringList{kNombre});
    }

    // The agenda file cannot be written: the copy is the one place left for what is in memory.
    void agendaQueNoSeGuardaSeCopiaDeMemoria() {
        QVERIFY(QDir().mkpath(documentos()));
        // A good save first, so that the failure below comes from the missing folder alone and the
        // new client is the only thing not on disk.
        Almacen::yo().guardarYa();
        QVERIFY(Almacen::yo().esperarGuardado());
        Almacen::yo().guardar("cliente", {{"nombre", "Sólo en memoria"}}, "c-memoria");
        // The agenda's folder taken away: the save before the copy fails.
        QVERIFY(QDir(datos()).removeRecursively());
        // With a file where the folder was, nothing can be written under that path, whatever the
        // user's permissions.
        escribir(datos(), "un fichero en lugar de la carpeta");
        const QString ruta = QDir::toNativeSeparators(documentos() + "/" + kNombre);
        QCOMPARE(copia(), QStringLiteral("Copia guardada en:\n") + ruta);
        // Confirms that the agenda's own save did fail, so the copy can only have come from
        // memory.
        QVERIFY(!Almacen::yo().errorGuardado().isEmpty());
        // Reading the copy back shows it is a complete agenda and not just a file that contains
        // the name.
        const ResumenCopia r = resumirCopia(ruta);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(leer(ruta).contains("Sólo en memoria"));
    }

    // --- Putting a copy back ----------------------------------------------------------------

    void restaurarUnaCopiaBuena() {
        QVERIFY(QDir().mkpath(documentos()));
        const QString linea = copia();
        const QString laCopia = documentos() + "/" + kNombre;
        QVERIFY2(QFileInfo::exists(laCopia), qPrintable(linea));
        const QByteArray bytesCopia = leer(laCopia);
        // Later work, saved, then the copy goes back over it.
        Almacen::yo().guardar("cliente", {{"nombre", "Posterior"}});
        Almacen::yo().guardarYa();
        QVERIFY(Almacen::yo().esperarGuardado());
        const QString fichero = m_entorno->ficheroAgenda();
        // The agenda with the later client in it, to compare with the file set aside.
        const QByteArray actual = leer(fichero);
        Almacen::reiniciar(); // the program is closed while restoring

        // Another day and time, so the name of the set-aside file can only come from the moment of
        // the restore: 20250308-100001, this time with seconds.
        m_entorno->reloj().fijar(QDateTime(QDate(2025, 3, 8), QTime(10, 0, 1), QTimeZone("Europe/Madrid")));
        const Restauracion r = restaurarCopia(laCopia, fichero);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Only Ana: the copy was made before "Posterior" was added.
        QCOMPARE(r.registros, qsizetype(1));
        // The copy is put back byte for byte, not read and written out again.
        QCOMPARE(leer(fichero), bytesCopia);
        QCOMPARE(r.apartado, QDir::toNativeSeparators(fichero + ".antes-de-restaurar-20250308-100001"));
        QCOMPARE(leer(r.apartado), actual);
        QCOMPARE(leer(laCopia), bytesCopia);

        // The agenda loads from the restored file, key included.
        Almacen::yo().cargarDe(fichero);
        QCOMPARE(Almacen::yo().cargadoDe(), QDir::toNativeSeparators(fichero));
        QCOMPARE(Almacen::yo().lista("cliente").size(), 1);
        QCOMPARE(Almacen::yo().clave(), QStringLiteral("clave-secreta-de-la-agenda"));
        // restaurarCopia() works on the files alone, so the store is closed again before the
        // second restore.
        Almacen::reiniciar();

        // Once more within the same second: the earlier set-aside file stays.
        const Restauracion otra = restaurarCopia(laCopia, fichero);
        QVERIFY2(otra.ok(), qPrintable(otra.error));
        // The clock has not moved, so the name would be the same; a "-2" is added to it.
        QCOMPARE(otra.apartado, r.apartado + "-2");
        // The first set-aside file still holds the work done after the copy, which the second
        // restore must not overwrite.
        QCOMPARE(leer(r.apartado), actual);
    }

    // The copy and the agenda set aside before a restore hold what the agenda holds (DNI, IBAN):
    // readable and writable by their owner only, like the agenda, whatever the umask.
    void copiasSoloParaElDueno() {
#ifdef Q_OS_WIN
        QSKIP("permisos de Unix");
#else
        QVERIFY(QDir().mkpath(documentos()));
        // With this umask a file created in the ordinary way would get mode 0644, readable by
        // everyone. Owner-only files can then only come from permissions set on purpose.
        const mode_t antes = ::umask(022);
        const QString laCopia = documentos() + "/" + kNombre;
        const QString linea = copia();
        QVERIFY2(QFileInfo::exists(laCopia), qPrintable(linea));
        Almacen::yo().guardarYa();
        QVERIFY(Almacen::yo().esperarGuardado());
        const QString fichero = m_entorno->ficheroAgenda();
        Almacen::reiniciar();
        const Restauracion r = restaurarCopia(laCopia, fichero);
        ::umask(antes);
        QVERIFY2(r.ok(), qPrintable(r.error));
        const auto soloDueno = QFile::ReadOwner | QFile::WriteOwner;
        // On Unix, Qt also reports flags for the current user beside those of the owner. The mask
        // leaves owner, group and others, so the comparison is with 0600 exactly.
        const auto todos = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                           QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                           QFile::ExeOther;
        // The copy, the former agenda set aside and the agenda just restored: each is written at a
        // different step, so each is checked.
        for (const QString& ruta : {laCopia, r.apartado, fichero})
            QCOMPARE(QFile::permissions(ruta) & todos, soloDueno);
#endif
    }

    void restaurarSinAgendaPrevia() {
        QVERIFY(QDir().mkpath(documentos()));
        copia();
        // Neither the file nor its folder exists yet. The restore has to create the folder, and
        // with no former agenda there is nothing to set aside, so "apartado" stays empty.
        const QString destino = m_entorno->raiz() + "/nueva/agenda.json";
        const Restauracion r = restaurarCopia(documentos() + "/" + kNombre, destino);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(r.apartado.isEmpty());
        QCOMPARE(leer(destino), leer(documentos() + "/" + kNombre));
    }

    // An empty "motivo" accepts any message, as for the rows whose text comes from reading the
    // JSON; the others fix the exact words.
    void copiasQueNoSeRestauran_data() {
        QTest::addColumn<QByteArray>("bytes"); // empty: the copy does not exist
        QTest::addColumn<QString>("motivo");
        QTest::newRow("no existe") << QByteArray() << "no existe el fichero";
        QTest::newRow("cortada") << QByteArray(R"({"version":1,"registros":[{"id":"a","tipo":"cliente")")
                                 << "";
        QTest::newRow("no es JSON") << QByteArray("hola") << "";
        QTest::newRow("registro mal formado")
            << QByteArray(R"({"version":1,"registros":[{"id":5,"tipo":"cliente","datos":{},"mod":1}]})")
            << "";
        // Valid JSON that the reader alone would take for an empty agenda.
        QTest::newRow("objeto vacío") << QByteArray("{}") << "no es una copia de la agenda";
        QTest::newRow("package.json")
            << QByteArray(R"({"name":"web","version":"1.0.0","dependencies":{"x":"^2"}})")
            << "no es una copia de la agenda";
        QTest::newRow("solo registros")
            << QByteArray(R"({"registros":[]})") << "no es una copia de la agenda";
        QTest::newRow("sin dispositivo")
            << QByteArray(R"({"version":1,"servidor":"","registros":[]})") << "no es una copia de la agenda";
        // This row has no "dispositivo" either, yet the message expected is about the type of
        // "cursor", so the wrong type is reported first.
        QTest::newRow("cabecera de otro tipo") << QByteArray(R"({"version":1,"cursor":"x","registros":[]})")
                                               << "\"cursor\" tiene un tipo incorrecto";
    }
    // A refused copy must leave everything as it was: the same agenda bytes, the same names in its
    // folder, so no set-aside file either, and the copy itself.
    void copiasQueNoSeRestauran() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, motivo);
        Almacen::yo().guardarYa();
        // The agenda has to be on disk before the store is closed, as the bytes read next are the
        // reference.
        QVERIFY(Almacen::yo().esperarGuardado());
        const QString fichero = m_entorno->ficheroAgenda();
        Almacen::reiniciar();
        const QByteArray actual = leer(fichero);
        const QStringList antes = contenido(datos());
        const QString laCopia = m_entorno->raiz() + "/copia.json";
        // The empty row writes nothing, so restaurarCopia() is given a path that does not exist.
        if (!bytes.isEmpty()) escribir(laCopia, bytes);

        const Restauracion r = restaurarCopia(laCopia, fichero);
        QVERIFY(!r.ok());
        QVERIFY(!r.error.isEmpty());
        if (!motivo.isEmpty()) QCOMPARE(r.error, motivo);
        QCOMPARE(leer(fichero), actual);
        QCOMPARE(contenido(datos()), antes);
        if (!bytes.isEmpty()) QCOMPARE(leer(laCopia), bytes); // the copy itself is left alone
    }

    // What the user is shown of a copy before restoring it.
    void resumenDeUnaCopia() {
        const QString ruta = m_entorno->raiz() + "/copia_agenda_2025-02-28_1730.json";
        // Six records, one of them deleted. The type "rareza" belongs to no section, and the note
        // stands before the policy to show that the summary does not follow the file's order.
        escribir(ruta, R"({"version":1,"dispositivo":"pc1","cursor":3,"registros":[)"
                       R"({"id":"c1","tipo":"cliente","datos":{},"mod":1,"borrado":false,"sucio":false},)"
                       R"({"id":"c2","tipo":"cliente","datos":{},"mod":1,"borrado":false,"sucio":false},)"
                       R"({"id":"c3","tipo":"cliente","datos":{},"mod":1,"borrado":true,"sucio":false},)"
                       R"({"id":"n1","tipo":"nota","datos":{},"mod":1,"borrado":false,"sucio":true},)"
                       R"({"id":"p1","tipo":"poliza","datos":{},"mod":1,"borrado":false,"sucio":false},)"
                       R"({"id":"x1","tipo":"rareza","datos":{},"mod":1,"borrado":false,"sucio":false}]})");
        const ResumenCopia r = resumirCopia(ruta);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Deleted records are counted apart: 6 - 1 = 5, that is 2 clients, 1 policy, 1 note and 1
        // of another type.
        QCOMPARE(r.registros, qsizetype(5));
        QCOMPARE(r.borrados, qsizetype(1));
        // The date is taken from the file's name, 2025-02-28_1730, and not from when this test
        // wrote it.
        QCOMPARE(fechaDeCopia(r), QStringLiteral("Copia del 28/02/2025 a las 17:30"));
        // In the order of the sections, whatever the order in the file.
        QCOMPARE(contenidoDeCopia(r), QStringLiteral("5 registros: 2 clientes · 1 seguro · 1 nota · 1 otro"));

        // Renamed by the user: the date is the file's own.
        const QString otra = m_entorno->raiz() + "/la de marzo.json";
        QVERIFY(QFile::copy(ruta, otra));
        const QDateTime mod(QDate(2025, 3, 1), QTime(8, 15));
        QFile f(otra);
        // setFileTime() needs an open file, and ReadWrite opens it without emptying it, as
        // WriteOnly would.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(mod, QFileDevice::FileModificationTime));
        // Closed before the summary reads the file, so that the date just set is the one found.
        f.close();
        QCOMPARE(fechaDeCopia(resumirCopia(otra)), QStringLiteral("Copia del 01/03/2025 a las 08:15"));

        // A copy with no records is still valid because its header is there; the "{}" further down
        // has none and is refused.
        escribir(ruta, R"({"version":1,"dispositivo":"pc1","registros":[]})");
        QCOMPARE(contenidoDeCopia(resumirCopia(ruta)), QStringLiteral("La copia no tiene ningún registro"));
        escribir(ruta, "{}");
        QCOMPARE(resumirCopia(ruta).error, QStringLiteral("no es una copia de la agenda"));
    }

    // The program restores while it holds the agenda: the latest state (even a change of a moment
    // ago, not yet written) is set aside, and the store is the copy's afterwards, its service
    // state included, and goes on working and saving.
    void restaurarDesdeElPrograma() {
        QVERIFY(QDir().mkpath(documentos()));
        Almacen& a = Almacen::yo();
        // A local setting that changes again after the copy, to show later that the restore brings
        // it back too.
        a.guardarLocal("carpetaBase", "/clientes/antes");
        const QString laCopia = documentos() + "/" + kNombre;
        QVERIFY(copia().endsWith(laCopia));
        const qint64 cursorCopia = a.cursor();
        // None of these three changes is saved explicitly, so the restore has to write them out
        // itself before it sets the agenda aside.
        a.guardar("cliente", {{"nombre", "Posterior"}});
        a.cambiarServidor(QString(), QStringLiteral("otra-clave"));
        a.guardarLocal("carpetaBase", "/clientes/despues");
        QCOMPARE(a.lista("cliente").size(), 2);

        // Created after the changes above, so whatever it counts comes from the restore; without
        // that signal the windows would go on showing the old records.
        QSignalSpy cambio(&a, &Almacen::cambio);
        const Restauracion r = restaurarEnElPrograma(laCopia);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(cambio.count() > 0);
        QCOMPARE(a.lista("cliente").size(), 1);
        QCOMPARE(a.lista("cliente").first()->s("nombre"), QStringLiteral("Ana"));
        // Key, cursor and base folder all return to the copy's values, while the store keeps its
        // own file path.
        QCOMPARE(a.clave(), QStringLiteral("clave-secreta-de-la-agenda"));
        QCOMPARE(a.cursor(), cursorCopia);
        QCOMPARE(a.carpetaBase(), QStringLiteral("/clientes/antes"));
        QCOMPARE(a.fichero(), QDir::toNativeSeparators(m_entorno->ficheroAgenda()));
        // What was set aside is the agenda as it was a moment ago.
        const QByteArray apartada = leer(r.apartado);
        // The client and the folder changed just before the restore are in the set-aside file, so
        // nothing is lost by restoring.
        QVERIFY(apartada.contains("Posterior"));
        QVERIFY(apartada.contains("/clientes/despues"));

        // The same store object goes on without being loaded again: its next save must hold Ana
        // and the new client, and not the one replaced.
        a.guardar("cliente", {{"nombre", "Tras restaurar"}});
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        const QByteArray ahora = leer(m_entorno->ficheroAgenda());
        QVERIFY(ahora.contains("Tras restaurar") && ahora.contains("Ana") && !ahora.contains("Posterior"));
    }

    // A pass under way when the copy goes back: its late answer belongs to the records replaced
    // and must not land on the copy's (nor set its cursor); the copy's own pass follows.
    void restaurarConUnaPasadaEnCurso() {
        ServidorFalso servidor;
        servidor.porDefecto(200, R"({"ok":true,"registros":[],"cursor":4})");
        Almacen& a = Almacen::yo();
        QSignalSpy fin(&a, &Almacen::sincronizado);
        a.cambiarServidor(servidor.url(), QStringLiteral("k"));
        // Setting a server address starts a first pass. It is waited for so that the copy is made
        // with cursor 4 and with no pass running.
        QVERIFY(fin.wait(10000));
        QCOMPARE(a.cursor(), 4);
        QVERIFY(QDir().mkpath(documentos()));
        const QString laCopia = documentos() + "/" + kNombre;
        QVERIFY(copia().endsWith(laCopia));

        a.guardar("cliente", {{"nombre", "Posterior"}});
        // The server takes the request but keeps its answer until soltar(), which holds the pass
        // open during the restore.
        servidor.retener();
        // Values that would show at once if this answer were applied: cursor 99 in place of 4, and
        // a record "remoto".
        servidor.responder(200, R"({"ok":true,"cursor":99,"registros":[{"id":"remoto","tipo":"cliente",)"
                                R"("datos":{"nombre":"De otro PC"},"mod":5,"borrado":false}]})");
        // Created before the pass starts, so the arrival of the request cannot be missed.
        QSignalSpy recibida(&servidor, &ServidorFalso::recibida);
        // Forgets the end of the first pass, so the signals seen from here on belong to later
        // ones.
        fin.clear();
        a.sincronizar();
        QVERIFY(recibida.wait(10000));
        // The case needs a pass really under way when the copy goes back.
        QVERIFY(a.sincronizando());

        QSignalSpy cerrada(&servidor, &ServidorFalso::cerrada);
        const Restauracion r = restaurarEnElPrograma(laCopia);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // The pass under way is dropped with its connection, before its answer is out...
        QVERIFY(cerrada.count() > 0 || cerrada.wait(10000));
        servidor.soltar();
        // ...and the copy's own pass runs against the same service.
        QVERIFY(fin.wait(10000));
        // Nothing of the held answer got in: no "remoto", the cursor is the default answer's 4,
        // and Ana is the only client.
        QVERIFY(!a.porId("remoto"));
        QCOMPARE(a.cursor(), 4);
        QCOMPARE(a.lista("cliente").size(), 1);
    }

    // The copy is checked before anything is replaced: the client in memory stays and no set-aside
    // file appears in the data folder.
    void elProgramaNoRestauraLoQueNoEsUnaCopia() {
        Almacen& a = Almacen::yo();
        const QString laCopia = m_entorno->raiz() + "/package.json";
        escribir(laCopia, R"({"name":"web","version":"1.0.0"})");
        const Restauracion r = restaurarEnElPrograma(laCopia);
        QCOMPARE(r.error, QStringLiteral("no es una copia de la agenda"));
        QCOMPARE(a.lista("cliente").size(), 1);
        QVERIFY(QDir(datos()).entryList({"*antes-de-restaurar*"}).isEmpty());
    }
};

// Like the companies test, it needs no graphical interface, and the include after it brings in the
// moc code of the class above.
QTEST_GUILESS_MAIN(TestCopiaAgenda)
#include "test_copia_agenda.moc"
