// agenda_util importar FICHERO [AGENDA] [--simular]: the real command on files.
#include "apoyo/ejecucion.h"
#include "apoyo/entorno_prueba.h"
#include "datos/almacen.h"
#include "datos/cerrojo_agenda.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Runs the agenda_util program on CSV files and agendas in each test's own folder, then checks its
// exit code, its output and the agenda left on disk. Tests that need an existing agenda first
// import a one-client CSV, keep the bytes with leer() and compare them after a run that must
// change nothing. Where records matter, the test loads the file into its own Almacen, a single
// shared instance, so it must be reset between two agendas. The last test chains generar, exportar
// and two imports to show that client fields survive the trip.
Ejecucion ejecutar(const QStringList& args) {
    return ejecutarPrograma(QStringLiteral("agenda_util"), args);
}

// A file that cannot be opened and an empty one both give an empty array, so comparing two reads
// means something only when the first is known to hold data.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns the path it was given so that a call can sit inside the argument list of ejecutar().
// Truncating drops earlier content when a path is written again.
QString escribir(const QString& ruta, const QByteArray& b) {
    QFile f(ruta);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(b);
    return ruta;
}

// Three rows for three outcomes: Ana brings a client and policy H-1, Luis a client with no policy,
// and the last row has policy V-9 but no client, so it is omitted. That gives 2 new clients, 1 new
// policy and 1 omitted row.
const QByteArray kCsv = "Nombre;DNI;Ramo;Póliza\nAna;1A;Hogar;H-1\nLuis;2B;;\n;;Vida;V-9\n";

} // namespace

class TestAgendaUtilImportar : public QObject {
    Q_OBJECT

private slots:
    void importaYDiceCuanto() {
        EntornoPrueba e;
        const QString csv = escribir(e.raiz() + "/cartera.csv", kCsv);
        const QString agenda = e.raiz() + "/agenda.json";
        const Ejecucion r = ejecutar({"importar", csv, agenda});
        QCOMPARE(r.salida, 0);
        // The whole line is compared, so the order of the keys is part of what the command
        // promises.
        QCOMPARE(r.out.trimmed(),
                 QStringLiteral(R"({"clientesNuevos":2,"clientesActualizados":0,"polizasNuevas":1,)"
                                R"("polizasActualizadas":0,"filasOmitidas":1})"));
        // Loads into this process what the command wrote, so the counts come from the file itself
        // and not only from the printed summary.
        Almacen::yo().cargarDe(agenda);
        QCOMPARE(Almacen::yo().lista("cliente").size(), 2);
        QCOMPARE(Almacen::yo().lista("poliza").size(), 1);
        // Again: nothing new.
        const Ejecucion otra = ejecutar({"importar", csv, agenda});
        QCOMPARE(otra.salida, 0);
        // The text stops after polizasNuevas, so whether the known policy counts as updated is
        // left open here.
        QVERIFY(otra.out.contains(
            QStringLiteral(R"("clientesNuevos":0,"clientesActualizados":0,"polizasNuevas":0)")));
    }

    void simularNoEscribe() {
        EntornoPrueba e;
        const QString agenda = e.raiz() + "/agenda.json";
        QCOMPARE(ejecutar({"importar", escribir(e.raiz() + "/uno.csv", "Nombre\nEva\n"), agenda}).salida, 0);
        const QByteArray antes = leer(agenda);
        // Without this check, an agenda that could not be read would equal another unreadable one
        // and the comparison below would prove nothing.
        QVERIFY(!antes.isEmpty());
        const Ejecucion r = ejecutar({"importar", escribir(e.raiz() + "/c.csv", kCsv), agenda, "--simular"});
        QCOMPARE(r.salida, 0);
        // The dry run reports the count a real import would give: Ana and Luis are new beside Eva.
        QVERIFY(r.out.contains(QStringLiteral(R"("clientesNuevos":2)")));
        QCOMPARE(leer(agenda), antes);
        // Nor makes an agenda that is not there.
        const QString nueva = e.raiz() + "/nueva.json";
        QCOMPARE(ejecutar({"importar", e.raiz() + "/c.csv", nueva, "--simular"}).salida, 0);
        QVERIFY(!QFile::exists(nueva));
    }

    void ficheroQueNoSeLee_data() {
        QTest::addColumn<QByteArray>("contenido"); // empty name: missing
        // The length is explicit because the data ends in three zero bytes; without it the array
        // would stop at the first of them and hold 8 bytes instead of 11.
        QTest::newRow("imagen") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
        QTest::newRow("no existe") << QByteArray();
    }
    void ficheroQueNoSeLee() {
        QFETCH(QByteArray, contenido);
        EntornoPrueba e;
        const QString agenda = e.raiz() + "/agenda.json";
        QCOMPARE(ejecutar({"importar", escribir(e.raiz() + "/uno.csv", "Nombre\nEva\n"), agenda}).salida, 0);
        const QByteArray antes = leer(agenda);
        const QString ruta = e.raiz() + "/hoja.xlsx";
        // The empty row writes nothing, so the command gets a path where no file exists.
        if (!contenido.isEmpty()) escribir(ruta, contenido);
        const Ejecucion r = ejecutar({"importar", ruta, agenda});
        QCOMPARE(r.salida, 1);
        // Nothing goes to standard output on failure, so a caller reading the counts cannot
        // mistake an error for a result.
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith(QStringLiteral("No se puede importar ")));
        QCOMPARE(leer(agenda), antes);
    }

    // While the program holds the agenda the command leaves it alone.
    void rehusaConLaAgendaAbierta() {
        EntornoPrueba e;
        const QString agenda = e.raiz() + "/agenda.json";
        QCOMPARE(ejecutar({"importar", escribir(e.raiz() + "/uno.csv", "Nombre\nEva\n"), agenda}).salida, 0);
        const QByteArray antes = leer(agenda);
        QString motivo;
        // The result must stay in scope while the command runs: this process is then the one
        // holding the agenda, and the command has to fail with 1.
        const auto cerrojo = tomarAgendaParaEscribir(agenda, &motivo);
        QVERIFY2(cerrojo, qPrintable(motivo));
        const Ejecucion r = ejecutar({"importar", escribir(e.raiz() + "/c.csv", kCsv), agenda});
        QCOMPARE(r.salida, 1);
        QCOMPARE(leer(agenda), antes);
    }

    // A generated agenda exported by the tool and imported into an empty one.
    void idaYVuelta() {
        EntornoPrueba e;
        const QString origen = e.raiz() + "/origen.json";
        QCOMPARE(ejecutar({"generar", "400", origen, "--semilla", "3"}).salida, 0);
        // exportar is given no destination below, so the Documents folder is made beforehand.
        QDir().mkpath(qEnvironmentVariable("USERPROFILE") + "/Documents");
        const Ejecucion ex = ejecutar({"exportar", origen});
        QCOMPARE(ex.salida, 0);
        const QStringList ficheros = ex.out.trimmed().split('\n');
        // Guards the two indexes used below. Each path is trimmed later because splitting at the
        // newline can leave a carriage return.
        QCOMPARE(ficheros.size(), 2);
        const QString destino = e.raiz() + "/destino.json";
        const Ejecucion c = ejecutar({"importar", ficheros[0].trimmed(), destino});
        QCOMPARE(c.salida, 0);
        QVERIFY(c.out.contains(QStringLiteral(R"("filasOmitidas":0)")));
        QCOMPARE(ejecutar({"importar", ficheros[1].trimmed(), destino}).salida, 0);
        Almacen::yo().cargarDe(origen);
        QList<QStringList> antes;
        // Names and surnames are trimmed on this side only: the imported agenda must already hold
        // them without outer spaces, while the other fields must match exactly.
        for (const RegistroPtr& r : Almacen::yo().lista("cliente"))
            antes << QStringList{r->s("nombre").trimmed(),
                                 r->s("apellidos").trimmed(),
                                 r->s("dni"),
                                 r->s("telefono"),
                                 r->s("email"),
                                 r->s("cp"),
                                 r->s("fechaNacimiento")};
        const int polizasAntes = int(Almacen::yo().lista("poliza").size());
        // Both agendas go through the same Almacen, so it is emptied first; otherwise records of
        // the origin could be counted as imported.
        Almacen::reiniciar();
        Almacen::yo().cargarDe(destino);
        QList<QStringList> despues;
        for (const RegistroPtr& r : Almacen::yo().lista("cliente"))
            despues << QStringList{r->s("nombre"),         r->s("apellidos"), r->s("dni"),
                                   r->s("telefono"),       r->s("email"),     r->s("cp"),
                                   r->s("fechaNacimiento")};
        // Compares lists, so the clients must come back in the same order too. Policies are
        // compared only by number.
        QCOMPARE(despues, antes);
        QCOMPARE(int(Almacen::yo().lista("poliza").size()), polizasAntes);
    }
};

QTEST_GUILESS_MAIN(TestAgendaUtilImportar)
#include "test_agenda_util_importar.moc"
