/*
 * Checks the export of clients and policies to CSV down to the exact bytes. The tables take the
 * rules for one field separately: quoting, the apostrophe before formula-like text, and the way a
 * premium is written. The other slots use the store behind Almacen::yo(), then read the built text
 * or the two files that exportarCsv leaves in the Documents folder, clients first and policies
 * second. Each of those creates EntornoPrueba before touching the store, since it also fixes today
 * as 2025-03-07, the date in the file names and the base of the next renewal.
 */
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "seguros/exportar.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The marker keeps a missing file apart from an empty one, so a comparison with expected bytes
// fails with a clear cause.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// The three leading bytes are the UTF-8 byte order mark, by which spreadsheets recognise the
// encoding of the accents. Fields are split by semicolons, which leaves the comma free for
// decimals as in 350,5.
const QByteArray kCabeceraClientes =
    "\xEF\xBB\xBFNombre;Apellidos;Tipo;DNI;Teléfono;Móvil;Email;Dirección;CP;"
    "Población;Provincia;Nacimiento;Carné;IBAN;Profesión;Observaciones\r\n";
// The literal is cut after the mark because a hex escape takes every hex digit that follows: \xBF
// joined to the C of Cliente would read as one escape, BFC. In the clients header an N follows,
// which is no hex digit.
const QByteArray kCabeceraSeguros =
    "\xEF\xBB\xBF"
    "Cliente;DNI;Ramo;Compañía;Póliza;Estado;Efecto;Vencimiento;Próxima renovación;"
    "Renovación;Prima;Forma de pago;Matrícula;Vehículo;Conductor;Riesgo;"
    "Detalles (capitales, garantías, asegurados…);Enlace;Observaciones\r\n";

} // namespace

class TestExportar : public QObject {
    Q_OBJECT

private slots:
    void campo_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("campo");
        QTest::newRow("simple") << "Ana"
                                << "\"Ana\"";
        QTest::newRow("comillas") << "El \"Rápido\""
                                  << "\"El \"\"Rápido\"\"\"";
        QTest::newRow("punto y coma") << "a;b"
                                      << "\"a;b\"";
        // Each \n becomes a blank and each \r stays, so \r\n turns into \r and a blank.
        QTest::newRow("saltos de línea") << "uno\ndos\r\ntres"
                                         << "\"uno dos\r tres\"";
        QTest::newRow("vacío") << ""
                               << "\"\"";
        QTest::newRow("fórmula") << "=HYPERLINK(\"http://x?d=\"&D2;\"a\")"
                                 << "\"'=HYPERLINK(\"\"http://x?d=\"\"&D2;\"\"a\"\")\"";
    }
    void campo() {
        QFETCH(QString, valor);
        QFETCH(QString, campo);
        QCOMPARE(campoCsv(valor), campo);
    }

    // What a spreadsheet would run as a formula gets the apostrophe; numbers and ordinary texts
    // keep their characters.
    void formula_data() {
        // The first character decides: =, +, -, @, tab or carriage return asks for the apostrophe,
        // unless a sign begins a plain number. -12,5 and +34600111222 are numbers; +34 600 111 222
        // has blanks and -1.234,5 two separators, so both are marked. With a blank in front, as in
        // " =1", the text is left alone.
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("apostrofo");
        QTest::newRow("igual") << "=1+1" << true;
        QTest::newRow("suma de celdas") << "+A1" << true;
        QTest::newRow("teléfono con prefijo") << "+34 600 111 222" << true;
        QTest::newRow("resta") << "-2+3" << true;
        QTest::newRow("guion") << "- sin datos" << true;
        QTest::newRow("arroba") << "@SUM(A1)" << true;
        QTest::newRow("tabulador") << "\t=1" << true;
        QTest::newRow("retorno de carro") << "\r=1" << true;
        QTest::newRow("solo el signo") << "-" << true;
        QTest::newRow("negativo") << "-12" << false;
        QTest::newRow("negativo decimal coma") << "-12,5" << false;
        QTest::newRow("negativo decimal punto") << "-12.5" << false;
        QTest::newRow("positivo con signo") << "+3" << false;
        QTest::newRow("prefijo sin blancos") << "+34600111222" << false;
        QTest::newRow("signo y miles") << "-1.234,5" << true;
        QTest::newRow("igual en medio") << "a=b" << false;
        QTest::newRow("arroba en medio") << "ana@correo.es" << false;
        QTest::newRow("ceros delante") << "08001" << false;
        QTest::newRow("vacío") << "" << false;
        QTest::newRow("blanco delante") << " =1" << false;
    }
    void formula() {
        QFETCH(QString, valor);
        QFETCH(bool, apostrofo);
        QCOMPARE(pareceFormula(valor), apostrofo);
        // The expected field is rebuilt by hand. Swapping \n is enough because no value in the
        // table holds a quote to double.
        QString citado = valor;
        citado.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QCOMPARE(campoCsv(valor), QStringLiteral("\"%1%2\"").arg(apostrofo ? "'" : "", citado));
    }

    // A name that arrived from another PC as a live link stays text in the policies file too.
    void formulaEnElFicheroDeSeguros() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const RegistroPtr c = a.guardar(
            "cliente", json::object{{"nombre", "=HYPERLINK(\"http://x\")"}, {"telefono", "+34 600 111 222"}});
        a.guardar("poliza", json::object{{"clienteId", aJ(c->id)}, {"prima", "-12,5"}, {"numero", "@1"}});
        const QByteArray clientes = csvClientes();
        // The phone is the fifth column, after the empty surname, type and DNI; the +, with blanks
        // in the number, brings the apostrophe.
        QVERIFY(clientes.contains("\"'=HYPERLINK(\"\"http://x\"\")\";\"\";\"\";\"\";\"'+34 600 111 222\""));
        const QByteArray seguros = csvSeguros(QDate(2025, 3, 7));
        QVERIFY(seguros.contains("\"'=HYPERLINK(\"\"http://x\"\")\""));
        QVERIFY(seguros.contains("\"'@1\""));
        QVERIFY(seguros.contains("\"-12,5\""));
    }

    void almacenVacio() {
        EntornoPrueba e;
        // The export does not create this folder; without it the first write fails, as fallos()
        // checks.
        QDir().mkpath(carpetaDocumentos());
        const ResultadoExportacion r = exportarCsv();
        QVERIFY2(r.ok(), qPrintable(r.error));
        const QString docs = qEnvironmentVariable("USERPROFILE") + QDir::separator() + "Documents";
        QCOMPARE(r.ruta, docs + QDir::separator() + "clientes_2025-03-07.csv");
        QCOMPARE(leer(r.ruta), kCabeceraClientes);
        QCOMPARE(leer(docs + "/seguros_2025-03-07.csv"), kCabeceraSeguros);
    }

    void bytesExactos() {
        EntornoPrueba e; // today 2025-03-07
        Almacen& a = Almacen::yo();
        // This record carries the awkward values: a semicolon in the address, a null date that
        // must come out as an empty field, and notes with a line break and quotes.
        const RegistroPtr ana =
            a.guardar("cliente", json::object{{"tipoCliente", "Particular"},
                                              {"nombre", "Ana"},
                                              {"apellidos", "García López"},
                                              {"dni", "12345678Z"},
                                              {"telefono", "910000000"},
                                              {"movil", "600111222"},
                                              {"email", "ana@correo.es"},
                                              {"direccion", "C/ Mayor; 3"},
                                              {"cp", "28001"},
                                              {"poblacion", "Madrid"},
                                              {"provincia", "Madrid"},
                                              {"fechaNacimiento", "1980-02-03"},
                                              {"fechaCarnet", nullptr},
                                              {"iban", "ES00"},
                                              {"profesion", "Médica"},
                                              {"notas", "Prefiere tarde\nY dice \"hola\""}});
        // For a company the surname is kept in the clients file, but the policies file names the
        // client just Bar Sol, without X.
        const RegistroPtr bar = a.guardar(
            "cliente", json::object{{"tipoCliente", "Empresa"}, {"nombre", "Bar Sol"}, {"apellidos", "X"}});
        const RegistroPtr borrado = a.guardar("cliente", json::object{{"nombre", "Borrado"}});
        a.borrar(borrado->id);
        // With an expiry of 2024-03-20 renewed yearly and today 2025-03-07, the next renewal is
        // 2025-03-20. The premium is a JSON number here and text in the next policy; both end with
        // a decimal comma.
        a.guardar("poliza", json::object{{"clienteId", aJ(ana->id)},
                                         {"ramo", "Automóvil"},
                                         {"compania", "AXA"},
                                         {"numero", "A-1"},
                                         {"estado", "Vigente"},
                                         {"efecto", "2024-03-20"},
                                         {"vencimiento", "2024-03-20"},
                                         {"renovacion", "Anual"},
                                         {"prima", 350.5},
                                         {"formaPago", "Anual"},
                                         {"matricula", "1234ABC"},
                                         {"vehiculo", "Seat"},
                                         {"garantias", json::array{"Terceros", "Lunas"}},
                                         {"enlace", "https://x"}});
        a.guardar("poliza", json::object{{"clienteId", aJ(bar->id)},
                                         {"ramo", "Hogar"},
                                         {"prima", "1.234,50"},
                                         {"vencimiento", "2027-01-01"},
                                         {"riesgo", "Local\n2"},
                                         {"capitalContinente", "150000"}});
        // Three policies that must not appear: one whose client was deleted, one whose client does
        // not exist, and one deleted itself though Ana is still there.
        a.guardar("poliza", json::object{{"clienteId", aJ(borrado->id)}, {"ramo", "Vida"}});
        a.guardar("poliza", json::object{{"clienteId", "no-existe"}, {"ramo", "Vida"}});
        const RegistroPtr pb =
            a.guardar("poliza", json::object{{"clienteId", aJ(ana->id)}, {"ramo", "Salud"}});
        a.borrar(pb->id);

        QDir().mkpath(carpetaDocumentos());
        const ResultadoExportacion r = exportarCsv();
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(leer(r.ruta),
                 kCabeceraClientes +
                     "\"Ana\";\"García López\";\"Particular\";\"12345678Z\";\"910000000\";\"600111222\";"
                     "\"ana@correo.es\";\"C/ Mayor; "
                     "3\";\"28001\";\"Madrid\";\"Madrid\";\"1980-02-03\";\"\";\"ES00\";"
                     "\"Médica\";\"Prefiere tarde Y dice \"\"hola\"\"\"\r\n"
                     "\"Bar "
                     "Sol\";\"X\";\"Empresa\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";"
                     "\"\"\r\n");
        // Here the client is written surname first. The details column gathers what the policy
        // has, joined by middle dots: plate, vehicle and guarantees for the car, risk and capital
        // for the home.
        QCOMPARE(
            leer(carpetaDocumentos() + "/seguros_2025-03-07.csv"),
            kCabeceraSeguros +
                "\"García López, "
                "Ana\";\"12345678Z\";\"Automóvil\";\"AXA\";\"A-1\";\"Vigente\";\"2024-03-20\";"
                "\"2024-03-20\";\"2025-03-20\";\"Anual\";\"350,5\";\"Anual\";\"1234ABC\";\"Seat\";\"\";\"\";"
                "\"1234ABC · Seat · Terceros, Lunas\";\"https://x\";\"\"\r\n"
                "\"Bar "
                "Sol\";\"\";\"Hogar\";\"\";\"\";\"\";\"\";\"2027-01-01\";\"\";\"\";\"1234,5\";\"\";\"\";"
                "\"\";\"\";\"Local 2\";\"Local 2 · Continente 150.000,00 €\";\"\";\"\"\r\n");
    }

    void prima_data() {
        QTest::addColumn<QString>("escrita");
        QTest::addColumn<QString>("enCsv");
        // A point before three digits separates thousands, so 1.200 is 1200, while in 350.5 it
        // marks decimals. The output drops the thousands separator and trailing zeros.
        QTest::newRow("miles con punto") << "1.200"
                                         << "1200";
        QTest::newRow("miles y decimales") << "1.234,50"
                                           << "1234,5";
        QTest::newRow("punto decimal") << "350.5"
                                       << "350,5";
        QTest::newRow("coma decimal") << "99,95"
                                      << "99,95";
        QTest::newRow("entero") << "600"
                                << "600";
        QTest::newRow("con euros y blancos") << " 1.500,00 € "
                                             << "1500";
        QTest::newRow("negativa") << "-12,5"
                                  << "-12,5";
        QTest::newRow("millones") << "2.000.000"
                                  << "2000000";
        QTest::newRow("vacia") << ""
                               << "";
        QTest::newRow("texto") << "a consultar"
                               << "a consultar";
        // This is not a number, so the words stay, but the point still turns into a comma.
        QTest::newRow("texto con punto") << "aprox. 300"
                                         << "aprox, 300";
        QTest::newRow("no es un número") << "NaN"
                                         << "NaN";
    }
    void prima() {
        QFETCH(QString, escrita);
        QFETCH(QString, enCsv);
        QCOMPARE(primaCsv(escrita), enCsv);
    }

    void segundaExportacionReemplaza() {
        EntornoPrueba e;
        QDir().mkpath(carpetaDocumentos());
        QVERIFY(exportarCsv().ok());
        Almacen::yo().guardar("cliente", json::object{{"nombre", "Nuevo"}});
        const ResultadoExportacion r = exportarCsv();
        QVERIFY(r.ok());
        // Both exports fall on the same day and so on the same file name; the new client at the
        // end shows that the second one replaced the first.
        QVERIFY(leer(r.ruta).endsWith(
            "\"Nuevo\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\"\r\n"));
    }

    void fallos() {
        EntornoPrueba e;
        // No Documents folder: the first write fails and nothing is claimed.
        ResultadoExportacion r = exportarCsv();
        QVERIFY(!r.ok());
        QVERIFY(r.ruta.isEmpty());
        QVERIFY(r.error.contains("clientes_2025-03-07.csv"));
        // The policies file cannot be written (a folder stands in its place): the clients file stays.
        QDir().mkpath(carpetaDocumentos() + "/seguros_2025-03-07.csv");
        // mkpath also made the Documents folder on its way, so this time the clients file can be
        // written and the failure comes from the second one.
        r = exportarCsv();
        QVERIFY(!r.ok());
        QVERIFY(r.error.contains("seguros_2025-03-07.csv"));
        QCOMPARE(leer(carpetaDocumentos() + "/clientes_2025-03-07.csv"), kCabeceraClientes);
    }

    void sinPerfil() {
        EntornoPrueba e;
        // Environment variables belong to the whole process, so the values are saved here and put
        // back at the end for the tests that follow.
        const QByteArray perfil = qgetenv("USERPROFILE");
        const QByteArray home = qgetenv("HOME");
        qunsetenv("USERPROFILE");
#ifdef _WIN32
        QVERIFY(carpetaDocumentos().isEmpty());
        QVERIFY(!exportarCsv().ok());
#else
        // Without USERPROFILE the folder is found from HOME; pointing it at the test's own root
        // keeps the export out of the real user's folders.
        qputenv("HOME", QFile::encodeName(e.raiz()));
        const QString docs = carpetaDocumentos();
        QVERIFY(docs.startsWith(e.raiz()));
        QDir().mkpath(docs);
        const ResultadoExportacion r = exportarCsv();
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(QFileInfo(r.ruta).absolutePath(), QFileInfo(docs).absoluteFilePath());
#endif
        qputenv("USERPROFILE", perfil);
        qputenv("HOME", home);
    }
};

QTEST_GUILESS_MAIN(TestExportar)
#include "test_exportar.moc"
