// The printed documents rendered to PDF without a window and read back with pdftotext: what each
// holds, in which order, and how a long list flows over its pages.
#include "apoyo/entorno_prueba.h"
#include "base/formatos.h"
#include "datos/almacen.h"
#include "impresion/documentos.h"
#include "seccion_agenda/contenido_dia.h"
#include "seguros/renovaciones.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <thread>

namespace {

// The text of each page, laid out as on the page (one printed line per text line).
QStringList paginasDe(const QByteArray& pdf, const QString& carpeta) {
    // The same file name is reused, and Truncate clears what an earlier call wrote. That does no
    // harm, because the text has already been extracted when the function returns.
    const QString ruta = carpeta + "/leido.pdf";
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    f.write(pdf);
    f.close();
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", ruta, "-"});
    // A program that does not start, takes over a minute or exits with an error gives an empty
    // list, so a caller that compares the number of pages or looks for a text fails there.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    // pdftotext ends each page with a form feed, so three pages split into four pieces, the last
    // one blank. Only that last piece goes: a blank page in the middle still counts and the
    // indexes stay true to the page numbers.
    QStringList paginas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty()) paginas.removeLast();
    return paginas;
}

// Saves a client with the given name, which replaces any "nombre" in the extra fields. The extras
// come by value, so the caller's object is not touched.
RegistroPtr cliente(const QString& nombre, json::object mas = {}) {
    mas["nombre"] = aJ(nombre);
    return Almacen::yo().guardar("cliente", mas);
}

// Saves a policy of the client that renews yearly. The expiry given is the stored one, so tests
// pass a date in the previous year: an expiry of 10/03/2024 shows up as a renewal on 10/03/2025.
RegistroPtr poliza(const RegistroPtr& c, const QDate& vencimiento, json::object mas = {}) {
    mas["clienteId"] = aJ(c->id);
    mas["vencimiento"] = aJ(fIso(vencimiento));
    mas["renovacion"] = "Anual";
    // Line of business and status are only defaults: a caller that passes "Anulada" or "Automóvil"
    // keeps it, whereas client, expiry and yearly renewal are overwritten above.
    if (!mas.contains("ramo")) mas["ramo"] = "Hogar";
    if (!mas.contains("estado")) mas["estado"] = "Vigente";
    return Almacen::yo().guardar("poliza", mas);
}

// A line of a page whose cells are these texts in this order, blanks between them.
QRegularExpression lineaDe(const QStringList& celdas) {
    // Each cell is escaped so that its punctuation is matched literally. The anchors with
    // MultilineOption tie the match to line starts and ends, so a row with an additional cell
    // before, between or after the expected ones does not match.
    QStringList partes;
    for (const QString& c : celdas)
        partes << QRegularExpression::escape(c);
    return QRegularExpression("^\\s*" + partes.join("\\s+") + "\\s*$", QRegularExpression::MultilineOption);
}

// Counts the matches that do not overlap. The call to next() in the loop header is what moves the
// iterator on; without it hasNext() would stay true and the loop would not end.
int cuantas(const QString& texto, const QRegularExpression& re) {
    int n = 0;
    for (auto it = re.globalMatch(texto); it.hasNext(); it.next())
        ++n;
    return n;
}

// Heads of the renewals table from left to right. The expected rows in renovacionesLargas list
// their cells in this same order.
const QStringList kCabeza{"Fecha", "Cliente", "Ramo", "Compañía", "Número", "Matrícula", "Prima", "Teléfono"};

} // namespace

// Each test saves records in the store, builds a DocumentoImpreso from them, and reads its text
// back through leer(). The documents take the current time as an argument, so the test
// environment's clock decides what they print.
class TestDocumentosImpresos : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

    // The environment's clock, not the computer's: the expected texts rely on it being 07/03/2025
    // 09:15.
    QDateTime ahora() const { return m_entorno->reloj().ahoraLocal(); }
    // The optional counter receives the number of pages the painter reports, which is independent
    // of how many pdftotext finds; a test can compare the two.
    QStringList leer(const DocumentoImpreso& d, int* paginas = nullptr) {
        return paginasDe(pdfDe(d, paginas), m_entorno->raiz());
    }

private slots:
    // Qt Test runs this before each test and before each data row, so the three rows of agenda()
    // do not pile up their records.
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    // The old environment is destroyed here, before the next init() builds another. With the
    // assignment in init() alone, the new one would be constructed while the old one still
    // existed.
    void cleanup() { m_entorno.reset(); }

    // 260 renewals over many pages: every row once, whole on one line of one page, the column
    // heads at the top of each page the table goes on to, the pages numbered, and the pages full
    // but the last.
    void renovacionesLargas() {
        // The 260 rows are dealt over the 30 days with i % 30: rows 0, 30, 60 and so on fall on 1
        // April. The first 20 days get nine rows each and the other ten get eight.
        const QDate desde(2025, 4, 1), hasta(2025, 4, 30);
        QList<QStringList> filas;
        for (int i = 0; i < 260; ++i) {
            // Padded to three digits, so row 7 is "Cliente 007" with telephone 600000007, and all
            // the rows have texts of the same length.
            const QString n = QString::number(i).rightJustified(3, '0');
            const RegistroPtr c = cliente("Cliente " + n, {{"telefono", aJ("600000" + n)}});
            const QDate dia = desde.addDays(i % 30);
            // Stored a year earlier, so that the yearly renewal falls on the day expected in the
            // table.
            poliza(c, dia.addYears(-1),
                   {{"compania", "Mapfre"},
                    {"numero", aJ("N-" + n)},
                    {"matricula", aJ("1234-" + n)},
                    {"prima", aJ(QString::number(100 + i) + ",50")}});
            // The row as it must be printed: for i = 5 the premium is stored as "105,50" and
            // expected as "105,50 €", and the date is that of the renewal, not the stored expiry.
            filas.append({fFecha(dia), "Cliente " + n, "Hogar", "Mapfre", "N-" + n, "1234-" + n,
                          QString::number(100 + i) + ",50 €", "600000" + n});
        }
        int paginas = 0;
        const QStringList texto = leer(documentoRenovaciones(periodoEntre(desde, hasta), ahora()), &paginas);
        // Besides checking the reported count, this guards the indexing below: texto[p] is read
        // for each p under paginas.
        QCOMPARE(texto.size(), paginas);
        // At least six pages, so that there are several full pages between the first and the last
        // to compare with one another.
        QVERIFY2(paginas >= 6, qPrintable(QString::number(paginas)));

        const QRegularExpression cabeza = lineaDe(kCabeza);
        // Rows found on each page, filled in while looking for each row and used afterwards for
        // the checks on heads and full pages.
        QList<int> filasPorPagina(paginas, 0);
        for (const QStringList& f : filas) {
            const QRegularExpression re = lineaDe(f);
            int total = 0;
            for (int p = 0; p < paginas; ++p) {
                const int n = cuantas(texto[p], re);
                total += n;
                filasPorPagina[p] += n;
            }
            // Zero would mean a row lost or broken at a page end, and two a row repeated on the
            // next page.
            QVERIFY2(total == 1, qPrintable(f.join(" ") + ": " + QString::number(total)));
        }
        const QString pie = "Impreso el 07/03/2025 a las 09:15";
        for (int p = 0; p < paginas; ++p) {
            QVERIFY2(texto[p].contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(paginas)),
                     qPrintable(texto[p]));
            QVERIFY(texto[p].contains(pie));
            // A page without rows is let off the check on the heads, but not those on its number
            // and footer.
            if (filasPorPagina[p] > 0) {
                QCOMPARE(cuantas(texto[p], cabeza), 1);
                // The head comes before the first row of the page.
                const qsizetype iCabeza = texto[p].indexOf(cabeza);
                // Finds the first table row by its shape, an April date followed by "Cliente". The
                // period line under the title writes its dates in words, so it does not match.
                const qsizetype iFila = texto[p].indexOf(QRegularExpression(
                    "^\\s*\\d\\d/04/2025\\s+Cliente", QRegularExpression::MultilineOption));
                // indexOf gives -1 when nothing is found, which would pass as "before the row";
                // hence the check against zero.
                QVERIFY(iCabeza >= 0 && iCabeza < iFila);
            }
        }
        // The pages between the first and the last hold the same number of rows: none lost at the
        // bottom of a page, none squeezed in.
        for (int p = 2; p < paginas - 1; ++p)
            QCOMPARE(filasPorPagina[p], filasPorPagina[1]);
        // The first page also carries the title, the period in words and the group heading, which
        // leave less room for rows.
        QVERIFY(filasPorPagina[0] < filasPorPagina[1]);

        QVERIFY(texto[0].contains("Renovaciones · del 01/04/2025 al 30/04/2025"));
        QVERIFY(texto[0].contains("Del martes, 1 de abril de 2025 al miércoles, 30 de abril de 2025"));
        // The count in the heading is that of the whole group, not of the rows that fit on this
        // page.
        QVERIFY(texto[0].contains("Pendientes (260)"));
    }

    // Handled renewals come after the pending ones, under their own heading.
    void pendientesAntesQueGestionadas() {
        const QDate dia(2025, 3, 10);
        const RegistroPtr a = cliente("Ana Pendiente");
        const RegistroPtr b = cliente("Berta Gestionada");
        poliza(a, dia.addYears(-1), {{"compania", "Axa"}});
        const RegistroPtr pb = poliza(b, dia.addYears(-1), {{"compania", "Axa"}});
        // A renewal is identified by the policy and the date it renews, here 10/03/2025, not by
        // the expiry stored a year earlier.
        QVERIFY(marcarGestionada({pb, dia}, true));
        // The pages are joined into one text so that positions can be compared even if the two
        // groups fall on different pages.
        const QString t = leer(documentoRenovaciones(periodoEntre(dia, dia.addDays(6)), ahora())).join("\f");
        const qsizetype pendientes = t.indexOf("Pendientes (1)");
        const qsizetype gestionadas = t.indexOf("Gestionadas (1)");
        // Once "Pendientes" is known to be found, a greater position for "Gestionadas" proves that
        // it was found too.
        QVERIFY(pendientes >= 0 && gestionadas > pendientes);
        const qsizetype ana = t.indexOf("Ana Pendiente");
        QVERIFY(ana > pendientes && ana < gestionadas);
        // indexOf gives the first occurrence, so this also proves that Berta is not listed among
        // the pending ones.
        QVERIFY(t.indexOf("Berta") > gestionadas);
    }

    // The underscore keeps the name apart from the helper cliente(): a member with that name would
    // hide the helper inside the class, and the calls in the other tests would not compile.
    void cliente_() {
        const RegistroPtr c = cliente("Lucía", {{"apellidos", "Martín Ruiz"},
                                                {"dni", "12345678Z"},
                                                {"telefono", "912345678"},
                                                {"notas", "Prefiere que la llamen por la tarde."}});
        poliza(c, QDate(2024, 6, 1),
               {{"ramo", "Automóvil"},
                {"compania", "Mapfre"},
                {"numero", "A-77"},
                {"matricula", "1234-BCD"},
                {"prima", "450"}});
        // No line of business is given, so poliza() fills in "Hogar". There is no number plate
        // either, and its empty cell is just more blank space to lineaDe, so the row expected
        // below has five cells instead of six.
        poliza(c, QDate(2024, 9, 15), {{"compania", "Axa"}, {"numero", "H-5"}, {"prima", "210,40"}});
        Almacen::yo().guardar("cita", {{"fecha", "2025-03-20"},
                                       {"hora", "10:00"},
                                       {"titulo", "Firma de la póliza"},
                                       {"clienteId", aJ(c->id)}});
        // The document is built after the policies and the appointment are saved, although the
        // client's record was obtained before them.
        const QString t = leer(documentoCliente(*c, ahora())).join("\f");
        QVERIFY2(t.contains("Martín Ruiz, Lucía"), qPrintable(t));
        QVERIFY(t.contains("Ficha del cliente"));
        QVERIFY(t.contains(lineaDe({"DNI", "12345678Z"})));
        QVERIFY(t.contains(lineaDe({"Teléfono", "912345678"})));
        QVERIFY2(t.contains("Observaciones: Prefiere que la llamen por la tarde."), qPrintable(t));
        QVERIFY(t.contains("Seguros (2)"));
        // The stored expiry of 01/06/2024 is printed as the coming one, 01/06/2025, and the
        // premium "450" gets its decimals and the euro sign.
        QVERIFY(t.contains(lineaDe({"Automóvil", "Mapfre", "A-77", "1234-BCD", "01/06/2025", "450,00 €"})));
        QVERIFY(t.contains(lineaDe({"Hogar", "Axa", "H-5", "15/09/2025", "210,40 €"})));
        // 450,00 + 210,40 = 660,40; both policies count because poliza() gives them the status
        // "Vigente".
        QVERIFY(t.contains("Total primas en vigor: 660,40 €"));
        QVERIFY(t.contains("Citas (1)"));
        QVERIFY(t.contains("20/03/2025 10:00"));
        QVERIFY(t.contains("Firma de la póliza"));
    }

    // Each row names texts that must appear and texts that must not. The absent ones lie just
    // outside the period: Saturday's dinner for the day view, the April meeting for the week, and
    // 28 February for the month.
    void agenda_data() {
        QTest::addColumn<int>("vista");
        QTest::addColumn<QStringList>("esperado");
        QTest::addColumn<QStringList>("ausente");
        QTest::newRow("día") << int(Vista::dia)
                             << QStringList{"Viernes, 7 mar 2025",
                                            "10:00–11:00",
                                            "Visita al taller",
                                            "Aniversario",
                                            "Pagar el recibo",
                                            "Renueva",
                                            "21:00"}
                             << QStringList{"Cena del sábado"};
        // 7 March 2025 is a Friday, so its week runs from Monday 3 to Sunday 9 and takes in the
        // dinner on Saturday 8.
        QTest::newRow("semana") << int(Vista::semana)
                                << QStringList{"Semana del lun 3 mar",
                                               "Del lunes, 3 de marzo de 2025 al domingo, 9 de marzo de 2025",
                                               "Viernes, 7 de marzo de 2025",
                                               "Sábado, 8 de marzo de 2025",
                                               "Visita al taller",
                                               "Cena del sábado",
                                               "Pagar el recibo"}
                                << QStringList{"Reunión de abril"};
        QTest::newRow("mes") << int(Vista::mes)
                             << QStringList{"Marzo de 2025",    "vie 7 mar",       "lun 31 mar",
                                            "Visita al taller", "Cena del sábado", "Tareas"}
                             << QStringList{"Reunión de abril", "vie 28 feb"};
    }
    void agenda() {
        QFETCH(int, vista);
        QFETCH(QStringList, esperado);
        QFETCH(QStringList, ausente);
        Almacen& a = Almacen::yo();
        a.guardar("cita", {{"fecha", "2025-03-07"},
                           {"hora", "10:00"},
                           {"horaFin", "11:00"},
                           {"titulo", "Visita al taller"}});
        a.guardar("cita", {{"fecha", "2025-03-08"}, {"hora", "21:30"}, {"titulo", "Cena del sábado"}});
        a.guardar("cita", {{"fecha", "2025-04-02"}, {"hora", "09:00"}, {"titulo", "Reunión de abril"}});
        a.guardar("tarea", {{"titulo", "Pagar el recibo"}, {"fecha", "2025-03-07"}});
        // An anniversary is stored as day and month without a year, and must show on 7 March 2025
        // all the same.
        a.guardar("aniversario", {{"nombre", "Carmen"}, {"dia", 7}, {"mes", 3}});
        // Expired on 07/03/2024, so its yearly renewal falls on the day being printed.
        poliza(cliente("Pedro Renueva"), QDate(2024, 3, 7));
        const QString t = leer(documentoAgenda(Vista(vista), QDate(2025, 3, 7), ahora())).join("\f");
        for (const QString& e : esperado)
            QVERIFY2(t.contains(e), qPrintable(e + "\n" + t));
        for (const QString& e : ausente)
            QVERIFY2(!t.contains(e), qPrintable(e));
        // A month's day on one line: its appointments, anniversary, tasks due and renewals.
        if (Vista(vista) == Vista::mes)
            QVERIFY2(
                t.contains(QRegularExpression("vie 7 mar\\s+10:00 Visita al taller\\s+Carmen\\s+1\\s+1\\n")),
                qPrintable(t));
    }

    // One policy passes the default filter for Mapfre, one fails by company and one by status, so
    // each condition is tested apart from the other.
    void polizasFiltradas() {
        const RegistroPtr c = cliente("Óscar");
        poliza(c, QDate(2024, 5, 1), {{"compania", "Mapfre"}, {"numero", "M-1"}});
        poliza(c, QDate(2024, 5, 2), {{"compania", "Axa"}, {"numero", "X-2"}});
        poliza(c, QDate(2024, 5, 3), {{"compania", "Mapfre"}, {"numero", "M-3"}, {"estado", "Anulada"}});
        FiltroPolizas f;
        f.compania = "Mapfre";
        const QString t = leer(documentoPolizas(f, ahora())).join("\f");
        QVERIFY2(t.contains("M-1"), qPrintable(t));
        QVERIFY(!t.contains("X-2"));
        QVERIFY(!t.contains("M-3")); // cancelled: not among "En vigor y en trámite"
        QVERIFY(t.contains("Pólizas (1)"));
        // "todas" lifts only the condition on status: the cancelled M-3 comes in while X-2, of
        // another company, stays out.
        f.estado = "todas";
        const QString todas = leer(documentoPolizas(f, ahora())).join("\f");
        QVERIFY2(todas.contains("M-3") && !todas.contains("X-2"), qPrintable(todas));
    }

    void tareasYLlamadas() {
        Almacen& a = Almacen::yo();
        // Due on 1 March, six days before the environment's today: an overdue task still goes
        // among the pending ones.
        a.guardar("tarea", {{"titulo", "Llamar al perito"}, {"fecha", "2025-03-01"}, {"prioridad", "Alta"}});
        a.guardar("tarea", {{"titulo", "Archivar recibos"}, {"hecha", true}, {"hechaEl", "2025-03-05"}});
        const QString t = leer(documentoTareas(ahora())).join("\f");
        QVERIFY2(t.contains(lineaDe({"01/03/2025", "Llamar al perito", "Alta"})), qPrintable(t));
        // If the heading were missing its position would be -1 and this check would fail, so the
        // next one can rely on the heading being there.
        QVERIFY(t.indexOf("Llamar al perito") < t.indexOf("Hechas (1)"));
        QVERIFY(t.indexOf("Archivar recibos") > t.indexOf("Hechas (1)"));

        a.guardar("llamada", {{"nombre", "Rosa Vidal"},
                              {"telefono", "699111222"},
                              {"fecha", "2025-03-07"},
                              {"hora", "12:30"},
                              {"asunto", "Presupuesto"}});
        a.guardar("llamada", {{"nombre", "Juan Hecho"}, {"fecha", "2025-03-01"}, {"hecha", true}});
        const QString l = leer(documentoLlamadas(ahora())).join("\f");
        QVERIFY2(l.contains(lineaDe({"07/03/2025", "12:30", "Rosa Vidal", "699111222", "Presupuesto"})),
                 qPrintable(l));
        QVERIFY(l.indexOf("Rosa Vidal") < l.indexOf("Historial (1)"));
        QVERIFY(l.indexOf("Juan Hecho") > l.indexOf("Historial (1)"));
    }

    // A paragraph longer than a page goes on to the next one line by line: no line is cut or lost.
    void parrafoLargo() {
        DocumentoImpreso d;
        d.titulo = "Notas";
        QStringList palabras;
        // Words p0000 to p1499, all different and equally long, so each can be searched for
        // without being found inside another.
        for (int i = 0; i < 1500; ++i)
            palabras << QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0'));
        d.texto(palabras.join(' '));
        int paginas = 0;
        const QStringList texto = leer(d, &paginas);
        QVERIFY(paginas >= 2);
        // The pages are joined with a line break so that the last word of one and the first of the
        // next do not run together, which would defeat the \b in the search.
        const QString todo = texto.join("\n");
        for (const QString& p : palabras)
            QVERIFY2(cuantas(todo, QRegularExpression("\\b" + p + "\\b")) == 1, qPrintable(p));
    }

    // The document painted on another thread is the same document.
    void enOtroHilo() {
        for (int i = 0; i < 40; ++i)
            poliza(cliente("Hilo " + QString::number(i)), QDate(2024, 3, 10));
        // The document is built here, on the test's own thread, and the other thread only paints
        // what it already holds.
        const DocumentoImpreso d =
            documentoRenovaciones(periodoEntre(QDate(2025, 3, 1), QDate(2025, 3, 31)), ahora());
        QByteArray fuera;
        int paginasFuera = 0;
        std::thread h([&] { fuera = pdfDe(d, &paginasFuera); });
        // The bytes and the count are written by the thread through references, so they may be
        // read only after it has been joined.
        h.join();
        int paginas = 0;
        const QStringList aqui = leer(d, &paginas);
        QCOMPARE(paginasFuera, paginas);
        // Compares the text of the pages rather than the bytes, as a PDF can carry data such as
        // its creation time. The list aqui is already in memory, so reusing leido.pdf does not
        // affect it.
        QCOMPARE(paginasDe(fuera, m_entorno->raiz()), aqui);
    }

    // A PDF that cannot be written is reported, and leaves nothing behind.
    void escrituraFallida() {
        DocumentoImpreso d;
        d.titulo = "X";
        d.texto("y");
        QString error;
        // The parent folders do not exist, so the file cannot be created.
        const QString ruta = m_entorno->raiz() + "/no/existe/x.pdf";
        QVERIFY(!escribirPdf(d, ruta, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(ruta));
        const QString buena = m_entorno->raiz() + "/x.pdf";
        // The same document goes into a folder that does exist, which shows that the failure above
        // came from the path and not from the content.
        QVERIFY2(escribirPdf(d, buena, &error), qPrintable(error));
        QFile f(buena);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("%PDF-"));
    }
};

// QTEST_MAIN sets up a GUI application object, which Qt needs for fonts and text painting even
// though no window is opened.
QTEST_MAIN(TestDocumentosImpresos)
#include "test_documentos_impresos.moc"
