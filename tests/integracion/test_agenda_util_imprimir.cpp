// agenda_util imprimir: the real command on a real agenda file, the PDF read back with pdftotext.
#include "apoyo/ejecucion.h"
#include "apoyo/entorno_prueba.h"
#include "datos/cerrojo_agenda.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// Prints each kind of document from a small fixed agenda with agenda_util and checks the text of
// the resulting PDF. init() writes kAgenda into a new environment before every row, so rows do not
// depend on each other. documentos() runs the command while this process holds the agenda and
// checks that neither the agenda nor the folder changes beyond the new PDF. The remaining tests
// give bad arguments, a bad output name or a missing agenda, and expect exit code 1, a reason on
// standard error and no output file.
Ejecucion ejecutar(const QStringList& args) {
    return ejecutarPrograma(QStringLiteral("agenda_util"), args);
}

// Gives an empty array when the file cannot be opened, just as for an empty file.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The final dash sends the text to standard output, and -layout keeps what shares a printed line
// together. UTF-8 is requested because the expected texts hold accents and the euro sign. If
// pdftotext cannot run, the text is empty and the first expected piece fails.
QString textoPdf(const QString& ruta) {
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", ruta, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// c1 is a live client with one policy and one appointment. c2 is marked as deleted and p1 is not a
// client, which errores_data() relies on. The policy expired on 2024-05-14 and renews yearly, so
// it falls due again on 2025-05-14, the same day as the appointment.
const QByteArray kAgenda =
    R"({"version":1,"servidor":"","clave":"","cursor":2,"dispositivo":"aa","ultimaSync":null,"local":{},)"
    R"("registros":[)"
    R"({"id":"c1","tipo":"cliente","datos":{"nombre":"Ana","apellidos":"Sanz Gil","telefono":"911222333"},)"
    R"("mod":5,"borrado":false,"sucio":false},)"
    R"({"id":"c2","tipo":"cliente","datos":{"nombre":"Borrada"},"mod":5,"borrado":true,"sucio":false},)"
    R"({"id":"p1","tipo":"poliza","datos":{"clienteId":"c1","ramo":"Automóvil","compania":"Mapfre",)"
    R"("numero":"AU-9","matricula":"9876-KLM","prima":"380","vencimiento":"2024-05-14","renovacion":"Anual",)"
    R"("estado":"Vigente"},"mod":5,"borrado":false,"sucio":false},)"
    R"({"id":"t1","tipo":"cita","datos":{"fecha":"2025-05-14","hora":"09:30","titulo":"Revisar el parte",)"
    R"("clienteId":"c1"},"mod":5,"borrado":false,"sucio":false})"
    R"(]})";

} // namespace

class TestAgendaUtilImprimir : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Set by init() for each row; it points inside m_entorno, so it is of use only until
    // cleanup().
    QString m_agenda;

private slots:
    // QTest calls this before every row of every test. The file object closes on return, so the
    // agenda is fully on disk before a command reads it.
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        m_agenda = m_entorno->raiz() + "/agenda.json";
        QFile f(m_agenda);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kAgenda);
    }
    void cleanup() { m_entorno.reset(); }

    // Each expected piece is searched for on its own in the extracted text, so the order of the
    // pieces is not checked.
    void documentos_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("esperado");
        // The 2024 expiry must appear as 14/05/2025, the yearly renewal inside the requested May,
        // and the premium stored as "380" must print as 380,00 €.
        QTest::newRow("renovaciones") << QStringList{"renovaciones", "2025-05-01", "2025-05-31"}
                                      << QStringList{"Renovaciones · del 01/05/2025 al 31/05/2025",
                                                     "Pendientes (1)",
                                                     "14/05/2025",
                                                     "Sanz Gil, Ana",
                                                     "Mapfre",
                                                     "AU-9",
                                                     "9876-KLM",
                                                     "380,00 €",
                                                     "911222333"};
        QTest::newRow("cliente") << QStringList{"cliente", "c1"}
                                 << QStringList{"Sanz Gil, Ana", "Ficha del cliente", "Seguros (1)",
                                                "AU-9",          "14/05/2025 09:30",  "Revisar el parte"};
        // "Renueva" is expected because the yearly policy renewal falls on this same day, next to
        // the 09:30 appointment.
        QTest::newRow("día") << QStringList{"dia", "2025-05-14"}
                             << QStringList{"Miércoles, 14 may 2025", "09:30", "Revisar el parte", "Renueva"};
        // Any day selects its week: 14 May 2025 is a Wednesday, so the heading names Monday the
        // 12th.
        QTest::newRow("semana") << QStringList{"semana", "2025-05-14"}
                                << QStringList{"Semana del lun 12 may", "Miércoles, 14 de mayo de 2025",
                                               "Revisar el parte"};
        QTest::newRow("mes") << QStringList{"mes", "2025-05-14"}
                             << QStringList{"Mayo de 2025", "mié 14 may", "Revisar el parte"};
    }
    // Each document is written, its path printed, and the agenda left exactly as it was, even while
    // the program holds it.
    void documentos() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, esperado);
        QString motivo;
        // Held until the test returns. Printing only reads, so it must succeed where a command
        // that writes would be refused.
        const auto cerrojo = tomarAgendaParaEscribir(m_agenda, &motivo);
        QVERIFY2(cerrojo, qPrintable(motivo));
        // Listed after taking the agenda, so whatever that leaves in the folder appears in both
        // lists. Hidden files are included so that a leftover of the command would show.
        const QStringList antes = QDir(m_entorno->raiz()).entryList(QDir::Files | QDir::Hidden);
        const QByteArray agenda = leer(m_agenda);
        const QString salida = m_entorno->raiz() + "/salida.pdf";

        // The document's own arguments go first, then the output PDF and last the agenda.
        const Ejecucion e = ejecutar(QStringList{"imprimir"} + args + QStringList{salida, m_agenda});
        QVERIFY2(e.salida == 0, qPrintable(e.err));
        QCOMPARE(e.out.trimmed(), QDir::toNativeSeparators(salida));
        const QString t = textoPdf(salida);
        for (const QString& x : esperado)
            QVERIFY2(t.contains(x), qPrintable(x + "\n" + t));
        QCOMPARE(leer(m_agenda), agenda);
        QStringList despues = QDir(m_entorno->raiz()).entryList(QDir::Files | QDir::Hidden);
        // The PDF is the one file allowed to be new; with it removed, both name-sorted lists must
        // match.
        despues.removeAll("salida.pdf");
        QCOMPARE(despues, antes);
    }

    void errores_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("cliente desconocido")
            << QStringList{"cliente", "c9"} << "no hay ningún cliente con el id c9";
        // c2 and p1 are both in the file, yet a deleted client and a record of another type get
        // the same answer as the unknown c9.
        QTest::newRow("cliente borrado")
            << QStringList{"cliente", "c2"} << "no hay ningún cliente con el id c2";
        QTest::newRow("una póliza no es un cliente")
            << QStringList{"cliente", "p1"} << "no hay ningún cliente con el id p1";
        QTest::newRow("fecha mal escrita") << QStringList{"dia", "14/05/2025"} << "fecha no válida";
        // Well formed but not in the calendar, so checking the shape of the date is not enough.
        QTest::newRow("día que no existe") << QStringList{"mes", "2025-02-30"} << "fecha no válida";
        QTest::newRow("periodo al revés")
            << QStringList{"renovaciones", "2025-06-01", "2025-05-01"} << "HASTA es anterior a DESDE";
        QTest::newRow("documento desconocido")
            << QStringList{"factura", "2025-05-01"} << "documento desconocido";
    }
    // A bad argument ends with 1, the reason on standard error and no PDF.
    void errores() {
        QFETCH(QStringList, args);
        QFETCH(QString, motivo);
        const QString salida = m_entorno->raiz() + "/salida.pdf";
        const Ejecucion e = ejecutar(QStringList{"imprimir"} + args + QStringList{salida, m_agenda});
        QCOMPARE(e.salida, 1);
        QVERIFY2(e.err.contains(motivo), qPrintable(e.err));
        // Arguments are rejected without leaving even a partial file at the output path.
        QVERIFY(!QFile::exists(salida));
    }

    // The date and the agenda are valid here, so the .txt extension alone causes the refusal.
    void salidaQueNoEsPdf() {
        const Ejecucion e =
            ejecutar({"imprimir", "dia", "2025-05-14", m_entorno->raiz() + "/x.txt", m_agenda});
        QCOMPARE(e.salida, 1);
        QVERIFY(e.err.contains(".pdf"));
        QVERIFY(!QFile::exists(m_entorno->raiz() + "/x.txt"));
    }

    // A missing agenda must be an error, not an empty day printed as if there were no
    // appointments.
    void agendaQueNoCarga() {
        const QString salida = m_entorno->raiz() + "/salida.pdf";
        const Ejecucion e =
            ejecutar({"imprimir", "dia", "2025-05-14", salida, m_entorno->raiz() + "/no_existe.json"});
        QCOMPARE(e.salida, 1);
        QVERIFY2(e.err.contains("No se ha podido cargar la agenda"), qPrintable(e.err));
        QVERIFY(!QFile::exists(salida));
    }
};

// The guiless main creates no GUI application, so the test itself needs no display.
QTEST_GUILESS_MAIN(TestAgendaUtilImprimir)
#include "test_agenda_util_imprimir.moc"
