// The desktop services of this system: the dialogs' titles and filters, a choice of several
// files in order, and cancelling.
#include "servicios_escritorio.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs `accion` on the modal file dialog once it is open.
void conElDialogo(std::function<void(QFileDialog*)> accion) {
    // The try is kept behind a shared pointer so that the lambda can schedule itself again. This
    // must be called before the service, whose dialog blocks the test: the timers fire inside the
    // dialog's own event loop. There is no limit of tries and each call serves one dialog, so pair
    // it with exactly one call that opens one.
    auto intento = std::make_shared<std::function<void()>>();
    *intento = [accion, intento] {
        // Until the dialog is up there is no modal widget, or one of another type, and the cast
        // gives null; the try is then repeated 10 ms later.
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // The last try lets go of itself (the running copy keeps what it needs): the stored
            // try holds its own pointer, and would never be freed.
            *intento = nullptr;
            accion(d);
            return;
        }
        QTimer::singleShot(10, *intento);
    };
    QTimer::singleShot(0, *intento);
}

} // namespace

// Receives what the desktop would have opened.
class Receptor : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Qt finds this slot by the name given as text to setUrlHandler, so renaming it or changing
    // its parameter breaks the tests at run time, not when compiling.
    void abrir(const QUrl& url) { urls << url; }
};

// Runs the real services against Qt's own dialogs and URL handlers: the dialogs are worked from a
// timer by conElDialogo, and what would be opened on the desktop ends up in a Receptor.
class TestServiciosQt : public QObject {
    Q_OBJECT
private slots:
    void elegirVariosArchivos() {
        QTemporaryDir dir;
        // The files have to exist, because a dialog in ExistingFiles mode does not accept names it
        // cannot find. One has a blank and another no extension, to try the quoting and the filter
        // that admits everything.
        for (const char* n : {"zeta.pdf", "a b.jpg", "sin extension"}) {
            QFile f(dir.filePath(QString::fromUtf8(n)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QWidget ventana;
        auto servicios = crearServiciosSistema(&ventana);
        QString titulo;
        QStringList filtros;
        QString filtroInicial;
        QFileDialog::FileMode modo = QFileDialog::AnyFile;
        // Moving the dialog to another folder must not change the current folder of the process,
        // which is compared at the end.
        const QString anteriorActual = QDir::currentPath();
        // The dialog is gone once the service returns, so its properties are copied out while it
        // is open. They are checked later, because a failed QCOMPARE in here would only leave the
        // lambda and not the test.
        conElDialogo([&](QFileDialog* d) {
            titulo = d->windowTitle();
            filtros = d->nameFilters();
            filtroInicial = d->selectedNameFilter();
            modo = d->fileMode();
            // The folder goes first: the names typed next are looked up in it.
            d->setDirectory(dir.path());
            // "fileNameEdit" is the object name Qt gives to the dialog's name box. Several names
            // are written there in quotes, separated by blanks.
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("\"zeta.pdf\" \"a b.jpg\" \"sin extension\""));
            // accept() is protected in QFileDialog and public in QDialog, hence the cast; being
            // virtual, the file dialog's version still runs.
            static_cast<QDialog*>(d)->accept(); // as the "Abrir" button does
        });
        const QStringList rutas = servicios->elegirArchivos();
        QCOMPARE(titulo, QStringLiteral("Elige los documentos que quieres guardar"));
        QCOMPARE(filtros,
                 (QStringList{QStringLiteral("Todos los documentos (*)"), QStringLiteral("PDF (*.pdf)"),
                              QStringLiteral("Imágenes (*.jpg *.jpeg *.png)")}));
        QCOMPARE(filtroInicial, QStringLiteral("Todos los documentos (*)"));
        QCOMPARE(modo, QFileDialog::ExistingFiles);
        const QString base = QDir::toNativeSeparators(dir.path() + QLatin1Char('/'));
        // The order is the one typed, with "zeta.pdf" ahead of "a b.jpg": the service must not
        // sort the choice.
        QCOMPARE(rutas, (QStringList{base + QStringLiteral("zeta.pdf"), base + QStringLiteral("a b.jpg"),
                                     base + QStringLiteral("sin extension")}));
        QCOMPARE(QDir::currentPath(), anteriorActual);
    }

    void abrirRutasYDirecciones_data() {
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QUrl>("url");
        // The "#" tells a path from a URL: parsed as a URL, "2.pdf" would become the fragment and
        // the file would be lost. As a local file it stays in the path.
        QTest::newRow("ruta con blancos")
            << "/home/ana/Clientes/Pérez Ana/póliza #2.pdf"
            << QUrl::fromLocalFile("/home/ana/Clientes/Pérez Ana/póliza #2.pdf");
        QTest::newRow("carpeta") << "/home/ana/Clientes" << QUrl::fromLocalFile("/home/ana/Clientes");
        QTest::newRow("https") << "https://www.mapfre.es/seguros?x=1"
                               << QUrl("https://www.mapfre.es/seguros?x=1");
        QTest::newRow("mailto") << "mailto:ana@quelmar.es" << QUrl("mailto:ana@quelmar.es");
        QTest::newRow("fichero por URL") << "file:///tmp/a.pdf" << QUrl("file:///tmp/a.pdf");
    }
    void abrirRutasYDirecciones() {
        QFETCH(QString, destino);
        QFETCH(QUrl, url);
        Receptor r;
        // With a handler for each scheme, nothing is really launched and the request can be read
        // back.
        for (const char* esquema : {"file", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(esquema), &r, "abrir");
        QWidget ventana;
        auto servicios = crearServiciosSistema(&ventana);
        const bool abierto = servicios->abrir(destino);
        // The handlers are removed before any check, since a failed check leaves the function at
        // once and they would stay registered for the next row.
        for (const char* esquema : {"file", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(esquema));
        QVERIFY(abierto);
        QCOMPARE(r.urls, QList<QUrl>{url});
    }

    void mostrarEnCarpetaSinGestorAbreLaCarpeta() {
        // No session bus here: the file's folder is opened instead.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        Receptor r;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &r, "abrir");
        QWidget ventana;
        crearServiciosSistema(&ventana)->mostrarEnCarpeta(
            QStringLiteral("/home/ana/Clientes/Pérez Ana/dni.pdf"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // One request only, for the parent folder, without the file's name or a slash at the end.
        QCOMPARE(r.urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/ana/Clientes/Pérez Ana"))});
    }

    void cancelarNoDaNada() {
        QWidget ventana;
        auto servicios = crearServiciosSistema(&ventana);
        // Each dialog needs its own call, made just before the service that opens it, because a
        // try ends with the first dialog it finds.
        conElDialogo([](QFileDialog* d) { d->reject(); });
        QVERIFY(servicios->elegirArchivos().isEmpty());
        QString titulo;
        conElDialogo([&](QFileDialog* d) {
            titulo = d->windowTitle();
            d->reject();
        });
        QVERIFY(servicios->elegirCarpeta().isEmpty());
        QCOMPARE(titulo, QStringLiteral("Elige la carpeta de los clientes"));
    }

    // Nothing is typed here: accepting a dialog in Directory mode gives the folder it is showing,
    // returned with native separators and none at the end.
    void elegirCarpeta() {
        QTemporaryDir dir;
        QWidget ventana;
        auto servicios = crearServiciosSistema(&ventana);
        QFileDialog::FileMode modo = QFileDialog::AnyFile;
        conElDialogo([&](QFileDialog* d) {
            modo = d->fileMode();
            d->setDirectory(dir.path());
            static_cast<QDialog*>(d)->accept(); // as the "Abrir" button does
        });
        QCOMPARE(servicios->elegirCarpeta(), QDir::toNativeSeparators(dir.path()));
        QCOMPARE(modo, QFileDialog::Directory);
    }
};

QTEST_MAIN(TestServiciosQt)
#include "test_servicios_qt.moc"
