// agenda_util calendario and exportar --xlsx: the real commands on a generated agenda, the .ics
// read by a second parser (Python's icalendar) as well as by libical.
#include "apoyo/ejecucion.h"
#include "apoyo/entorno_prueba.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <libical/ical.h>

namespace {

Ejecucion ejecutar(const QStringList& args) {
    return ejecutarPrograma(QStringLiteral("agenda_util"), args);
}

// Run with python3 -c, so sys.argv[1] is the path of the .ics. It prints a single JSON object with
// the counts, the number of distinct UIDs, the events that repeat and the time zones; an event
// whose start has no TZID adds an empty string to "zonas".
const char* const kLectorIcs = R"(
import json, sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
eventos = [c for c in cal.walk('VEVENT')]
tareas = [c for c in cal.walk('VTODO')]
uids = [str(c['UID']) for c in eventos + tareas]
zonas = set(c['DTSTART'].params.get('TZID', '') for c in eventos)
print(json.dumps({'eventos': len(eventos), 'tareas': len(tareas), 'unicos': len(set(uids)),
                  'repiten': sum(1 for c in eventos if 'RRULE' in c),
                  'zonas': sorted(zonas), 'vtimezone': [str(z['TZID']) for z in cal.walk('VTIMEZONE')]}))
)";

} // namespace

// The agenda is generated once and shared by all the tests, which run the program as a separate
// process and judge it by its exit code, its two outputs and the files it names.
class TestAgendaUtilCalendario : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_e;
    QString m_agenda;

private slots:
    // Runs once before the first test; if a check fails here, Qt Test does not run the others,
    // which would have no agenda to work on.
    void initTestCase() {
        m_e = std::make_unique<EntornoPrueba>();
        m_agenda = m_e->raiz() + "/agenda.json";
        const Ejecucion g = ejecutar({"generar", "300", m_agenda, "--semilla", "7", "--secciones", "60"});
        QCOMPARE(g.salida, 0);
        // The folder is made inside the environment's user profile before the commands under test
        // run.
        QVERIFY(QDir().mkpath(qEnvironmentVariable("USERPROFILE") + "/Documents"));
    }
    // The environment must last until the final test, because the shared agenda lives in its
    // folder.
    void cleanupTestCase() { m_e.reset(); }

    void calendario() {
        const Ejecucion e = ejecutar({"calendario", m_agenda, "--meses", "6"});
        QVERIFY2(e.salida == 0, qPrintable(e.err));
        // The command answers with the path of the file it wrote; trimming removes the line
        // ending, which would otherwise become part of the name.
        const QString ruta = e.out.trimmed();
        QVERIFY2(QFileInfo(ruta).fileName().startsWith("agenda_") && ruta.endsWith(".ics"), qPrintable(ruta));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray texto = f.readAll();

        // libical's count of each kind…
        icalcomponent* cal = icalparser_parse_string(texto.constData());
        // The parser returns null when it can make nothing of the text, and the counts below need
        // a component.
        QVERIFY(cal);
        const int eventos = icalcomponent_count_components(cal, ICAL_VEVENT_COMPONENT);
        const int tareas = icalcomponent_count_components(cal, ICAL_VTODO_COMPONENT);
        // Freed before the checks, since a failing QVERIFY returns from the function at once and
        // would skip it.
        icalcomponent_free(cal);
        QVERIFY(eventos > 50);
        QVERIFY(tareas > 0);

        // …is what a second reader finds, every UID once, every time in Madrid's zone.
        QProcess p;
        p.start("/usr/bin/python3", {"-c", QString::fromUtf8(kLectorIcs), ruta});
        QVERIFY(p.waitForFinished(60000));
        // Only the missing Python module skips the test, and that also skips the comparison of two
        // runs further down. Any other error of the script goes on to fail at the exit code.
        if (p.exitCode() != 0 && p.readAllStandardError().contains("No module named 'icalendar'"))
            QSKIP("python3-icalendar no está instalado");
        QCOMPARE(p.exitCode(), 0);
        const QJsonObject py = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(py["eventos"].toInt(), eventos);
        QCOMPARE(py["tareas"].toInt(), tareas);
        // UIDs are gathered from events and tasks together, so an event and a task sharing one
        // would also make this number fall short.
        QCOMPARE(py["unicos"].toInt(), eventos + tareas);
        QVERIFY(py["repiten"].toInt() > 0);
        QCOMPARE(py["vtimezone"].toVariant().toStringList(), QStringList{"Europe/Madrid"});
        // An empty zone is accepted because a start that is only a date, as in an all-day event,
        // carries no TZID.
        for (const QString& z : py["zonas"].toVariant().toStringList())
            QVERIFY2(z.isEmpty() || z == "Europe/Madrid", qPrintable(z));

        // The same agenda and period again: the same entries.
        const Ejecucion otra = ejecutar({"calendario", m_agenda, "--meses", "6"});
        QCOMPARE(otra.salida, 0);
        QVERIFY(f.seek(0));
        // DTSTAMP records when the entry was written out, so it can differ between two runs of the
        // same agenda. All other lines are kept, and comparing the lists requires them in the same
        // order.
        auto sinSellos = [](QByteArray t) {
            QList<QByteArray> l = t.split('\n');
            l.removeIf([](const QByteArray& x) { return x.startsWith("DTSTAMP:"); });
            return l;
        };
        QFile g(otra.out.trimmed());
        QVERIFY(g.open(QIODevice::ReadOnly));
        // The first text was read into memory before the second run, so the comparison holds even
        // if both runs write to the same path.
        QCOMPARE(sinSellos(g.readAll()), sinSellos(texto));
    }

    // Exit code 1 stands for a value that is not valid, and 2 for a command line that cannot be
    // understood, such as a missing value or an unknown option. The cases 0 and 121 lie just
    // outside the accepted 1 to 120.
    void argumentos_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("salida");
        QTest::addColumn<QString>("error");
        QTest::newRow("fecha al revés") << QStringList{"--desde", "07/03/2025"} << 1
                                        << "Fecha no válida: 07/03/2025 (se escribe AAAA-MM-DD)";
        // Well formed but not a day of the calendar, so checking the pattern alone would let it
        // through.
        QTest::newRow("fecha imposible")
            << QStringList{"--desde", "2025-02-30"} << 1 << "Fecha no válida: 2025-02-30";
        QTest::newRow("cero meses") << QStringList{"--meses", "0"} << 1 << "Meses no válidos: 0 (de 1 a 120)";
        QTest::newRow("demasiados meses") << QStringList{"--meses", "121"} << 1 << "Meses no válidos: 121";
        QTest::newRow("meses en letra") << QStringList{"--meses", "seis"} << 1 << "Meses no válidos: seis";
        QTest::newRow("sin valor") << QStringList{"--meses"} << 2 << "falta el valor de --meses";
        QTest::newRow("opción desconocida")
            << QStringList{"--hasta", "2025-01-01"} << 2 << "opción desconocida";
    }
    void argumentos() {
        QFETCH(QStringList, args);
        QFETCH(int, salida);
        QFETCH(QString, error);
        // The arguments go last, so in the row "sin valor" nothing follows --meses.
        const Ejecucion e = ejecutar(QStringList{"calendario", m_agenda} + args);
        QCOMPARE(e.salida, salida);
        QVERIFY2(e.err.contains(error), qPrintable(e.err));
        // Nothing on the standard output when it fails: whoever reads the path from there must not
        // take an error message for it.
        QCOMPARE(e.out, QString());
    }

    void agendaQueNoExiste() {
        const Ejecucion e = ejecutar({"calendario", m_e->raiz() + "/no/hay.json"});
        QCOMPARE(e.salida, 1);
        QVERIFY2(e.err.startsWith("No se ha podido cargar la agenda"), qPrintable(e.err));
    }

    // Without --xlsx the two text files as before; with it, the workbook as a third line.
    void exportarLibro() {
        const Ejecucion solo = ejecutar({"exportar", m_agenda});
        QCOMPARE(solo.salida, 0);
        // Trimmed before splitting, because the final line break would count as one more, empty
        // line.
        QCOMPARE(solo.out.trimmed().split('\n').size(), 2);
        const Ejecucion e = ejecutar({"exportar", m_agenda, "--xlsx"});
        QVERIFY2(e.salida == 0, qPrintable(e.err));
        const QStringList lineas = e.out.trimmed().split('\n');
        // Also makes sure that lineas[2] exists before it is used below.
        QCOMPARE(lineas.size(), 3);
        QVERIFY(QFileInfo(lineas[2]).fileName().startsWith("cartera_"));
        QFile f(lineas[2]);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(4) == QByteArray("PK\x03\x04", 4)); // a zip, as every .xlsx
        QVERIFY(f.size() > 5000);
    }
};

// No GUI application is needed here: the tests only run other programs and read files.
QTEST_GUILESS_MAIN(TestAgendaUtilCalendario)
#include "test_agenda_util_calendario.moc"
