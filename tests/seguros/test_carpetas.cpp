/*
 * Checks how a client gets a folder under the base folder: cleaning the text, composing the name,
 * fixing it in the record, creating the folder and copying files into it. rutaCarpeta only works
 * out the path, while asegurarCarpeta also creates the folder and saves its name under "carpeta",
 * so tests read the client again with porId when they need the saved state. Names and identifiers
 * brought from elsewhere must still give a folder directly below the base, and dentroDeCarpetaBase
 * is tested on real links for the same purpose. Tests that use the store build their own
 * EntornoPrueba, so they don't depend on each other's order.
 */
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "seguros/carpetas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Replaces any earlier content; the parent folder must already exist. The file is closed when f
// goes out of scope, so its content can be read straight after the call. A failed QVERIFY returns
// from this helper only, and the calling test goes on, marked as failed.
void escribir(const QString& ruta, const QByteArray& contenido) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

// The marker text tells a file that cannot be opened from an empty one, so a missing copy shows up
// clearly in the comparison.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// The paths under test use the platform's own separator, so expected values are joined with it
// instead of a fixed "/".
QString sep() {
    return QString(QDir::separator());
}

} // namespace

class TestCarpetas : public QObject {
    Q_OBJECT

private slots:
    // Forbidden and control characters become blanks, runs of blanks shrink to one, and blanks at
    // both ends and dots at the end are dropped. No separator survives, so the result is at most
    // one path component.
    void limpiar_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("limpio");
        QTest::newRow("barra y dos puntos") << "A/B:C"
                                            << "A B C";
        QTest::newRow("todos los prohibidos") << "a<b>c:d\"e/f\\g|h?i*j"
                                              << "a b c d e f g h i j";
        QTest::newRow("control") << QString("a") + QChar(1) + "b" + QChar(31) + "c\td"
                                 << "a b c d";
        QTest::newRow("blancos seguidos") << "  A   B  "
                                          << "A B";
        QTest::newRow("puntos al final") << "S.L..."
                                         << "S.L";
        // Dots and blanks are stripped from the end together: removing only one kind once would
        // leave "ACME . .".
        QTest::newRow("puntos y blancos al final") << "ACME . . ."
                                                   << "ACME";
        // The result can be empty, so whoever builds a folder name from it needs a fallback.
        QTest::newRow("solo puntos") << "..."
                                     << "";
        // Leading dots stay, but without the separators ".. .. Windows" is an ordinary name and
        // climbs nowhere.
        QTest::newRow("subir carpetas") << "..\\..\\Windows"
                                        << ".. .. Windows";
        QTest::newRow("ruta absoluta") << "/etc/passwd"
                                       << "etc passwd";
        QTest::newRow("unidad") << "C:\\Users"
                                << "C Users";
        QTest::newRow("tildes intactas") << "NÚÑEZ, JOSÉ - 1X"
                                         << "NÚÑEZ, JOSÉ - 1X";
        QTest::newRow("vacío") << ""
                               << "";
    }
    void limpiar() {
        QFETCH(QString, texto);
        QFETCH(QString, limpio);
        QCOMPARE(limpiarNombreCarpeta(texto), limpio);
    }

    void nombreNuevo_data() {
        QTest::addColumn<QString>("datos");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("particular") << R"({"nombre":"Ana","apellidos":"García López","dni":"12345678z"})"
                                    << "GARCÍA LÓPEZ, ANA - 12345678Z";
        // The name loses its final dot before the DNI is joined on: "S.L." gives "S.L - B1".
        // Cleaning only the joined text would keep that dot, as it would no longer be at the end.
        QTest::newRow("barra y dos puntos")
            << R"({"tipoCliente":"Empresa","nombre":"Bar/Café: Sol  S.L.","dni":"b1"})"
            << "BAR CAFÉ SOL S.L - B1";
        QTest::newRow("nombre vacío") << R"({"nombre":"??","dni":"x-1"})"
                                      << "CLIENTE - X-1";
        // With no DNI, the last piece of the identifier after a hyphen tells clients of the same
        // name apart. It keeps its lower case, while name and DNI go to upper case.
        QTest::newRow("sin dni") << R"({"nombre":"Luis"})"
                                 << "LUIS - 0a1b2c3d";
    }
    void nombreNuevo() {
        QFETCH(QString, datos);
        QFETCH(QString, nombre);
        // Built by hand, without the store: the name depends only on the record's id and data.
        Registro c;
        c.id = "abcdef123456-m1x2y3-0a1b2c3d";
        c.datos = json::parse(aStd(datos)).as_object();
        QCOMPARE(nombreCarpetaNueva(c), nombre);
    }

    // The folder name is settled the first time asegurarCarpeta runs and then read from the
    // record, so files already in the folder stay reachable after the client is renamed.
    void rutaYNombreFijo() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const QString base = a.carpetaBase();
        const RegistroPtr c = a.guardar("cliente", json::object{{"nombre", "Ana"}, {"dni", "1X"}});
        QCOMPARE(rutaCarpeta(*c), base + sep() + "ANA - 1X");
        QVERIFY(!QDir(base).exists()); // only a name: nothing made
        const QString ruta = asegurarCarpeta(*c);
        QCOMPARE(ruta, base + sep() + "ANA - 1X");
        QVERIFY(QDir(ruta).exists());
        // The record in c was taken before the name was saved, so the current one is fetched from
        // the store.
        const RegistroPtr guardado = a.porId(c->id);
        QCOMPARE(guardado->s("carpeta"), QStringLiteral("ANA - 1X"));
        // Saving the folder name counts as a change to the client and leaves the record marked as
        // changed.
        QVERIFY(guardado->sucio);
        // Renaming the client does not move its folder.
        json::object d = guardado->datos;
        d["nombre"] = "Ana María";
        const RegistroPtr renombrado = a.guardar("cliente", d, c->id);
        QCOMPARE(rutaCarpeta(*renombrado), ruta);
        QCOMPARE(asegurarCarpeta(*renombrado), ruta);
        // An equal mod shows that the second call found the name already there and did not save
        // the record again.
        QCOMPARE(a.porId(c->id)->mod, renombrado->mod); // nothing saved again
    }

    void carpetaAjenaNoSaleDeLaBase_data() {
        QTest::addColumn<QString>("carpeta");
        QTest::addColumn<QString>("dni");
        QTest::addColumn<QString>("id"); // empty: one made by the store
        QTest::addColumn<QString>("usada");
        QTest::newRow("subir con barras inversas") << "..\\..\\Windows"
                                                   << "1X" << QString() << ".. .. Windows";
        QTest::newRow("subir con barras") << "../../etc"
                                          << "1X" << QString() << ".. .. etc";
        // ".." cleans to nothing, so the stored name is ignored and a new one is made from the
        // client's name and DNI. The rows for "." and for blanks end the same way.
        QTest::newRow("punto punto") << ".."
                                     << "1X" << QString() << "ANA - 1X";
        QTest::newRow("punto") << "."
                               << "1X" << QString() << "ANA - 1X";
        QTest::newRow("absoluta") << "/tmp/fuera"
                                  << "1X" << QString() << "tmp fuera";
        QTest::newRow("unidad de Windows") << "C:\\Windows\\System32"
                                           << "1X" << QString() << "C Windows System32";
        QTest::newRow("solo blancos") << "   "
                                      << "1X" << QString() << "ANA - 1X";
        // A usable stored name wins over the one the client's data would give, "ANA - 1X".
        QTest::newRow("normal") << "ANA GIL - 2Y"
                                << "1X" << QString() << "ANA GIL - 2Y";
        // Without a DNI the name ends with the last piece of the identifier, which another
        // computer may have made with anything in it.
        QTest::newRow("id con barras y sin DNI") << ""
                                                 << ""
                                                 << "abcdef123456-m1x2y3-Y/../../../../fuera"
                                                 << "ANA - Y .. .. .. .. fuera";
        // Split at hyphens, the last piece is "..\..\fuera"; its backslashes become blanks, giving
        // ".. .. fuera".
        QTest::newRow("id con barras inversas") << ""
                                                << ""
                                                << "a-b-..\\..\\fuera"
                                                << "ANA - .. .. fuera";
        // The last piece ".." cleans to nothing, and the blank left after the hyphen is trimmed,
        // so the name ends as "ANA -".
        QTest::newRow("id que acaba en punto punto") << ""
                                                     << ""
                                                     << "a-b-.."
                                                     << "ANA -";
        // An identifier without hyphens is its own last piece: "/etc" becomes "etc".
        QTest::newRow("id absoluto") << ""
                                     << ""
                                     << "/etc"
                                     << "ANA - etc";
    }
    void carpetaAjenaNoSaleDeLaBase() {
        QFETCH(QString, carpeta);
        QFETCH(QString, dni);
        QFETCH(QString, id);
        QFETCH(QString, usada);
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const QString base = a.carpetaBase();
        // As a synchronisation would bring it from another computer.
        json::object datos{{"nombre", "Ana"}};
        // Empty columns leave the key out of the record altogether, so these rows cover a missing
        // value, not an empty one.
        if (!dni.isEmpty()) datos["dni"] = aJ(dni);
        if (!carpeta.isEmpty()) datos["carpeta"] = aJ(carpeta);
        const RegistroPtr c = a.guardar("cliente", datos, id);
        QCOMPARE(rutaCarpeta(*c), base + sep() + usada);
        const QString ruta = asegurarCarpeta(*c);
        QCOMPARE(ruta, base + sep() + usada);
        // The parent of the folder must be the base itself: not merely somewhere below it, but
        // exactly one level down.
        QCOMPARE(QFileInfo(ruta).absolutePath(), QFileInfo(base).absoluteFilePath());
        QVERIFY(dentroDeCarpetaBase(ruta, base));
        const QString origen = e.raiz() + "/nota.txt";
        escribir(origen, "hola");
        // Copying goes through the same name as asegurarCarpeta, so the file must land in the
        // folder checked above.
        const CopiaCarpeta copia = copiarACarpeta(*a.porId(c->id), {origen});
        QVERIFY(copia.ok());
        QCOMPARE(copia.copiados, QStringList{ruta + sep() + "nota.txt"});
        // Nothing was written outside the base folder.
        QDir raiz(e.raiz());
        // entryList sorts by name, so the expected order is fixed. A folder that escaped to this
        // level, such as "fuera" or "etc", would appear as an extra entry.
        QCOMPARE(raiz.entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"appdata", "nota.txt", "perfil"}));
    }

    // Inside the base folder once every link on the way is followed.
    void dentroDeLaBase_data() {
        QTest::addColumn<QString>("ruta"); // under the test's root; "base" is the base folder
        QTest::addColumn<bool>("dentro");
        QTest::newRow("un documento") << "base/ANA - 1X/a.pdf" << true;
        // A path need not exist to count as inside, so it can be checked before the folder is
        // made.
        QTest::newRow("una carpeta que aún no existe") << "base/NUEVO - 2Y" << true;
        QTest::newRow("dentro de una que aún no existe") << "base/NUEVO - 2Y/x/y.pdf" << true;
        // Inside means strictly below: the base folder does not contain itself.
        QTest::newRow("la base misma") << "base" << false;
        QTest::newRow("subiendo") << "base/ANA - 1X/../../fuera/secreto.txt" << false;
        // "base-bis" starts with the text "base", so a plain prefix comparison without a separator
        // would wrongly accept it.
        QTest::newRow("al lado, con el mismo principio") << "base-bis/a.pdf" << false;
        QTest::newRow("enlace a un fichero de fuera") << "base/ANA - 1X/enlace.pdf" << false;
        QTest::newRow("enlace a una carpeta de fuera") << "base/ENLAZADA" << false;
        QTest::newRow("a través del enlace") << "base/ENLAZADA/secreto.txt" << false;
        // The link sits inside the base but its target, which does not exist, would be outside.
        // Judging it only by where the link stands would accept it.
        QTest::newRow("enlace roto") << "base/ANA - 1X/roto.pdf" << false;
        // A link is not refused for being one; what counts is that its target lies inside.
        QTest::newRow("enlace a otro documento de dentro") << "base/ANA - 1X/copia.pdf" << true;
        QTest::newRow("la base a través de un enlace") << "enlace-base/ANA - 1X/a.pdf" << true;
    }
    void dentroDeLaBase() {
        QFETCH(QString, ruta);
        QFETCH(bool, dentro);
        // No EntornoPrueba is needed, as the base folder is passed as an argument. The whole tree
        // is deleted when raiz goes out of scope.
        QTemporaryDir raiz;
        const QString r = raiz.path() + "/";
        QVERIFY(QDir().mkpath(r + "base/ANA - 1X"));
        QVERIFY(QDir().mkpath(r + "fuera"));
        QVERIFY(QDir().mkpath(r + "base-bis"));
        escribir(r + "base/ANA - 1X/a.pdf", "a");
        escribir(r + "base-bis/a.pdf", "a");
        escribir(r + "fuera/secreto.txt", "s");
        // QFile::link takes the target first and the name of the new link second.
        QVERIFY(QFile::link(r + "fuera/secreto.txt", r + "base/ANA - 1X/enlace.pdf"));
        QVERIFY(QFile::link(r + "fuera", r + "base/ENLAZADA"));
        // Nothing creates no-existe.pdf, so this link stays broken on purpose.
        QVERIFY(QFile::link(r + "no-existe.pdf", r + "base/ANA - 1X/roto.pdf"));
        QVERIFY(QFile::link(r + "base/ANA - 1X/a.pdf", r + "base/ANA - 1X/copia.pdf"));
        QVERIFY(QFile::link(r + "base", r + "enlace-base"));
        QCOMPARE(dentroDeCarpetaBase(r + ruta, r + "base"), dentro);
        // The base folder given through a link of its own is the same base folder.
        QCOMPARE(dentroDeCarpetaBase(r + ruta, r + "enlace-base"), dentro);
    }

    // A copy never replaces a file already in the folder: it takes the first free number from (2)
    // on. The files prepared here cover an extension, no extension, a leading dot and two dots.
    void copias() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const RegistroPtr c = a.guardar("cliente", json::object{{"nombre", "Ana"}, {"dni", "1X"}});
        const QString carpeta = asegurarCarpeta(*c);
        escribir(carpeta + "/poliza.pdf", "viejo");
        escribir(carpeta + "/poliza (2).pdf", "viejo 2");
        escribir(carpeta + "/LEEME", "viejo");
        escribir(carpeta + "/.perfil", "viejo");
        QDir(e.raiz()).mkpath("origen/sub");
        const QString o = e.raiz() + "/origen/";
        escribir(o + "poliza.pdf", "nuevo");
        escribir(o + "LEEME", "sin punto");
        escribir(o + ".perfil", "punto inicial");
        escribir(o + "a.tar.gz", "dos puntos");
        // The missing file and the folder "sub" are skipped without an error, so seven sources
        // give five copies. "poliza.pdf" is listed twice to show that a copy made in this same
        // call also counts as a taken name.
        const CopiaCarpeta r =
            copiarACarpeta(*a.porId(c->id), {o + "poliza.pdf", o + "no-existe.doc", o + "LEEME", o + "sub",
                                             o + ".perfil", o + "a.tar.gz", o + "poliza.pdf"});
        QVERIFY2(r.ok(), qPrintable(r.error));
        const QString s = carpeta + sep();
        // The number goes before the extension: with the plain name and (2) taken, the first copy
        // becomes (3) and the repeated one (4). "LEEME" has no extension and the dot of ".perfil"
        // starts the name, so both get the number at the end. "a.tar.gz" meets no clash and keeps
        // its name.
        QCOMPARE(r.copiados, (QStringList{s + "poliza (3).pdf", s + "LEEME (2)", s + ".perfil (2)",
                                          s + "a.tar.gz", s + "poliza (4).pdf"}));
        QCOMPARE(leer(carpeta + "/poliza.pdf"), QByteArray("viejo"));
        QCOMPARE(leer(carpeta + "/poliza (3).pdf"), QByteArray("nuevo"));
        QCOMPARE(leer(carpeta + "/LEEME (2)"), QByteArray("sin punto"));
        QCOMPARE(leer(carpeta + "/.perfil (2)"), QByteArray("punto inicial"));
        QVERIFY(QFile::exists(o + "poliza.pdf")); // sources stay
    }

    void copiaQueFalla() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        // The base folder cannot be made: a file stands where it should be.
        escribir(e.raiz() + "/bloqueo", "x");
        // Puts the base folder below the plain file "bloqueo", so creating it fails whatever the
        // permissions are.
        a.guardarLocal("carpetaBase", QDir::toNativeSeparators(e.raiz() + "/bloqueo/Clientes"));
        const RegistroPtr c = a.guardar("cliente", json::object{{"nombre", "Ana"}});
        escribir(e.raiz() + "/doc.txt", "x");
        // An empty path is how asegurarCarpeta reports that the folder could not be made.
        QCOMPARE(asegurarCarpeta(*c), QString());
        // The name is saved even though the folder could not be made, so a later attempt uses the
        // same one.
        QCOMPARE(a.porId(c->id)->s("carpeta"),
                 QStringLiteral("ANA - ") + c->id.split('-').last()); // name kept
        // A failure to make the folder stops the copy as a whole: it gives an error naming the
        // base folder and an empty list of copies.
        const CopiaCarpeta r = copiarACarpeta(*c, {e.raiz() + "/doc.txt"});
        QVERIFY(!r.ok());
        QCOMPARE(r.error, "No se puede crear la carpeta del cliente en " + a.carpetaBase());
        QVERIFY(r.copiados.isEmpty());
    }

    // Of three clients, one already has its folder and one is deleted, so only "DOS - 2" is
    // created and counted. A second run finds nothing to do and returns 0 with no error.
    void crearLasQueFaltan() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const RegistroPtr uno = a.guardar("cliente", json::object{{"nombre", "Uno"}, {"dni", "1"}});
        a.guardar("cliente", json::object{{"nombre", "Dos"}, {"dni", "2"}});
        const RegistroPtr borrado = a.guardar("cliente", json::object{{"nombre", "Tres"}, {"dni", "3"}});
        a.borrar(borrado->id);
        QVERIFY(!asegurarCarpeta(*uno).isEmpty());
        CreacionCarpetas r = crearCarpetasQueFaltan();
        QVERIFY(r.error.isEmpty());
        QCOMPARE(r.creadas, 1);
        QVERIFY(QDir(a.carpetaBase() + "/DOS - 2").exists());
        QVERIFY(!QDir(a.carpetaBase() + "/TRES - 3").exists());
        r = crearCarpetasQueFaltan();
        QCOMPARE(r.creadas, 0);
        QVERIFY(r.error.isEmpty());
    }

    // An existence check that fails is not taken as "the folder is missing": the run stops there
    // with an error. The count keeps what was done before, so "UNO - 1" exists and counts as 1,
    // while "TRES - 3", saved after the faulty client, is never reached.
    void comprobacionQueFallaDetiene() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.guardar("cliente", json::object{{"nombre", "Uno"}, {"dni", "1"}});
        // A name longer than any file system allows: the existence test itself fails.
        a.guardar("cliente", json::object{{"nombre", aJ(QString(300, 'A'))}, {"dni", "2"}});
        a.guardar("cliente", json::object{{"nombre", "Tres"}, {"dni", "3"}});
        const CreacionCarpetas r = crearCarpetasQueFaltan();
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(r.creadas, 1);
        QVERIFY(QDir(a.carpetaBase() + "/UNO - 1").exists());
        QVERIFY(!QDir(a.carpetaBase() + "/TRES - 3").exists());
    }
};

QTEST_GUILESS_MAIN(TestCarpetas)
#include "test_carpetas.moc"
