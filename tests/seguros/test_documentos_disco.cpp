// Moving and copying client documents on the disk: a sparse file keeps its holes (a 2 GB scan
// with little data must not become 2 GB on disk), a name taken in "Eliminados" makes a rename to
// another name and never a copy, "Eliminados" on another disk gets a copy that keeps the holes,
// and a full disk leaves no half copy and loses nothing.
#include "apoyo/disco_pequeno.h"
#include "seguros/documentos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace {

constexpr qint64 kDosGb = qint64(2) << 30;
constexpr qint64 kMitad = qint64(1) << 30;

// Bytes the file takes on its disk.
qint64 enDisco(const QString& ruta) {
#ifdef Q_OS_LINUX
    struct stat st {};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0) return -1;
    return qint64(st.st_blocks) * 512;
#else
    return QFileInfo(ruta).size();
#endif
}

// A 2 GB file holding only a few bytes at its start and in its middle. False when the folder's
// disk does not keep holes (the test then has nothing to show).
bool escribirDisperso(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(kDosGb)) return false;
    f.seek(0);
    f.write("inicio del escaneo");
    f.seek(kMitad);
    f.write("mitad del escaneo");
    f.close();
    return enDisco(ruta) < (qint64(1) << 20);
}

QByteArray leerEn(const QString& ruta, qint64 pos, qint64 n) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(pos)) return {};
    return f.read(n);
}

void comprobarDisperso(const QString& ruta) {
    QCOMPARE(QFileInfo(ruta).size(), kDosGb);
    QVERIFY2(enDisco(ruta) < (qint64(1) << 20), qPrintable(QString::number(enDisco(ruta))));
    QCOMPARE(leerEn(ruta, 0, 18), QByteArray("inicio del escaneo"));
    QCOMPARE(leerEn(ruta, kMitad, 17), QByteArray("mitad del escaneo"));
    QCOMPARE(leerEn(ruta, kMitad - 4, 4), QByteArray(4, '\0'));
    QCOMPARE(leerEn(ruta, kDosGb - 4, 4), QByteArray(4, '\0'));
}

} // namespace

class TestDocumentosDisco : public QObject {
    Q_OBJECT

private slots:
    void copiaDeUnFicheroDisperso() {
        QTemporaryDir dir;
        const QString origen = dir.filePath("escaneo.pdf");
        if (!escribirDisperso(origen)) QSKIP("este disco no guarda ficheros dispersos");
        const QString destino = dir.filePath("copia.pdf");
        qint64 ultimo = -1;
        const QString error = copiarFichero(origen, destino, [&](qint64 hechos, qint64 total) {
            QCOMPARE(total, kDosGb);
            QVERIFY(hechos >= ultimo);
            ultimo = hechos;
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        comprobarDisperso(destino);
        QCOMPARE(ultimo, kDosGb);
    }

    // The copy never replaces a file already there.
    void copiaSobreUnNombreOcupado() {
        QTemporaryDir dir;
        QFile a(dir.filePath("a.pdf")), b(dir.filePath("b.pdf"));
        QVERIFY(a.open(QIODevice::WriteOnly) && a.write("nuevo") == 5);
        a.close();
        QVERIFY(b.open(QIODevice::WriteOnly) && b.write("el que estaba") == 13);
        b.close();
        QVERIFY(!copiarFichero(a.fileName(), b.fileName()).isEmpty());
        QCOMPARE(leerEn(b.fileName(), 0, 100), QByteArray("el que estaba"));
        QVERIFY(!copiarFichero(dir.filePath("no-esta.pdf"), dir.filePath("c.pdf")).isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("c.pdf")));
    }

    // A 2 GB document whose name is taken in "Eliminados", twice: renamed each time, its holes
    // and the files already there untouched.
    void quitarDispersoConElNombreOcupado() {
        QTemporaryDir dir;
        const QString doc = dir.filePath("escaneo.pdf");
        if (!escribirDisperso(doc)) QSKIP("este disco no guarda ficheros dispersos");
        const QString eliminados = carpetaEliminados(doc);
        QVERIFY(QDir().mkpath(eliminados));
        QFile ocupado(eliminados + "/escaneo.pdf");
        QVERIFY(ocupado.open(QIODevice::WriteOnly) && ocupado.write("antiguo") == 7);
        ocupado.close();

        bool copiado = false;
        const auto progreso = [&](qint64, qint64) { copiado = true; };
        DocumentoQuitado r = quitarDocumento(doc, 1741335330123, progreso);
        QVERIFY2(r, qPrintable(r.error));
        QCOMPARE(r.destino, eliminados + QDir::separator() + "1741335330123_escaneo.pdf");
        QVERIFY(!QFile::exists(doc));
        QVERIFY(!copiado); // a rename: nothing was copied
        comprobarDisperso(r.destino);

        QVERIFY(escribirDisperso(doc));
        r = quitarDocumento(doc, 1741335330123, progreso);
        QVERIFY2(r, qPrintable(r.error));
        QCOMPARE(r.destino, eliminados + QDir::separator() + "1741335330123_escaneo (2).pdf");
        QVERIFY(!copiado);
        comprobarDisperso(r.destino);
        QCOMPARE(leerEn(eliminados + "/escaneo.pdf", 0, 100), QByteArray("antiguo"));
        QCOMPARE(QFileInfo(eliminados + "/1741335330123_escaneo.pdf").size(), kDosGb);
    }

    // "Eliminados" on a disk of its own, of 256 KB: the 2 GB document fits only if its holes stay
    // holes; one with more data than the disk takes fails, leaves no half copy and stays.
    void quitarAOtroDisco_data() {
        QTest::addColumn<bool>("disperso");
        QTest::newRow("disperso de 2 GB") << true;
        QTest::newRow("1 MB de datos, disco lleno") << false;
    }

    void quitarAOtroDisco() {
        QFETCH(bool, disperso);
        QTemporaryDir dir;
        const QString doc = dir.filePath("escaneo.pdf");
        if (disperso) {
            if (!escribirDisperso(doc)) QSKIP("este disco no guarda ficheros dispersos");
        } else {
            QFile f(doc);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(QByteArray(1 << 20, 'x')) == (1 << 20));
        }
        DiscoPequeno otro(carpetaEliminados(doc));
        if (!otro.ok()) QSKIP(qPrintable(otro.motivo()));
        bool copiado = false;
        const DocumentoQuitado r = quitarDocumento(doc, 5, [&](qint64, qint64) { copiado = true; });
        const QStringList dentro = QDir(carpetaEliminados(doc)).entryList(QDir::Files);
        if (disperso) {
            QVERIFY2(r, qPrintable(r.error));
            QVERIFY(copiado);
            QVERIFY(!QFile::exists(doc));
            comprobarDisperso(r.destino);
            QCOMPARE(dentro, QStringList{"escaneo.pdf"});
        } else {
            QVERIFY(!r);
            QCOMPARE(r.error, QStringLiteral("no queda espacio en el disco"));
            QCOMPARE(QFileInfo(doc).size(), qint64(1) << 20);
            QCOMPARE(dentro, QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(TestDocumentosDisco)
#include "test_documentos_disco.moc"
