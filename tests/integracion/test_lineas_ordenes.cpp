// The command lines of agenda_util and agenda_servidor, through the real programs: what each
// takes, what it refuses (exit status 2, the reason and the usage on standard error, nothing
// written), and the help on standard output.
#include "apoyo/ejecucion.h"
#include "apoyo/entorno_prueba.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// A file that can't be opened gives an empty array, just as an empty file does, so a caller that
// needs the file to exist must look for some content or check separately.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. A short write counts as failure, as does a folder that doesn't
// exist.
bool escribir(const QString& ruta, const QByteArray& b) {
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
}

// One client, "Ana", with cursor 2. The "util: comprobar" row expects these counts and this
// cursor, and the export test looks for the name, so change them together.
const QByteArray kAgenda = R"({"version":1,"servidor":"","clave":"","cursor":2,"dispositivo":"aa",)"
                           R"("ultimaSync":null,"local":{},"registros":[{"id":"c1","tipo":"cliente",)"
                           R"("datos":{"nombre":"Ana"},"mod":5,"borrado":false,"sucio":false}]})";
// Cutting the text in half leaves its braces unclosed, so it can't parse as JSON. It is built from
// kAgenda at start-up and must stay below it.
const QByteArray kDanada = kAgenda.left(kAgenda.size() / 2);

// Every file under `carpeta` with its contents.
QMap<QString, QByteArray> contenido(const QString& carpeta) {
    // Keyed by file name, so two snapshots compare equal whatever order the folder lists its files
    // in. Subfolders are not entered.
    QMap<QString, QByteArray> res;
    const QDir d(carpeta);
    // Hidden files are listed too, so a leftover whose name starts with a dot also counts as a
    // change.
    for (const QString& f : d.entryList(QDir::Files | QDir::Hidden))
        res[f] = leer(d.filePath(f));
    return res;
}

// A folder of agendas for one run: "buena.json", "danada.json", "rota.json" with a good
// "rota.json.bak"; "nueva.json" does not exist. In `args`, "%X" stands for the folder.
struct Agendas {
    // Must be declared before `carpeta`, whose initialiser calls raiz(): members are built in
    // declaration order.
    EntornoPrueba entorno;
    QString carpeta = entorno.raiz() + QStringLiteral("/agendas");

    // Stops at the first failure and returns false. "danada.json" and "rota.json" hold the same
    // cut text; only the copy beside the second tells them apart.
    bool preparar() {
        return QDir().mkpath(carpeta) && escribir(carpeta + "/buena.json", kAgenda) &&
               escribir(carpeta + "/danada.json", kDanada) && escribir(carpeta + "/rota.json", kDanada) &&
               escribir(carpeta + "/rota.json.bak", kAgenda);
    }
    // Works on its own copy of the list and replaces the mark anywhere in a word, so
    // "--base=%X/nueva.sqlite" works as well as a bare "%X/buena.json".
    QStringList argumentos(QStringList args) const {
        for (QString& a : args)
            a.replace(QStringLiteral("%X"), carpeta);
        return args;
    }
};

} // namespace

// Nearly everything is a table: Qt Test runs lineas() once for each row of lineas_data(), so a new
// case is normally just a new row. The export has a test of its own because it writes outside the
// folder of agendas and its output has to be followed to the files.
class TestLineasOrdenes : public QObject {
    Q_OBJECT

private slots:
    // `enSalida` is a pattern for standard output, `enErrores` a text that standard error holds.
    // Unless `cambia`, the folder of agendas holds exactly what it held before.
    void lineas_data() {
        // Each row streams its values in this order, and QFETCH in lineas() asks for them by these
        // names and types. A change here must be made in all three places.
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("salida");
        QTest::addColumn<QString>("enSalida");
        QTest::addColumn<QString>("enErrores");
        QTest::addColumn<bool>("cambia");
        const QString u = QStringLiteral("agenda_util");
        const QString s = QStringLiteral("agenda_servidor");
        // The usage texts are looked for inside standard error, so they need only be the beginning
        // of what is printed.
        const QString usoUtil = QStringLiteral("uso: agenda_util ORDEN [ARGUMENTOS]");
        const QString usoGenerar =
            QStringLiteral("uso: agenda_util generar N FICHERO [--semilla S] [--secciones M]");
        const QString usoServidor = QStringLiteral("uso: agenda_servidor --puerto P --base FICHERO.sqlite");

        // The brackets are escaped because this is a pattern. A dot doesn't match a line break, so
        // the group steps over whole indented lines until it reaches the one for generar.
        QTest::newRow("util: ayuda")
            << u << QStringList{"--help"} << 0
            << "^uso: agenda_util ORDEN \\[ARGUMENTOS\\]\n(  .*\n)*  generar N FICHERO" << QString() << false;
        QTest::newRow("util: ayuda, -h")
            << u << QStringList{"-h"} << 0 << "^uso: agenda_util ORDEN" << QString() << false;
        // The end of the pattern asks for spaces and then some text after "--semilla S": an option
        // listed without a description fails.
        QTest::newRow("util: ayuda de una orden")
            << u << QStringList{"generar", "--help"} << 0
            << "^uso: agenda_util generar .*\n(.*\n)*  --semilla S +\\S" << QString() << false;
        // "^$" is how the refusals say that standard output stays empty; any text there fails the
        // row.
        QTest::newRow("util: sin orden") << u << QStringList{} << 2 << "^$" << usoUtil << false;
        // Reason and usage are joined by a line break, so the usage has to come on the very next
        // line.
        QTest::newRow("util: orden desconocida")
            << u << QStringList{"generr", "3", "%X/nueva.json"} << 2 << "^$"
            << "agenda_util: orden desconocida: generr\n" + usoUtil << false;
        QTest::newRow("util: opción desconocida antes de la orden")
            << u << QStringList{"--semilla", "3"} << 2 << "^$"
            << "agenda_util: opción desconocida: --semilla" << false;
        // Once the order is known, the usage expected is that of the order, not the general one.
        QTest::newRow("util: opción mal escrita")
            << u << QStringList{"generar", "3", "%X/nueva.json", "--semila", "3"} << 2 << "^$"
            << "agenda_util: opción desconocida: --semila\n" + usoGenerar << false;
        // generar takes --semilla, so this row shows that options are checked against the order
        // given and not against one common list.
        QTest::newRow("util: opción de otra orden")
            << u << QStringList{"comprobar", "%X/buena.json", "--semilla", "3"} << 2 << "^$"
            << "agenda_util: opción desconocida: --semilla\nuso: agenda_util comprobar [FICHERO]" << false;
        QTest::newRow("util: falta el valor")
            << u << QStringList{"generar", "3", "%X/nueva.json", "--semilla"} << 2 << "^$"
            << "agenda_util: falta el valor de --semilla" << false;
        QTest::newRow("util: semilla que no es un número")
            << u << QStringList{"generar", "3", "%X/nueva.json", "--semilla", "siete"} << 2 << "^$"
            << "--semilla debe ir seguido de un número entero positivo" << false;
        // Written with "=", the value -1 is plainly part of the option and can't be read as
        // another option.
        QTest::newRow("util: secciones negativas")
            << u << QStringList{"generar", "3", "%X/nueva.json", "--secciones=-1"} << 2 << "^$"
            << "--secciones debe ir seguido de un número entero positivo" << false;
        QTest::newRow("util: N que no es un número")
            << u << QStringList{"generar", "tres", "%X/nueva.json"} << 2 << "^$"
            << "N debe ser un número entero positivo" << false;
        QTest::newRow("util: faltan argumentos")
            << u << QStringList{"generar", "3"} << 2 << "^$" << usoGenerar << false;
        QTest::newRow("util: sobra un argumento")
            << u << QStringList{"comprobar", "%X/buena.json", "otra.json"} << 2 << "^$"
            << "agenda_util: sobra el argumento otra.json\nuso: agenda_util comprobar [FICHERO]" << false;
        QTest::newRow("util: restaurar sin copia") << u << QStringList{"restaurar"} << 2 << "^$"
                                                   << "uso: agenda_util restaurar COPIA [FICHERO]" << false;
        QTest::newRow("util: generar") << u << QStringList{"generar", "3", "%X/nueva.json", "--semilla", "7"}
                                       << 0 << "^\\S*nueva.json\n$" << QString() << true;
        // Options stand both before and after the two plain arguments, so their position must not
        // matter.
        QTest::newRow("util: generar, opciones con =")
            << u << QStringList{"generar", "--semilla=7", "3", "%X/nueva.json", "--secciones=1"} << 0
            << "^\\S*nueva.json\n$" << QString() << true;
        QTest::newRow("util: comprobar")
            << u << QStringList{"comprobar", "%X/buena.json"} << 0
            << "^\\{\"registros\":1,\"por_tipo\":\\{\"cliente\":1\\}.*\"cursor\":2" << QString() << false;
        // Status 1, not 2: the command line is right and the file is what fails. lineas() later
        // puts the folder in place of "%X"; only the separator after it is converted here.
        QTest::newRow("util: comprobar una dañada")
            << u << QStringList{"comprobar", "%X/danada.json"} << 1 << "^$"
            << "No se puede usar la agenda " + QDir::toNativeSeparators("%X/danada.json: ") << false;
        // A usable copy doesn't turn the result into success, and since `cambia` is false the
        // check must not restore it either.
        QTest::newRow("util: comprobar una dañada con copia")
            << u << QStringList{"comprobar", "%X/rota.json"} << 1 << "^$"
            << "rota.json.bak se puede usar: el programa la abrirá en su lugar." << false;
        QTest::newRow("util: comprobar una que no existe")
            << u << QStringList{"comprobar", "%X/nueva.json"} << 1 << "^$"
            << "no existe el fichero" << false;

        // The usage text serves as a pattern unescaped because it has no brackets; its dot simply
        // matches itself.
        QTest::newRow("servidor: ayuda")
            << s << QStringList{"--help"} << 0 << "^" + usoServidor + ".*\n(.*\n)*  --max-mb N" << QString()
            << false;
        QTest::newRow("servidor: ayuda, -h")
            << s << QStringList{"-h"} << 0 << "^" + usoServidor << QString() << false;
        QTest::newRow("servidor: versión") << s << QStringList{"--version"} << 0
                                           << "^agenda_servidor \\d+\\.\\d+\\.\\d+\n$" << QString() << false;
        // Port and base are both given, so the mistyped option is the only reason left to refuse.
        // The unchanged folder also proves that no base was created.
        QTest::newRow("servidor: opción desconocida")
            << s << QStringList{"--puerto", "0", "--base", "%X/nueva.sqlite", "--puertp", "1"} << 2 << "^$"
            << "agenda_servidor: opción desconocida: --puertp\n" + usoServidor << false;
        QTest::newRow("servidor: argumento suelto")
            << s << QStringList{"--puerto", "0", "--base", "%X/nueva.sqlite", "suelto"} << 2 << "^$"
            << "agenda_servidor: argumento no válido: suelto" << false;
        QTest::newRow("servidor: falta el valor")
            << s << QStringList{"--base", "%X/nueva.sqlite", "--puerto"} << 2 << "^$"
            << "agenda_servidor: falta el valor de --puerto" << false;
        QTest::newRow("servidor: valor a una opción que no lleva")
            << s << QStringList{"--help=si"} << 2 << "^$"
            << "agenda_servidor: --help no lleva valor" << false;
        QTest::newRow("servidor: sin base") << s << QStringList{"--puerto", "0"} << 2 << "^$"
                                            << "agenda_servidor: faltan --puerto o --base" << false;
        // Ports end at 65535, so 70000 is a number but not a port.
        QTest::newRow("servidor: puerto no válido")
            << s << QStringList{"--puerto=70000", "--base=%X/nueva.sqlite"} << 2 << "^$"
            << "agenda_servidor: puerto no válido" << false;
        QTest::newRow("servidor: certificado sin clave")
            << s << QStringList{"--puerto", "0", "--base", "%X/nueva.sqlite", "--cert", "%X/c.pem"} << 2
            << "^$"
            << "agenda_servidor: --cert y --key van juntos" << false;
    }
    void lineas() {
        QFETCH(QString, programa);
        QFETCH(QStringList, args);
        QFETCH(int, salida);
        QFETCH(QString, enSalida);
        QFETCH(QString, enErrores);
        QFETCH(bool, cambia);
        // A new set for each row, so what one run writes can't reach the next.
        Agendas a;
        QVERIFY(a.preparar());
        // Taken after preparar() and before the run; any later and it would include the program's
        // own changes.
        const auto antes = contenido(a.carpeta);
        enErrores.replace(QStringLiteral("%X"), QDir::toNativeSeparators(a.carpeta));

        const Ejecucion e = ejecutarPrograma(programa, a.argumentos(args));
        QCOMPARE(e.salida, salida);
        // The pattern may match anywhere in the output; the rows tie it to the start with "^".
        QVERIFY2(QRegularExpression(enSalida).match(e.out).hasMatch(), qPrintable(e.out));
        // An empty `enErrores` is contained in any text, so this proves nothing for the successful
        // rows; the next check covers them by asking for no errors at all.
        QVERIFY2(e.err.contains(enErrores), qPrintable(e.err));
        if (salida == 0) QVERIFY2(e.err.isEmpty(), qPrintable(e.err));
        if (!cambia) QCOMPARE(contenido(a.carpeta), antes);
    }

    // The export writes two files and names both, one a line.
    void exportarDiceLosDosFicheros() {
        Agendas a;
        QVERIFY(a.preparar());
        const QString documentos = qEnvironmentVariable("USERPROFILE") + QStringLiteral("/Documents");
        QVERIFY(QDir().mkpath(documentos));
        const Ejecucion e = ejecutarPrograma(QStringLiteral("agenda_util"),
                                             {QStringLiteral("exportar"), a.carpeta + "/buena.json"});
        QCOMPARE(e.salida, 0);
        // Dropping empty parts removes the piece after the last line break: "a\nb\n" gives 2
        // lines, not 3.
        const QStringList lineas = e.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A failed comparison leaves the test here, which keeps the indexing below within range.
        QCOMPARE(lineas.size(), 2);
        QVERIFY2(QFileInfo(lineas[0]).fileName().startsWith("clientes_"), qPrintable(e.out));
        QVERIFY2(QFileInfo(lineas[1]).fileName().startsWith("seguros_"), qPrintable(e.out));
        // Finding the name also proves that the printed path can be opened, since leer() gives
        // nothing for one that can't.
        QVERIFY2(leer(lineas[0]).contains("Ana"), qPrintable(lineas[0]));
        QVERIFY(QFileInfo::exists(lineas[1]));
        // Counts everything in the folder, so it must start without files; a temporary file left
        // by the export would make it 3.
        QCOMPARE(QDir(documentos).entryList(QDir::Files).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLineasOrdenes)
#include "test_lineas_ordenes.moc"
