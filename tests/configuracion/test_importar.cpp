// The import of clients and policies: column titles, cell values, the readers of each kind of
// file, updates instead of doubles, and the undo of the whole import.
#include "agenda_aleatoria.h"
#include "base/formatos.h"
#include "comun/grupos_ramo.h"
#include "configuracion/importar.h"
#include "datos/almacen.h"
#include "datos/deshacer.h"
#include "entorno_prueba.h"
#include "seguros/clientes.h"
#include "seguros/exportar.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <xlsxwriter.h>

namespace {

// Asks for the store anew on each call, so no reference is held across the Almacen::reiniciar() in
// idaYVuelta.
Almacen& a() {
    return Almacen::yo();
}

// Replaces whatever the path held. QFile closes as the function returns, so the bytes are on disk
// before the caller opens the file for reading. A failed QVERIFY leaves just this helper: the test
// is marked as failed, but its caller goes on.
void escribir(const QString& ruta, const QByteArray& b) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

// Builds a workbook of one sheet from bytes in memory. It calls leerCsv directly, so the tests
// that use it do not pass through leerParaImportar, which xlsx, deLibreOffice and
// noEsHojaDeCalculo cover.
LibroHojas libroCsv(const QByteArray& texto) {
    LibroHojas l;
    l.hojas.append(leerCsv(texto));
    l.hojas.first().nombre = QStringLiteral("hoja");
    return l;
}

// Plans against what the store holds at this moment and applies at once. The counts in the
// returned plan are those planificar worked out. Tests that need to look between the two steps
// call planificar and aplicar themselves.
PlanImportacion importar(const LibroHojas& l, Deshacer* d = nullptr) {
    PlanImportacion p = planificar(l, AgendaExistente::deAlmacen());
    aplicar(p, d);
    return p;
}

// Several tests take first(), last() or a fixed index of this list, so they count on clients
// coming in the order in which they were stored.
QList<RegistroPtr> clientes() {
    return a().lista(QStringLiteral("cliente"));
}

// Compares the stored text exactly, so the DNI has to be given as the import writes it:
// "12345678Z", with no blanks and a capital letter. Gives null when no client has it, and callers
// check that, or a count, before they use the result.
RegistroPtr clientePorDni(const QString& dni) {
    for (const RegistroPtr& c : clientes())
        if (c->s("dni") == dni) return c;
    return nullptr;
}

// A workbook as Excel writes one: shared strings, numbers, a date with a date format, a boolean;
// `inline` writes its texts inline instead (the way of writers that stream a large sheet).
QString libroXlsx(const QString& carpeta, bool enLinea) {
    // Each way of writing gets its own file name, so a file left in the folder shows which one
    // made it.
    const QString ruta = carpeta + (enLinea ? "/en_linea.xlsx" : "/libro.xlsx");
    lxw_workbook_options opciones{};
    // With constant_memory the library writes each row out once the next one begins, and puts
    // texts inline instead of in the shared table. Cells must therefore be written row by row, as
    // below: going back to an earlier row would lose the cell.
    opciones.constant_memory = enLinea ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* libro = workbook_new_opt(ruta.toUtf8().constData(), &opciones);
    lxw_format* fecha = workbook_add_format(libro);
    // A date in a workbook is a plain serial number, and the format of the cell is what marks it
    // as a date. Without this format the reader would find a bare number in the date columns.
    format_set_num_format(fecha, "dd/mm/yyyy");
    // An unrelated first sheet: the import takes the ones named for clients and policies.
    worksheet_write_string(workbook_add_worksheet(libro, "Resumen"), 0, 0, "Cartera 2025", nullptr);
    // The sheet names matter: the xlsx test expects these two sheets back, under these names and
    // in this order, and no "Resumen".
    lxw_worksheet* c = workbook_add_worksheet(libro, "Clientes");
    // The titles are the short forms people use. "Moroso" belongs to no field, so its value has to
    // end in the client's notes.
    const char* cab[] = {"Nombre", "Apellidos", "D.N.I.", "Tlf", "C.P.", "F. nac.", "Correo", "Moroso"};
    // The limit repeats the length of the array above, so a new title needs both changed, and a
    // cell in row 1 at the same index.
    for (int k = 0; k < 8; ++k)
        worksheet_write_string(c, 0, lxw_col_t(k), cab[k], nullptr);
    worksheet_write_string(c, 1, 0, "Ana", nullptr);
    worksheet_write_string(c, 1, 1, "Pérez Gil", nullptr);
    // Small letter here and capital in the policies sheet: both must lead to the same client.
    worksheet_write_string(c, 1, 2, "12345678z", nullptr);
    // Written as a number on purpose. It must come back as the text "600111222", with no decimals
    // or exponent.
    worksheet_write_number(c, 1, 3, 600111222, nullptr);
    // Written as text, since a number would lose the leading zero.
    worksheet_write_string(c, 1, 4, "08001", nullptr);
    lxw_datetime nac{1980, 3, 1, 0, 0, 0};
    // Stored in the file as the serial number 29281 with the date format, and expected back as
    // "1980-03-01".
    worksheet_write_datetime(c, 1, 5, &nac, fecha);
    worksheet_write_string(c, 1, 6, "ana@example.com", nullptr);
    // The reader turns a true boolean into "Sí", which gives the note "Moroso: Sí".
    worksheet_write_boolean(c, 1, 7, 1, nullptr);
    lxw_worksheet* p = workbook_add_worksheet(libro, "Pólizas");
    const char* cabp[] = {"DNI/NIF",      "Aseguradora", "Producto", "Nº póliza",
                          "Fecha efecto", "Prima total", "Matrícula"};
    for (int k = 0; k < 7; ++k)
        worksheet_write_string(p, 0, lxw_col_t(k), cabp[k], nullptr);
    // The DNI is the one link between the two sheets: a policy row carries no name for its client.
    worksheet_write_string(p, 1, 0, "12345678Z", nullptr);
    worksheet_write_string(p, 1, 1, "Mapfre", nullptr);
    worksheet_write_string(p, 1, 2, "Automóvil", nullptr);
    worksheet_write_string(p, 1, 3, "001234", nullptr);
    lxw_datetime efecto{2025, 1, 15, 0, 0, 0};
    worksheet_write_datetime(p, 1, 4, &efecto, fecha);
    // A number, with the point of the C literal. The store keeps the amount as text with a decimal
    // comma, "1234,56".
    worksheet_write_number(p, 1, 5, 1234.56, nullptr);
    worksheet_write_string(p, 1, 6, "1234 bcd", nullptr);
    // Closing is what assembles the file on disk and frees the workbook with its sheets and
    // formats. Before this call there is nothing to read, and after it none of the pointers above
    // may be used.
    workbook_close(libro);
    return ruta;
}

} // namespace

// Qt Test runs each private slot as a test and repeats it for every row of the slot of the same
// name ending in _data. Tests that write to the store open with an EntornoPrueba, because the
// counts they compare are exact and would be wrong with clients left by another test. Most cases
// go from text through leerCsv, planificar and aplicar, and then read the stored records; those on
// workbooks start from a real file with leerParaImportar.
class TestImportar : public QObject {
    Q_OBJECT

private slots:
    // A destination is the kind of record, a colon and the key of the field. A star marks a title
    // whose value is not copied straight into one field, such as "Cliente", where "Gil Pérez, Ana"
    // fills both surname and name. "ignorar" drops the column, and an empty destination means an
    // unknown title, whose values go to the notes.
    void titulos_data() {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("destino");
        const QList<QPair<const char*, const char*>> casos = {
            {"Nombre", "cliente:nombre"},
            {"  APELLIDOS ", "cliente:apellidos"},
            {"Razón social", "cliente:*razon"},
            {"NIF", "cliente:dni"},
            {"D.N.I.", "cliente:dni"},
            {"DNI/NIF", "cliente:dni"},
            {"cif", "cliente:dni"},
            {"Teléfono", "cliente:telefono"},
            {"Tlf.", "cliente:telefono"},
            {"Tfno", "cliente:telefono"},
            {"Móvil", "cliente:movil"},
            {"Celular", "cliente:movil"},
            {"E-mail", "cliente:email"},
            {"Correo", "cliente:email"},
            {"Email", "cliente:email"},
            {"Domicilio", "cliente:direccion"},
            {"Dirección", "cliente:direccion"},
            {"C.P.", "cliente:cp"},
            {"Código postal", "cliente:cp"},
            {"Localidad", "cliente:poblacion"},
            {"Población", "cliente:poblacion"},
            {"Municipio", "cliente:poblacion"},
            {"Provincia", "cliente:provincia"},
            {"Fecha de nacimiento", "cliente:fechaNacimiento"},
            {"F. nac.", "cliente:fechaNacimiento"},
            {"Nacimiento", "cliente:fechaNacimiento"},
            {"Carné", "cliente:fechaCarnet"},
            {"IBAN", "cliente:iban"},
            {"Cuenta", "cliente:iban"},
            {"Profesión", "cliente:profesion"},
            {"Observaciones", "cliente:notas"},
            {"Notas", "cliente:notas"},
            {"Tipo", "cliente:tipoCliente"},
            {"Cliente", "cliente:*nombre"},
            {"Compañía", "poliza:compania"},
            {"Aseguradora", "poliza:compania"},
            {"Ramo", "poliza:ramo"},
            {"Producto", "poliza:ramo"},
            {"Nº póliza", "poliza:numero"},
            {"Póliza", "poliza:numero"},
            {"Núm. póliza", "poliza:numero"},
            {"Efecto", "poliza:efecto"},
            {"Fecha efecto", "poliza:efecto"},
            {"Vencimiento", "poliza:vencimiento"},
            {"Fecha vencimiento", "poliza:vencimiento"},
            {"Prima", "poliza:prima"},
            {"Prima total", "poliza:prima"},
            {"Importe", "poliza:prima"},
            {"Forma de pago", "poliza:formaPago"},
            {"Matrícula", "poliza:matricula"},
            {"Estado", "poliza:estado"},
            {"Renovación", "poliza:renovacion"},
            {"Próxima renovación", "ignorar"},
            {"Detalles (capitales, garantías, asegurados…)", "ignorar"},
            {"Color favorito", ""},
        };
        // The title also serves as the name of the row in the test report. The literals are UTF-8
        // bytes, hence fromUtf8 for the accents.
        for (const auto& [t, d] : casos)
            QTest::newRow(t) << QString::fromUtf8(t) << QString::fromUtf8(d);
    }
    // Looks at titles alone and writes no record, so it needs no EntornoPrueba.
    void titulos() {
        QFETCH(QString, titulo);
        QFETCH(QString, destino);
        QCOMPARE(destinoDeTitulo(titulo), destino);
    }

    // Each cell as the form would have stored it.
    void valores_data() {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("celda");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("guardado");
        QTest::newRow("fecha dd/MM/yyyy") << "Nacimiento"
                                          << "01/03/1980"
                                          << "fechaNacimiento"
                                          << "1980-03-01";
        // The day comes before the month, so 1-3-05 is the 1st of March, and the year 05 is read
        // as 2005.
        QTest::newRow("fecha d-M-yy") << "Carné"
                                      << "1-3-05"
                                      << "fechaCarnet"
                                      << "2005-03-01";
        // The year 80 has to become 1980 and not 2080, while 05 in the row above belongs to this
        // century.
        QTest::newRow("nacimiento de dos cifras") << "F. nac."
                                                  << "1/3/80"
                                                  << "fechaNacimiento"
                                                  << "1980-03-01";
        QTest::newRow("fecha ISO") << "Nacimiento"
                                   << "1980-03-01"
                                   << "fechaNacimiento"
                                   << "1980-03-01";
        // Days as a spreadsheet counts them: 25569 is 1970-01-01, and 29281 is 3712 days later,
        // which gives 1980-03-01.
        QTest::newRow("fecha de serie") << "Nacimiento"
                                        << "29281"
                                        << "fechaNacimiento"
                                        << "1980-03-01";
        // February has no day 31. The text is not lost or moved to a nearby date: it goes to the
        // notes, preceded by the title of its column.
        QTest::newRow("fecha no válida va a notas") << "Nacimiento"
                                                    << "31/02/1980"
                                                    << "notas"
                                                    << "Nacimiento: 31/02/1980";
        // Blanks go, inner ones too, and the letter becomes a capital, so one DNI has one written
        // form to be found by.
        QTest::newRow("DNI") << "DNI"
                             << " 12 345 678z "
                             << "dni"
                             << "12345678Z";
        QTest::newRow("teléfono con prefijo") << "Teléfono"
                                              << "+34 600 111 222"
                                              << "telefono"
                                              << "+34 600 111 222";
        // A telephone made of digits alone must not pass through a number, which would drop the
        // two leading zeros.
        QTest::newRow("teléfono con cero") << "Teléfono"
                                           << "0034600111222"
                                           << "telefono"
                                           << "0034600111222";
        QTest::newRow("código postal") << "CP"
                                       << "08001"
                                       << "cp"
                                       << "08001";
        QTest::newRow("columna desconocida") << "Color favorito"
                                             << "azul"
                                             << "notas"
                                             << "Color favorito: azul";
        // The stored value is the program's own spelling, whatever the case of the cell.
        QTest::newRow("tipo en minúsculas") << "Tipo"
                                            << "empresa"
                                            << "tipoCliente"
                                            << "Empresa";
    }
    void valores() {
        QFETCH(QString, titulo);
        QFETCH(QString, celda);
        QFETCH(QString, clave);
        QFETCH(QString, guardado);
        EntornoPrueba e;
        // The "Nombre" column gives the row a client; without a name or a DNI it would be skipped.
        // The cell goes between quotes as it is, so a test value that holds a quote would first
        // need it doubled, as apostrofe does.
        const QByteArray csv = "Nombre;" + titulo.toUtf8() + "\nAna;\"" + celda.toUtf8() + "\"\n";
        const PlanImportacion p = importar(libroCsv(csv));
        // Comes before first(), because a failed QCOMPARE leaves the test and first() on an empty
        // list is not allowed.
        QCOMPARE(p.clientesNuevos, 1);
        QCOMPARE(clientes().first()->s(aStd(clave)), guardado);
    }

    void valoresPoliza_data() {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("celda");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("guardado");
        // With both signs present, the point groups thousands and the comma marks decimals:
        // 1.234,56 is 1234,56.
        QTest::newRow("importe español") << "Prima"
                                         << "1.234,56"
                                         << "prima"
                                         << "1234,56";
        // A lone point followed by two digits is the decimal sign, so this is the same amount as
        // the row above and not 123456.
        QTest::newRow("importe con punto") << "Prima"
                                           << "1234.56"
                                           << "prima"
                                           << "1234,56";
        // The euro sign goes, and so does the final zero, because the amount is written again from
        // its value: 350,50 becomes 350,5.
        QTest::newRow("importe con euro") << "Importe"
                                          << "350,50 €"
                                          << "prima"
                                          << "350,5";
        // Text that is no amount stays in the field itself, unlike an invalid date of birth, which
        // moves to the notes.
        QTest::newRow("importe que no lo es") << "Prima"
                                              << "a consultar"
                                              << "prima"
                                              << "a consultar";
        // Letters become capitals but the inner blank stays, unlike in a DNI.
        QTest::newRow("matrícula") << "Matrícula"
                                   << "1234 bcd"
                                   << "matricula"
                                   << "1234 BCD";
        QTest::newRow("número con ceros") << "Nº póliza"
                                          << "001234"
                                          << "numero"
                                          << "001234";
        QTest::newRow("efecto") << "Efecto"
                                << "15/01/2025"
                                << "efecto"
                                << "2025-01-15";
        QTest::newRow("estado") << "Estado"
                                << "ANULADA"
                                << "estado"
                                << "Anulada";
        // An unknown column in a sheet of policies goes to the notes of the policy, not to those
        // of its client.
        QTest::newRow("desconocida a notas del seguro") << "Agente"
                                                        << "Luis"
                                                        << "notas"
                                                        << "Agente: Luis";
    }
    void valoresPoliza() {
        QFETCH(QString, titulo);
        QFETCH(QString, celda);
        QFETCH(QString, clave);
        QFETCH(QString, guardado);
        EntornoPrueba e;
        // The row has a DNI and a branch but no name: the DNI is enough to create the client, and
        // the branch makes the row a policy. Both counts below must therefore be 1.
        const QByteArray csv = "DNI;Ramo;" + titulo.toUtf8() + "\n1X;Hogar;\"" + celda.toUtf8() + "\"\n";
        const PlanImportacion p = importar(libroCsv(csv));
        QCOMPARE(p.polizasNuevas, 1);
        QCOMPARE(p.clientesNuevos, 1);
        const RegistroPtr pol = a().lista(QStringLiteral("poliza")).first();
        QCOMPARE(pol->s(aStd(clave)), guardado);
        QCOMPARE(pol->s("clienteId"), clientePorDni("1X")->id);
    }

    // Quotes doubled, a line break and the separator inside quotes, Windows-1252 letters.
    void csvWindows1252() {
        EntornoPrueba e;
        // The literal is cut after some escapes because a hexadecimal escape in C++ takes every
        // hexadecimal digit that follows. Written together, "\xF1ez" would read the "e" as part of
        // the number.
        QByteArray csv = "Nombre,Apellidos,Domicilio,Observaciones\r\n"
                         "Jos\xE9,\"Nu\xF1"
                         "ez, de la Pe\xF1"
                         "a\",\"C/ \"\"Mayor\"\", 3\",\"l\xEDnea 1\r\nl\xEDnea 2\"\r\n"
                         "Mar\xED"
                         "a,L\xF3"
                         "pez,,\x80 pendiente\r\n";
        const Hoja h = leerCsv(csv);
        QCOMPARE(h.cabecera.size(), 4);
        QCOMPARE(h.filas.size(), 2);
        QCOMPARE(h.numeros, (QList<int>{2, 4}));
        importar(libroCsv(csv));
        QCOMPARE(clientes().size(), 2);
        const RegistroPtr jose = clientes().first();
        QCOMPARE(jose->s("nombre"), QStringLiteral("José"));
        QCOMPARE(jose->s("apellidos"), QStringLiteral("Nuñez, de la Peña"));
        QCOMPARE(jose->s("direccion"), QStringLiteral("C/ \"Mayor\", 3"));
        QCOMPARE(jose->s("notas"), QStringLiteral("línea 1\r\nlínea 2"));
        // The byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so
        // this tells the two apart.
        QCOMPARE(clientes().last()->s("notas"), QStringLiteral("€ pendiente"));
    }

    void separadorYCodificacion_data() {
        QTest::addColumn<QByteArray>("csv");
        // The accents of this literal are UTF-8 bytes already, and no mark at the start says so:
        // the reader has to find it out from the content.
        QTest::newRow("tabuladores, UTF-8 sin BOM") << QByteArray("Nombre\tPoblación\nAna\tMálaga\n");
        // The three bytes of the mark must be taken off, or the first title would not equal
        // "Nombre".
        QTest::newRow("punto y coma, BOM") << QByteArray("\xEF\xBB\xBFNombre;Población\r\nAna;Málaga\r\n");
        // 0xF3 before "n" and 0xE1 before "l" do not form valid UTF-8, which leaves Windows-1252
        // as the reading.
        QTest::newRow("comas, Windows-1252") << QByteArray("Nombre,Poblaci\xF3n\nAna,M\xE1laga\n");
    }
    void separadorYCodificacion() {
        QFETCH(QByteArray, csv);
        const Hoja h = leerCsv(csv);
        QCOMPARE(h.cabecera, (QStringList{"Nombre", "Población"}));
        QCOMPARE(h.filas, (QList<QStringList>{{"Ana", "Málaga"}}));
    }

    // What the export protects from a spreadsheet comes back as it was stored.
    void apostrofe_data() {
        QTest::addColumn<QString>("celda");
        QTest::addColumn<QString>("valor");
        // The apostrophe is taken off when "=", "+", "@" or "-" follows, the signs with which a
        // spreadsheet may begin a formula.
        QTest::newRow("fórmula") << "'=HYPERLINK(\"x\")"
                                 << "=HYPERLINK(\"x\")";
        QTest::newRow("teléfono") << "'+34 600 111 222"
                                  << "+34 600 111 222";
        QTest::newRow("arroba") << "'@ana"
                                << "@ana";
        QTest::newRow("guion") << "'-no"
                               << "-no";
        // Before a plain negative number the apostrophe is part of the text and stays, whereas the
        // one in '-no goes.
        QTest::newRow("número negativo escrito así") << "'-5"
                                                     << "'-5";
        QTest::newRow("apóstrofo propio") << "'hola"
                                          << "'hola";
    }
    void apostrofe() {
        QFETCH(QString, celda);
        QFETCH(QString, valor);
        // replace() changes its string in place, so the work is done on a copy and celda stays as
        // the row gave it.
        QString c = celda;
        const Hoja h = leerCsv("Nombre\n\"" + c.replace("\"", "\"\"").toUtf8() + "\"\n");
        // value() gives an empty text when the row or cell is missing, so a reader that finds
        // nothing ends in a failed comparison and not in an access out of range.
        QCOMPARE(h.filas.value(0).value(0), valor);
    }

    void xlsx_data() {
        QTest::addColumn<bool>("enLinea");
        QTest::newRow("cadenas compartidas") << false;
        QTest::newRow("cadenas en línea") << true;
    }
    void xlsx() {
        QFETCH(bool, enLinea);
        EntornoPrueba e;
        QString error;
        // The workbook is written and read back inside the folder of this test's environment.
        const std::optional<LibroHojas> l = leerParaImportar(libroXlsx(e.raiz(), enLinea), &error);
        QVERIFY2(l, qPrintable(error));
        // Three sheets were written: "Resumen" has to be left out before planning.
        QCOMPARE(l->hojas.size(), 2);
        QCOMPARE(l->hojas[0].nombre, QStringLiteral("Clientes"));
        QCOMPARE(l->hojas[1].nombre, QStringLiteral("Pólizas"));
        const PlanImportacion p = importar(*l);
        QCOMPARE(p.clientesNuevos, 1);
        QCOMPARE(p.polizasNuevas, 1);
        // The sheet of clients says "12345678z", so finding it with the capital also shows that
        // the DNI was put in its stored form.
        const RegistroPtr c = clientePorDni(QStringLiteral("12345678Z"));
        QVERIFY(c);
        QCOMPARE(c->s("apellidos"), QStringLiteral("Pérez Gil"));
        QCOMPARE(c->s("telefono"), QStringLiteral("600111222"));
        QCOMPARE(c->s("cp"), QStringLiteral("08001"));
        QCOMPARE(c->s("fechaNacimiento"), QStringLiteral("1980-03-01"));
        QCOMPARE(c->s("notas"), QStringLiteral("Moroso: Sí"));
        const RegistroPtr pol = a().lista(QStringLiteral("poliza")).first();
        // Ties the policy to the client created in the same import, whose id did not exist when
        // the file was read.
        QCOMPARE(pol->s("clienteId"), c->id);
        QCOMPARE(pol->s("numero"), QStringLiteral("001234"));
        QCOMPARE(pol->s("efecto"), QStringLiteral("2025-01-15"));
        QCOMPARE(pol->s("prima"), QStringLiteral("1234,56"));
        QCOMPARE(pol->s("matricula"), QStringLiteral("1234 BCD"));
        QCOMPARE(pol->s("compania"), QStringLiteral("Mapfre"));
    }

    // A workbook saved by LibreOffice Calc (its own way of writing the parts and the styles), and
    // the same one in LibreOffice's own format.
    void deLibreOffice_data() {
        QTest::addColumn<QString>("fichero");
        QTest::newRow("xlsx") << "libreoffice.xlsx";
        QTest::newRow("ods") << "libreoffice.ods";
    }
    void deLibreOffice() {
        QFETCH(QString, fichero);
        EntornoPrueba e;
        QString error;
        // DIR_FUENTES has to be a string literal given by the build, since it is joined to the
        // text beside it at compile time.
        const std::optional<LibroHojas> l =
            leerParaImportar(QStringLiteral(DIR_FUENTES "/tests/datos/") + fichero, &error);
        QVERIFY2(l, qPrintable(error));
        const PlanImportacion p = importar(*l);
        // Both files have to hold the same rows, because one set of counts serves for the two
        // formats. A row added to one must be added to the other.
        QCOMPARE(p.clientesNuevos, 2);
        QCOMPARE(p.polizasNuevas, 2);
        QCOMPARE(p.omitidas.size(), 1);
        const RegistroPtr c = clientePorDni(QStringLiteral("12345678Z"));
        QVERIFY(c);
        QCOMPARE(c->s("nombre"), QStringLiteral("Ana"));
        QCOMPARE(c->s("cp"), QStringLiteral("08001"));
        QCOMPARE(c->s("telefono"), QStringLiteral("+34 600 111 222"));
        QCOMPARE(c->s("fechaNacimiento"), QStringLiteral("1980-03-01"));
        // The checks on the policy sit inside the loop and would be skipped without a failure if
        // no policy had this number; the flag turns that into one.
        bool hay = false;
        for (const RegistroPtr& pol : a().lista(QStringLiteral("poliza"))) {
            if (pol->s("numero") != QLatin1String("001234")) continue;
            hay = true;
            QCOMPARE(pol->s("prima"), QStringLiteral("1234,56"));
            QCOMPARE(pol->s("vencimiento"), QStringLiteral("2026-01-15"));
            QCOMPARE(pol->s("clienteId"), c->id);
        }
        QVERIFY(hay);
    }

    void noEsHojaDeCalculo_data() {
        QTest::addColumn<QByteArray>("contenido");
        // The length is given because the bytes include zeros: without it the array would end at
        // the first one, after 8 of its 16 bytes.
        QTest::newRow("imagen") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        // Begins with the signature of a zip, so it gets past a look at the first bytes and has to
        // fail when it is opened as one.
        QTest::newRow("zip sin libro") << QByteArray("PK\x03\x04 roto", 9);
        // Readable text, but its first line has no title that the import knows.
        QTest::newRow("texto sin columnas conocidas") << QByteArray("Querido cliente:\nle escribo...\n");
        QTest::newRow("vacío") << QByteArray();
    }
    void noEsHojaDeCalculo() {
        QFETCH(QByteArray, contenido);
        EntornoPrueba e;
        // Every content gets the .xlsx ending, so a name that looks right must not be enough for
        // the file to be accepted.
        const QString ruta = e.raiz() + "/fichero.xlsx";
        escribir(ruta, contenido);
        QString error;
        QVERIFY(!leerParaImportar(ruta, &error));
        // A refusal has to bring a message, since that is what the caller can show to the user.
        QVERIFY(!error.isEmpty());
        QVERIFY(!leerParaImportar(e.raiz() + "/no_existe.csv", &error));
    }

    // Updated, not doubled: by DNI, or by name with telephone or e-mail; empty cells keep values.
    void actualizaSinDuplicar() {
        EntornoPrueba e;
        a().guardar("cliente",
                    {{"nombre", "Ana"}, {"apellidos", "Gil"}, {"dni", "12345678Z"}, {"email", "ana@x.es"}});
        a().guardar("cliente", {{"nombre", "Luis"}, {"telefono", "600 111 222"}, {"provincia", "Soria"}});
        a().guardar("cliente", {{"nombre", "Eva"}, {"email", "eva@x.es"}});
        // Row by row: Ana is found by her DNI written with blanks, and her empty e-mail cell keeps
        // the stored one. Luis is found by name and telephone, with the prefix and blanks left out
        // of the comparison. "eva" is found by name and e-mail, whatever the case. The last Eva
        // shares the name but not the e-mail, so she is another person.
        const QByteArray csv = "Nombre;Apellidos;DNI;Teléfono;E-mail;Provincia\n"
                               "Ana;Gil;12 345 678 z;611;;Lugo\n"
                               "Luis;;;+34 600111222;;\n"
                               "eva;;;;EVA@x.es;Ávila\n"
                               "Eva;;;;otra@x.es;\n";
        const PlanImportacion p = importar(libroCsv(csv));
        QCOMPARE(p.clientesActualizados, 2); // Luis gains nothing
        QCOMPARE(p.clientesNuevos, 1);       // the other Eva
        QCOMPARE(clientes().size(), 4);
        const RegistroPtr ana = clientePorDni("12345678Z");
        QCOMPARE(ana->s("email"), QStringLiteral("ana@x.es"));
        QCOMPARE(ana->s("telefono"), QStringLiteral("611"));
        QCOMPARE(ana->s("provincia"), QStringLiteral("Lugo"));
        // Fixed positions work here because an update leaves the record in its place and the new
        // client comes after the three stored before.
        QCOMPARE(clientes()[1]->s("provincia"), QStringLiteral("Soria"));
        QCOMPARE(clientes()[2]->s("provincia"), QStringLiteral("Ávila"));
    }

    // The same file again changes nothing, and a policies sheet makes each client once.
    void reimportarNoCambiaNada() {
        EntornoPrueba e;
        // The comma in "Gil Pérez, Ana" separates surname and name, but the one in "Talleres Sanz,
        // S.L." belongs to a company, whose name stays whole. The second policy has no number, so
        // on the second import it must be recognised by its other cells.
        const QByteArray csv = "Cliente;DNI;Compañía;Ramo;Póliza;Matrícula;Prima;Agente\n"
                               "\"Gil Pérez, Ana\";1A;Allianz;Automóvil;P-1;;\"350,5\";Luis\n"
                               "\"Gil Pérez, Ana\";1A;;Moto;;1234abc;12.5;Luis\n"
                               "\"Talleres Sanz, S.L.\";;Nueva Aseguradora;Ramo raro;X-9;;;\n";
        const PlanImportacion p1 = importar(libroCsv(csv));
        // Three rows but two clients: the first two share the DNI 1A, and the second must find the
        // client that the first has planned though it is not stored yet.
        QCOMPARE(p1.clientesNuevos, 2);
        QCOMPARE(p1.polizasNuevas, 3);
        const RegistroPtr ana = clientePorDni("1A");
        QCOMPARE(ana->s("apellidos"), QStringLiteral("Gil Pérez"));
        QCOMPARE(ana->s("nombre"), QStringLiteral("Ana"));
        QCOMPARE(a().polizasDe(ana->id).size(), 2);
        // The company has no DNI, so it is looked for by its whole name.
        bool empresa = false;
        for (const RegistroPtr& c : clientes())
            empresa = empresa || c->s("nombre") == QLatin1String("Talleres Sanz, S.L.");
        QVERIFY(empresa);
        // The counter is taken here so that the last line can show that applying an empty plan
        // leaves the store untouched.
        const quint64 g = a().generacion();
        const PlanImportacion p2 = planificar(libroCsv(csv), AgendaExistente::deAlmacen());
        QVERIFY2(p2.vacio(), p2.json().constData());
        // Compared as bytes, so the order of the keys and the lack of blanks count too.
        QCOMPARE(p2.json(), QByteArray(R"({"clientesNuevos":0,"clientesActualizados":0,"polizasNuevas":0,)"
                                       R"("polizasActualizadas":0,"filasOmitidas":0})"));
        aplicar(p2);
        QCOMPARE(a().generacion(), g);
    }

    // A cell that says what is stored, written another way, is no change.
    void mismoValorEscritoDeOtroModo() {
        EntornoPrueba e;
        // Saved directly and not through the import, so the stored values are not in the form that
        // the import would give them.
        const RegistroPtr c =
            a().guardar("cliente", {{"nombre", "Ana"}, {"dni", "12 345 678z"}, {"telefono", "600 111 222"}});
        // The premium is a number here and not text, and the notes hold a line break: the
        // comparison has to go by meaning, not by characters.
        a().guardar("poliza", {{"clienteId", aJ(c->id)},
                               {"compania", "Mapfre"},
                               {"numero", "P-1"},
                               {"ramo", "Automóvil"},
                               {"prima", 350.5},
                               {"matricula", "1234abc"},
                               {"notas", "uno\ndos"}});
        // Each cell differs from the store in form alone: blanks and capitals in the DNI, the
        // prefix in the telephone, the case of company, branch and plate, 350,50 € for 350.5, and
        // a blank for the line break in the notes.
        const QByteArray csv = "DNI;Teléfono;Compañía;Póliza;Ramo;Prima;Matrícula;Observaciones\n"
                               "12345678Z;+34 600111222;MAPFRE;P-1;automóvil;350,50 €;1234ABC;uno dos\n";
        const PlanImportacion p = planificar(libroCsv(csv), AgendaExistente::deAlmacen());
        QVERIFY2(p.vacio(), p.json().constData());
    }

    void companiasYRamosNuevos() {
        EntornoPrueba e;
        // Counted beforehand, because the list may already have companies before the import.
        const int companias = int(a().companias().size());
        // One company in two spellings and three branches, of which "AUTOMÓVIL" is one that
        // already exists in another case.
        const QByteArray csv =
            "DNI;Compañía;Ramo\n1A;Aseguradora Nueva;Mascotas exóticas\n"
            "2B;aseguradora nueva;AUTOMÓVIL\n3C;Aseguradora Nueva;Seguro de coche clásico\n";
        importar(libroCsv(csv));
        QCOMPARE(int(a().companias().size()), companias + 1);
        QVERIFY(a().ramos().contains("Mascotas exóticas"));
        // The branch in capitals must be joined to the existing one and not added beside it.
        QCOMPARE(a().ramos().count("Automóvil"), 1);
        QVERIFY(!a().ramos().contains("AUTOMÓVIL"));
        // A new branch gets the group that its name suggests. The next line checks the same for
        // the other new branch in the table that the store keeps.
        QCOMPARE(grupoDe("Seguro de coche clásico"), grupoPorNombre("Seguro de coche clásico"));
        QCOMPARE(a().ramosGrupo().value("Mascotas exóticas"), grupoPorNombre("Mascotas exóticas"));
        // The first spelling met is the one kept, so the row in small letters has to carry it too.
        for (const RegistroPtr& p : a().lista("poliza"))
            QCOMPARE(p->s("compania"), QStringLiteral("Aseguradora Nueva"));
    }

    void filasOmitidas() {
        EntornoPrueba e;
        const QByteArray csv = "Nombre;Apellidos;Teléfono\nAna;Gil;1\n;;600\n\n;;\nLuis;;\n";
        const PlanImportacion p = planificar(libroCsv(csv), AgendaExistente::deAlmacen());
        QCOMPARE(p.omitidas.size(), 1);
        QCOMPARE(p.omitidas.first().fila, 3);
        QCOMPARE(p.omitidas.first().motivo, QStringLiteral("no tiene nombre ni DNI del cliente"));
        QCOMPARE(p.resumen(), QStringLiteral("Se crearán 2 clientes; 1 fila no se puede leer"));
        // In a sheet of policies the reason is worded differently, as what is missing is the owner
        // of the policy.
        const QByteArray seguros = "Ramo;Póliza\nHogar;1\n";
        const PlanImportacion q = planificar(libroCsv(seguros), AgendaExistente::deAlmacen());
        QCOMPARE(q.omitidas.first().motivo, QStringLiteral("no dice de qué cliente es el seguro"));
        QCOMPARE(q.polizasNuevas, 0);
    }

    void resumen() {
        PlanImportacion p;
        p.clientesNuevos = 1932;
        p.polizasNuevas = 4210;
        p.clientesActualizados = 12;
        // The summary needs just the number of skipped rows, so empty entries will do.
        p.omitidas.resize(7);
        // Order of the parts: created, updated, unreadable. Numbers of four digits carry the point
        // too.
        QCOMPARE(p.resumen(), QStringLiteral("Se crearán 1.932 clientes y 4.210 seguros; se actualizarán 12 "
                                             "clientes; 7 filas no se pueden leer"));
        // The sentence for afterwards leaves out the skipped rows.
        QCOMPARE(p.hecho(),
                 QStringLiteral("Importados 1.932 clientes y 4.210 seguros; actualizados 12 clientes"));
        // With one of each, verbs and nouns go in the singular, and the kinds with a count of zero
        // are not named.
        PlanImportacion uno;
        uno.polizasNuevas = 1;
        uno.clientesActualizados = 1;
        QCOMPARE(uno.resumen(), QStringLiteral("Se creará 1 seguro; se actualizará 1 cliente"));
        QCOMPARE(uno.hecho(), QStringLiteral("Importado 1 seguro; actualizado 1 cliente"));
    }

    // One change of the store, and one step back: the new records go, the updated come back.
    void deshacerImportacion() {
        EntornoPrueba e;
        const RegistroPtr ana =
            a().guardar("cliente", {{"nombre", "Ana"}, {"dni", "1A"}, {"provincia", "Soria"}});
        // Ana exists and changes province, while Luis and Eva are new. Eva's branch is empty, so
        // she gets no policy: 2 new clients, 2 policies and 1 update.
        const QByteArray csv = "Nombre;DNI;Provincia;Ramo\nAna;1A;Lugo;Hogar\nLuis;2B;;Vida\nEva;3C;;\n";
        // Set up after Ana is saved, so that her own signal does not enter the count.
        QSignalSpy cambios(&a(), &Almacen::cambio);
        Deshacer d;
        const PlanImportacion p = planificar(libroCsv(csv), AgendaExistente::deAlmacen());
        aplicar(p, &d);
        QCOMPARE(p.clientesNuevos, 2);
        QCOMPARE(p.polizasNuevas, 2);
        // Kept before clear() empties the spy, for the check at the end.
        const qsizetype tras = cambios.size();
        QCOMPARE(clientes().size(), 3);
        QCOMPARE(clientePorDni("1A")->s("provincia"), QStringLiteral("Lugo"));
        cambios.clear();
        // Five records in one step: the 2 new clients, the 2 policies and Ana, who goes back to
        // Soria.
        QCOMPARE(d.deshacer(), 5);
        QCOMPARE(cambios.size(), 1);
        QCOMPARE(clientes().size(), 1);
        QCOMPARE(clientePorDni("1A")->s("provincia"), QStringLiteral("Soria"));
        QVERIFY(a().lista("poliza").isEmpty());
        // The records of the import itself: one announcement for all of them (the settings'
        // new branches are changes of their own, before).
        QVERIFY(tras <= 3);
    }

    // Exported by the program, read back into an empty agenda: the same clients and policies,
    // each value as the export wrote it (trimmed; a line break in the remarks is a blank there).
    void idaYVuelta() {
        EntornoPrueba e;
        llenarAgendaAleatoria(11, 120, 300, 0);
        // Both exports have to be made before the store is restarted below, as they read from it.
        const QByteArray textoClientes = csvClientes();
        const QByteArray textoSeguros = csvSeguros(Reloj::actual().hoy());
        // Brings a stored value to the form it has after a trip through the CSV, so that old and
        // new records can be compared. The keys are compared as string_view because == between two
        // char pointers would compare addresses.
        const auto como = [](const Registro& r, const char* k) {
            QString v = r.s(k);
            if (k == std::string_view("notas")) v.replace('\n', ' ');
            if (k == std::string_view("prima")) v = primaCsv(v);
            // A date stored another way (from another computer) comes back as the forms store it.
            if (QString(k).startsWith("fecha") || k == std::string_view("efecto") ||
                k == std::string_view("vencimiento"))
                if (const QDate d = leerFechaEscrita(v.trimmed()); d.isValid()) v = fIso(d);
            return v.trimmed();
        };
        // These lists are gathered now because they are read after the restart, when the store no
        // longer has the old records.
        QList<RegistroPtr> antes = clientes();
        QList<RegistroPtr> polizasAntes;
        for (const RegistroPtr& p : a().lista("poliza")) {
            const RegistroPtr c = a().porId(p->s("clienteId"));
            // Policies whose client is missing or erased are left out, because the sizes compared
            // further down expect none of them to come back.
            if (c && !c->borrado) polizasAntes << p;
        }
        // Keeps the owner of each policy by the policy's id: after the restart porId() looks in
        // the new store and could not find the old clients.
        QHash<QString, RegistroPtr> clienteAntes;
        for (const RegistroPtr& p : polizasAntes)
            clienteAntes.insert(p->id, a().porId(p->s("clienteId")));
        Almacen::reiniciar();
        // Clients go first, so that the policies find their owners already there with all their
        // data.
        importar(libroCsv(textoClientes));
        importar(libroCsv(textoSeguros));
        const QList<RegistroPtr> despues = clientes();
        QCOMPARE(despues.size(), antes.size());
        // Records are compared by position, so export and import both have to keep the order of
        // the store.
        for (qsizetype i = 0; i < antes.size(); ++i)
            for (const char* k : {"nombre", "apellidos", "tipoCliente", "dni", "telefono", "movil", "email",
                                  "direccion", "cp", "poblacion", "provincia", "fechaNacimiento",
                                  "fechaCarnet", "iban", "profesion", "notas"})
                QCOMPARE(como(*despues[i], k), como(*antes[i], k));
        const QList<RegistroPtr> polizas = a().lista("poliza");
        QCOMPARE(polizas.size(), polizasAntes.size());
        for (qsizetype i = 0; i < polizas.size(); ++i) {
            for (const char* k :
                 {"ramo", "compania", "numero", "estado", "efecto", "vencimiento", "renovacion", "prima",
                  "formaPago", "matricula", "vehiculo", "conductor", "riesgo", "enlace", "notas"})
                QCOMPARE(como(*polizas[i], k), como(*polizasAntes[i], k));
            const RegistroPtr c = a().porId(polizas[i]->s("clienteId"));
            QVERIFY(c);
            // The owner is compared by name and not by id, since the import creates the clients
            // anew. compacto() takes both names to a common form first.
            QCOMPARE(compacto(nombreCliente(*c)),
                     compacto(nombreCliente(*clienteAntes.value(polizasAntes[i]->id))));
        }
        // And the agenda made so exports the same again, but for what the import trims.
        QVERIFY(planificar(libroCsv(textoClientes), AgendaExistente::deAlmacen()).vacio());
        // Kept in a variable so that a failure can print the counts of what would have changed.
        const PlanImportacion otra = planificar(libroCsv(textoSeguros), AgendaExistente::deAlmacen());
        QVERIFY2(otra.vacio(), otra.json().constData());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// class with Q_OBJECT is declared in a source file, and its generated code needs that declaration.
QTEST_GUILESS_MAIN(TestImportar)
#include "test_importar.moc"
