// The main window with the real engine and application: title, place and size, hidden until
// the first frame, the desktop channel served, and one "soltados" call per drop.
#include "apoyo/entorno_prueba.h"
#include "host_window.h"
#include "motor/canal_metodos.h"
#include "motor/controlador_vista.h"
#include "motor/mensajero_c.h"
#include "servicios_falsos.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace {

// Both ends must use this same name: the tests call through it and the window answers on it.
const QString kCanal = QStringLiteral("vrn/escritorio");

// Points at the build's own output folder, where the engine and application are. The last test
// passes another folder to make `crear()` fail.
ProyectoMotor proyectoReal() {
    return ProyectoMotor::junto(QStringLiteral(DIR_BIN), {QStringLiteral("x")});
}

// Drops `urls` on `w` as a file manager would.
void soltar(QWidget& w, const QList<QUrl>& urls) {
    // The events keep only a pointer to this object. `sendEvent` returns after delivery, so a
    // local lives long enough.
    QMimeData datos;
    datos.setUrls(urls);
    const QPointF punto(w.width() / 2.0, w.height() / 2.0);
    // Qt hands a drop to the widget that accepted the enter before it, so the drop below needs
    // this event first, on every call.
    QDragEnterEvent entra(punto.toPoint(), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &entra);
    QDropEvent suelta(punto, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &suelta);
}

} // namespace

// Each test declares its `EntornoPrueba` before the window, so the window is destroyed first,
// while the environment still stands.
class TestHostWindow : public QObject {
    Q_OBJECT
private slots:
    void ventanaOcultaHastaElPrimerFotograma() {
        EntornoPrueba entorno;
        HostWindow w(proyectoReal(), std::make_unique<ServiciosFalsos>());
        // Connected before `crear()`, so that a signal sent during creation would be counted too.
        QSignalSpy mostrada(&w, &HostWindow::mostrada);
        QVERIFY(w.crear());
        QCOMPARE(w.windowTitle(), QStringLiteral("Agenda Señores Quelmar"));
        QCOMPARE(w.pos(), QPoint(10, 10));
        QCOMPARE(w.size(), QSize(1360, 860));
        // No event loop has run in this test since `crear()`, so this sees the state before the
        // first frame. The wait below runs the loop, for up to five seconds.
        QVERIFY(!w.isVisible());
        QVERIFY(mostrada.wait(5000));
        QCOMPARE(mostrada.size(), 1);
        QVERIFY(w.isVisible());
        // The application's view fills the whole client area.
        QWidget* vista = w.controlador()->vista();
        QVERIFY(vista);
        QCOMPARE(vista->parentWidget(), &w);
        // Retries while events are processed, since the view may get its final size only after the
        // window is shown.
        QTRY_COMPARE(vista->geometry(), w.rect());
        QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("agenda_host_window.png"))));

        QSignalSpy cerrada(&w, &HostWindow::cerrada);
        QVERIFY(w.close());
        QCOMPARE(cerrada.size(), 1);
    }

    void sirveElCanalDelEscritorio() {
        EntornoPrueba entorno;
        auto servicios = std::make_unique<ServiciosFalsos>();
        // The window takes ownership of the services below. This plain pointer stays valid only
        // while `w` lives.
        ServiciosFalsos* s = servicios.get();
        s->archivos = {QStringLiteral("/home/ana/a.pdf")};
        HostWindow w(proyectoReal(), std::move(servicios));
        QVERIFY(w.crear());
        // The application's end of the messenger, as the entry gets it.
        MensajeroC app(w.controlador()->mensajero().tabla());
        CanalMetodos canal(app, kCanal);
        QVERIFY(canal.invocar(QStringLiteral("elegirArchivos")) ==
                Respuesta::exito(Valor(QStringList{QStringLiteral("/home/ana/a.pdf")})));
        // A number is not something to open: the channel answers with an error and never reaches
        // the services, so `pedidos` below has no "abrir".
        QVERIFY(canal.invocar(QStringLiteral("abrir"), Valor(5)) ==
                Respuesta::error(QStringLiteral("argumento"), QStringLiteral("Falta qué abrir")));
        // The service method returns nothing; the `true` in the answer comes from the channel.
        QVERIFY(canal.invocar(QStringLiteral("mostrarEnCarpeta"), Valor("/home/ana/a.pdf")) ==
                Respuesta::exito(Valor(true)));
        // An unknown method gets its own kind of answer, distinct from the error above.
        QVERIFY(canal.invocar(QStringLiteral("imprimir"), Valor("/home/ana/a.pdf")).esNoImplementado());
        QCOMPARE(s->pedidos, (QStringList{QStringLiteral("elegirArchivos"),
                                          QStringLiteral("mostrarEnCarpeta /home/ana/a.pdf")}));
    }

    void unaLlamadaPorSoltada() {
        EntornoPrueba entorno;
        HostWindow w(proyectoReal(), std::make_unique<ServiciosFalsos>());
        QVERIFY(w.crear());
        QVERIFY(w.acceptDrops());

        // Listen where the application listens, through the same C table.
        MensajeroC app(w.controlador()->mensajero().tabla());
        std::vector<LlamadaMetodo> llegadas;
        // The channel object is a temporary, gone after this statement, yet the handler must stay
        // registered for the drops below. It holds `llegadas` by reference.
        CanalMetodos(app, kCanal).fijarManejador([&](const LlamadaMetodo& l) {
            llegadas.push_back(l);
            return Respuesta::exito();
        });

        // Out of alphabetical order, with an accent and spaces: the comparison below fails if the
        // paths are sorted or arrive percent-encoded.
        const QStringList rutas{QStringLiteral("/home/ana/zeta.pdf"),
                                QStringLiteral("/home/ana/Pólizas 2025/a b.jpg"),
                                QStringLiteral("/home/ana/dni.png")};
        QList<QUrl> urls;
        for (const QString& r : rutas)
            urls << QUrl::fromLocalFile(r);
        soltar(w, urls);
        QCOMPARE(llegadas.size(), size_t(1));
        QCOMPARE(llegadas[0].metodo, QStringLiteral("soltados"));
        QVERIFY2(llegadas[0].argumento == Valor(rutas), qPrintable(describir(llegadas[0].argumento)));

        // An item without a local path keeps its place as an empty text.
        soltar(w,
               {QUrl::fromLocalFile(QStringLiteral("/a.pdf")), QUrl(QStringLiteral("https://mapfre.es/"))});
        QCOMPARE(llegadas.size(), size_t(2));
        QVERIFY(llegadas[1].argumento == Valor(QStringList{QStringLiteral("/a.pdf"), QString()}));

        // A drop of nothing that has a name sends nothing.
        soltar(w, {});
        QCOMPARE(llegadas.size(), size_t(2));
        app.soltar();
    }

    void soltadosLleganALaAplicacion() {
        // End to end: the real application's handler answers the drop with an empty success.
        EntornoPrueba entorno;
        HostWindow w(proyectoReal(), std::make_unique<ServiciosFalsos>());
        QVERIFY(w.crear());
        // Called from the window's end of the messenger, not through the C table, so the
        // application is the one that answers.
        const Respuesta r =
            CanalMetodos(w.controlador()->mensajero(), kCanal)
                .invocar(QStringLiteral("soltados"), Valor(QStringList{QStringLiteral("/a.pdf")}));
        QVERIFY2(r == Respuesta::exito(), qPrintable(describir(r)));
    }

    void sinMotorNoHayVentana() {
        EntornoPrueba entorno;
        // The test's own folder holds no engine, so `crear()` must return false and leave the
        // window hidden.
        HostWindow w(ProyectoMotor::junto(entorno.raiz(), {QStringLiteral("x")}),
                     std::make_unique<ServiciosFalsos>());
        QVERIFY(!w.crear());
        QVERIFY(!w.isVisible());
    }
};

// Widgets need a `QApplication`, which the guiless main does not create.
QTEST_MAIN(TestHostWindow)
#include "test_host_window.moc"
