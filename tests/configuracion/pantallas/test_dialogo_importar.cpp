// The import card on real widgets: what it says before importing, a column given another
// destination, the import and its undo, and a file that is no spreadsheet.
#include "configuracion/pantallas/bloque_general.h"
#include "configuracion/pantallas/dialogo_importar.h"
#include "datos/almacen.h"
#include "datos/deshacer.h"
#include "entorno_prueba.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Returns the path so that the call can stand inside the dialog's constructor arguments. The file
// closes when the function ends, so its bytes are written out before the dialog opens it.
QString escribir(const QString& ruta, const QByteArray& b) {
    QFile f(ruta);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(b);
    return ruta;
}

// A missing label gives a marker text, so the comparison fails with a readable message and not
// with a null pointer.
QString texto(const QWidget& w, const char* nombre) {
    const auto* l = w.findChild<QLabel*>(nombre);
    return l ? l->text() : QStringLiteral("<no está>");
}

// Call this straight after building the dialog. The spy catches only signals sent from then on,
// and wait() runs the event loop, for up to 20 seconds, until the reading ends.
bool esperarLectura(DialogoImportar& d) {
    QSignalSpy leido(&d, &DialogoImportar::leido);
    return leido.wait(20000);
}

// Each row has its own outcome: Ana comes with a policy, V-2 names no client, and Luis has no
// policy. The heading counts as row 1, so V-2 is in "Fila 3".
const QByteArray kCsv = "Nombre;Apellidos;DNI;Oficio;Ramo;Nº póliza;Compañía\n"
                        "Ana;Gil;1A;Fontanera;Hogar;H-1;Mapfre\n"
                        ";;;;Vida;V-2;Mapfre\n"
                        "Luis;Sanz;2B;;;;\n";

} // namespace

class TestDialogoImportar : public QObject {
    Q_OBJECT

private slots:
    void dicePrimeroLoQueHara() {
        EntornoPrueba e;
        // Luis is stored with the same data as in the file, so the summary counts one new client,
        // Ana, and not two.
        Almacen::yo().guardar("cliente", {{"nombre", "Luis"}, {"apellidos", "Sanz"}, {"dni", "2B"}});
        DialogoImportar d(nullptr, escribir(e.raiz() + "/cartera.csv", kCsv));
        d.show();
        QVERIFY(esperarLectura(d));
        QCOMPARE(texto(d, "resumen"),
                 QStringLiteral("Se crearán 1 cliente y 1 seguro; 1 fila no se puede leer."));
        QCOMPARE(texto(d, "omitidas"), QStringLiteral("Fila 3: no dice de qué cliente es el seguro"));
        // Nothing is written before "Importar".
        QCOMPARE(Almacen::yo().lista("cliente").size(), 1);
        // The last number in the object name is the column counted from zero: "Oficio" is the
        // fourth heading, so 3.
        auto* oficio = d.findChild<QComboBox*>("columna-0-3");
        QVERIFY(oficio);
        QCOMPARE(oficio->accessibleName(), QStringLiteral("Columna «Oficio»"));
        // Until the user chooses, this column is bound for the notes.
        QCOMPARE(oficio->currentData().toString(), kDestinoNotas);
        // The spy has to exist before the index changes, because that change sets off the new
        // calculation. The button is looked at only once it has finished.
        QSignalSpy calculado(&d, &DialogoImportar::calculado);
        oficio->setCurrentIndex(oficio->findData(QStringLiteral("cliente:profesion")));
        QVERIFY(calculado.wait(20000));
        auto* importar = d.findChild<QPushButton*>("importar");
        QVERIFY(importar->isEnabled());
        importar->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(Almacen::yo().lista("cliente").size(), 2);
        // The client is found by "dni", so the test does not depend on the order of the list.
        RegistroPtr ana;
        for (const RegistroPtr& c : Almacen::yo().lista("cliente"))
            if (c->s("dni") == QLatin1String("1A")) ana = c;
        QVERIFY(ana);
        QCOMPARE(ana->s("profesion"), QStringLiteral("Fontanera"));
        // The new destination replaces the old one: the trade must not also stay in the notes.
        QCOMPARE(ana->s("notas"), QString());
        QCOMPARE(Almacen::yo().polizasDe(ana->id).size(), 1);
        // "Deshacer" takes the whole import back.
        Deshacer deshacer = d.tomarDeshacer();
        // Two records, Ana and her policy H-1. Undoing them leaves Luis, who was there before the
        // import.
        QCOMPARE(deshacer.cuantos(), 2);
        deshacer.deshacer();
        QCOMPARE(Almacen::yo().lista("cliente").size(), 1);
        QVERIFY(Almacen::yo().lista("poliza").isEmpty());
    }

    // The same file again: nothing to do, and the button says so by staying off.
    void nadaQueHacer() {
        EntornoPrueba e;
        const QString ruta = escribir(e.raiz() + "/cartera.csv", kCsv);
        {
            // The first dialog imports with the destinations it proposes and is destroyed before
            // the second one reads the same file.
            DialogoImportar d(nullptr, ruta);
            QVERIFY(esperarLectura(d));
            d.findChild<QPushButton*>("importar")->click();
        }
        // The store's generation is compared and not just the number of records, which would miss
        // a record rewritten in place.
        const quint64 g = Almacen::yo().generacion();
        DialogoImportar d(nullptr, ruta);
        QVERIFY(esperarLectura(d));
        QVERIFY(texto(d, "resumen").startsWith(QStringLiteral("No hay nada que cambiar")));
        QVERIFY(!d.findChild<QPushButton*>("importar")->isEnabled());
        QCOMPARE(Almacen::yo().generacion(), g);
    }

    // A company the settings do not list is named before it is added.
    void companiaNuevaSeVe() {
        EntornoPrueba e;
        DialogoImportar d(nullptr,
                          escribir(e.raiz() + "/c.csv", "DNI;Compañía;Ramo\n1A;Mutua Nueva;Hogar\n"));
        QVERIFY(esperarLectura(d));
        // The label that lists skipped rows also announces new companies; the single row here is
        // readable, so the company stands alone.
        QCOMPARE(texto(d, "omitidas"), QStringLiteral("Compañías nuevas en la configuración: Mutua Nueva"));
    }

    void noEsHojaDeCalculo() {
        EntornoPrueba e;
        // The name says spreadsheet but the bytes are the start of a PNG image. The length 10 is
        // given because the data ends in zero bytes, where a plain C string would stop.
        DialogoImportar d(nullptr,
                          escribir(e.raiz() + "/foto.xlsx", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)));
        // leido is sent for a failed reading too, so the same wait serves; the dialog then keeps
        // the reason in error() and the button off.
        QVERIFY(esperarLectura(d));
        QVERIFY(texto(d, "resumen").startsWith(QStringLiteral("No se puede importar este fichero: ")));
        QVERIFY(!d.error().isEmpty());
        QVERIFY(!d.findChild<QPushButton*>("importar")->isEnabled());
    }

    // The settings offer it beside the export, readable by a screen reader.
    void botonJuntoAExportar() {
        EntornoPrueba e;
        BloqueGeneral b;
        auto* boton = b.findChild<QPushButton*>("importar");
        QVERIFY(boton);
        QCOMPARE(boton->text().trimmed(), QStringLiteral("Importar clientes y seguros…"));
        QVERIFY(!boton->accessibleName().isEmpty());
        QVERIFY(b.findChild<QPushButton*>("exportar"));
    }
};

// Real widgets need a QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(TestDialogoImportar)
#include "test_dialogo_importar.moc"
