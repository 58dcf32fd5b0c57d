/*
 * Checks, on real files in temporary folders, how the documents of a folder are measured,
 * classified, listed and moved into the "Eliminados" subfolder. The two table-driven tests feed
 * sizes and names to the functions and compare the answer; the rest build a folder, call the
 * function and check the result, on the disk too where files move. Each of those makes its own
 * QTemporaryDir, removed with its contents at the end of the slot, so the tests share no state and
 * need no order.
 */
#include "seguros/documentos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes a file of the given size, content unimportant, and sets its time last because resizing
// would change it again. A default QDateTime is invalid, so without that argument the file keeps
// the current time. A failed QVERIFY returns from this helper alone: the test is marked as failed
// but the caller goes on.
void escribir(const QString& ruta, qint64 bytes, const QDateTime& modificado = {}) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    if (bytes > 0) QVERIFY(f.resize(bytes));
    if (modificado.isValid()) QVERIFY(f.setFileTime(modificado, QFileDevice::FileModificationTime));
}

QString leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestDocumentos : public QObject {
    Q_OBJECT

private slots:
    void tamano_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("texto");
        QTest::newRow("vacío") << qint64(0) << "0 KB";
        QTest::newRow("un byte") << qint64(1) << "1 KB";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        // Kilobytes round up: 1025 / 1024 is just over 1, hence 2 KB, and a single byte already
        // counts as 1 KB.
        QTest::newRow("1025") << qint64(1025) << "2 KB";
        // 1048575 / 1024 rounds up to 1024 KB; the unit changes by the byte count, at 1048576, and
        // not by the rounded figure.
        QTest::newRow("un byte menos de 1 MiB") << qint64(1048575) << "1024 KB";
        QTest::newRow("1 MiB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1,5 MiB") << qint64(1572864) << "1.5 MB";
        // No unit above MB: 5 GiB is 5 × 1024 MB. Starting from qint64 keeps the product,
        // 5368709120, in 64 bits; as int it would overflow.
        QTest::newRow("grande") << qint64(5) * 1024 * 1024 * 1024 << "5120.0 MB";
    }
    void tamano() {
        QFETCH(qint64, bytes);
        QFETCH(QString, texto);
        QCOMPARE(textoTamano(bytes), texto);
    }

    void tipo_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("tipo");
        QTest::newRow("pdf") << "poliza.pdf" << int(TipoDocumento::pdf);
        QTest::newRow("PDF") << "POLIZA.PDF" << int(TipoDocumento::pdf);
        QTest::newRow("Pdf con puntos") << "recibo.2025.Pdf" << int(TipoDocumento::pdf);
        QTest::newRow("jpeg") << "foto.JPEG" << int(TipoDocumento::imagen);
        QTest::newRow("heic") << "IMG_1.heic" << int(TipoDocumento::imagen);
        QTest::newRow("png") << "dni.png" << int(TipoDocumento::imagen);
        QTest::newRow("docx") << "carta.DocX" << int(TipoDocumento::texto);
        QTest::newRow("doc") << "carta.doc" << int(TipoDocumento::texto);
        QTest::newRow("sin punto") << "pdf" << int(TipoDocumento::otro);
        QTest::newRow("acaba en punto") << "raro." << int(TipoDocumento::otro);
        QTest::newRow("otro") << "datos.xlsx" << int(TipoDocumento::otro);
        // The last extension decides, so x.pdf.zip is no PDF, while recibo.2025.Pdf above is one.
        QTest::newRow("pdf no final") << "x.pdf.zip" << int(TipoDocumento::otro);
    }
    void tipo() {
        QFETCH(QString, nombre);
        QFETCH(int, tipo);
        QCOMPARE(int(tipoDocumento(nombre)), tipo);
    }

    void listado() {
        QTemporaryDir dir;
        const QDateTime base(QDate(2025, 3, 1), QTime(10, 0));
        escribir(dir.filePath("viejo.pdf"), 10, base);
        escribir(dir.filePath("nuevo.jpg"), 2048, base.addDays(2));
        escribir(dir.filePath("medio.txt"), 0, base.addDays(1));
        QVERIFY(QDir(dir.path()).mkdir("Eliminados"));
        // Newest of all at five days: were the subfolder listed too, there would be four entries
        // with this one first.
        escribir(dir.filePath("Eliminados/dentro.pdf"), 1, base.addDays(5));
        const QList<Documento> l = listarDocumentos(dir.path());
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0].nombre, QStringLiteral("nuevo.jpg"));
        QCOMPARE(l[1].nombre, QStringLiteral("medio.txt"));
        QCOMPARE(l[2].nombre, QStringLiteral("viejo.pdf"));
        QCOMPARE(l[0].bytes, qint64(2048));
        QCOMPARE(l[0].modificado, base.addDays(2));
        QCOMPARE(l[0].ruta, QDir::toNativeSeparators(dir.filePath("nuevo.jpg")));
        QVERIFY(listarDocumentos(dir.filePath("no-existe")).isEmpty());
        QVERIFY(listarDocumentos(QString()).isEmpty());
    }

    void quitarDosVecesElMismoNombre() {
        QTemporaryDir dir;
        const QString doc = dir.filePath("poliza.pdf");
        QFile::remove(doc);
        QFile f(doc);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("primera");
        f.close();
        // The 1000 does not show in the result: the number enters the name when the plain name is
        // already taken, as in the second removal.
        QVERIFY(quitarDocumento(doc, 1000));
        QVERIFY(!QFile::exists(doc));
        const QString eliminados = carpetaEliminados(doc);
        QCOMPARE(eliminados,
                 QDir::toNativeSeparators(dir.path()) + QDir::separator() + QStringLiteral("Eliminados"));
        QCOMPARE(leer(eliminados + QDir::separator() + "poliza.pdf"), QStringLiteral("primera"));

        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("segunda");
        f.close();
        QVERIFY(quitarDocumento(doc, 1741335330123));
        QVERIFY(!QFile::exists(doc));
        QCOMPARE(leer(eliminados + QDir::separator() + "poliza.pdf"), QStringLiteral("primera"));
        QCOMPARE(leer(eliminados + QDir::separator() + "1741335330123_poliza.pdf"),
                 QStringLiteral("segunda"));
        QCOMPARE(QDir(eliminados).entryList(QDir::Files).size(), 2);
    }

    void quitarConLosDosNombresOcupados() {
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.pdf");
        escribir(doc, 5);
        const QString eliminados = carpetaEliminados(doc);
        QVERIFY(QDir().mkpath(eliminados));
        escribir(eliminados + "/a.pdf", 1);
        escribir(eliminados + "/7_a.pdf", 1);
        // Both names taken: the next free one, and neither of those is touched.
        const DocumentoQuitado r = quitarDocumento(doc, 7);
        QVERIFY2(r, qPrintable(r.error));
        // a.pdf and 7_a.pdf are taken, so a counter starting at 2 goes before the extension. The
        // sizes below, 5 against 1, tell the moved document from the two already there.
        QCOMPARE(r.destino, eliminados + QDir::separator() + "7_a (2).pdf");
        QVERIFY(!QFile::exists(doc));
        QCOMPARE(QFileInfo(r.destino).size(), qint64(5));
        QCOMPARE(QFileInfo(eliminados + "/a.pdf").size(), qint64(1));
        QCOMPARE(QFileInfo(eliminados + "/7_a.pdf").size(), qint64(1));
    }

    // "Eliminados" cannot be made (a file holds the name): nothing moves, and the reason is said.
    void quitarSinEliminadosNoPierdeNada() {
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.pdf");
        escribir(doc, 5);
        escribir(carpetaEliminados(doc), 1);
        const DocumentoQuitado r = quitarDocumento(doc, 7);
        QVERIFY(!r);
        QCOMPARE(r.error, QStringLiteral("no se puede crear la subcarpeta «Eliminados»"));
        QCOMPARE(QFileInfo(doc).size(), qint64(5));
    }

    void rutaDeLaCarpeta() {
        QTemporaryDir dir;
        QCOMPARE(lineaRutaCarpeta(dir.path()), dir.path());
        // No folder is made at this path, so the line must put the notice before it.
        const QString falta = dir.filePath("CLIENTE - 1");
        QCOMPARE(lineaRutaCarpeta(falta),
                 QStringLiteral("La carpeta se creará al guardar el primer documento:\n") + falta);
    }
};

QTEST_GUILESS_MAIN(TestDocumentos)
#include "test_documentos.moc"
