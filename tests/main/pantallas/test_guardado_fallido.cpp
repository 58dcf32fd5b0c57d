// A save that fails is never silent: the top bar warns until a save succeeds, and closing the
// window meanwhile asks first and offers a copy in another folder.
#include "configuracion/copia_agenda.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "escritorio/escritorio.h"
#include "main/pantallas/agenda_app.h"
#include "main/pantallas/barra.h"
#include "main/pantallas/carpeta.h"
#include "motor/codec_estandar.h"
#include "motor/mensajero.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// The shell's end of the desktop channel: answers "elegirCarpeta" with `respuesta`.
class ShellFalso : public Mensajero {
public:
    std::optional<QByteArray> enviar(const QString&, const QByteArray& mensaje) override {
        const auto l = CodecEstandar::decodificarLlamada(mensaje);
        if (!l) return std::nullopt;
        metodos << l->metodo;
        if (l->argumento.esTexto()) titulos << l->argumento.texto();
        return CodecEstandar::codificarRespuesta(Respuesta::exito(respuesta));
    }
    void fijarManejador(const QString&, Manejador) override {}
    Valor respuesta;
    QStringList metodos;
    QStringList titulos;
};

// Once the modal box called `nombre` shows, runs `accion` on it (the boxes run their own loop).
QPointer<QTimer> cuandoSalga(const QString& nombre, std::function<void(QMessageBox*)> accion) {
    auto* t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, t, [t, nombre, accion] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caja || caja->objectName() != nombre || !caja->isVisible()) return;
        t->stop();
        t->deleteLater();
        accion(caja);
    });
    t->start();
    return t;
}

QPushButton* boton(QMessageBox* caja, const char* nombre) {
    return caja->findChild<QPushButton*>(QString::fromLatin1(nombre));
}

} // namespace

class TestGuardadoFallido : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    std::unique_ptr<AgendaApp> m_app;

    // Something other than a file where the agenda goes: every save fails until it is gone.
    void estorbar() { QVERIFY(QDir().mkpath(m_entorno->ficheroAgenda() + "/estorbo")); }
    void quitarEstorbo() { QVERIFY(QDir(m_entorno->ficheroAgenda()).removeRecursively()); }

    AgendaApp& ventana(int ancho = 1200) {
        m_app = std::make_unique<AgendaApp>();
        m_app->resize(ancho, 800);
        m_app->show();
        QCoreApplication::processEvents();
        return *m_app;
    }
    // A change, and the save that follows it 400 ms later, failing.
    void cambioQueNoSeGuarda() {
        Almacen::yo().guardar("cliente", {{"nombre", "Ana"}}, "c-ana");
        m_entorno->reloj().avanzar(400);
        QTRY_VERIFY(!Almacen::yo().errorGuardado().isEmpty());
    }

private slots:
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        Almacen::yo().cargar();
    }
    void cleanup() {
        m_app.reset();
        m_entorno.reset();
    }

    void avisoEnLaBarraHastaQueSeGuarda_data() {
        QTest::addColumn<int>("ancho");
        QTest::newRow("ancha") << 1200;
        QTest::newRow("estrecha") << 560;
    }
    void avisoEnLaBarraHastaQueSeGuarda() {
        QFETCH(int, ancho);
        AgendaApp& app = ventana(ancho);
        QToolButton* avisoBarra = app.carpeta()->barra()->avisoGuardado();
        QVERIFY(!avisoBarra->isVisible());
        estorbar();
        cambioQueNoSeGuarda();
        QTRY_VERIFY(avisoBarra->isVisible());
        const QString texto =
            QStringLiteral("No se puede guardar la agenda: el fichero de la agenda no es un fichero normal");
        QCOMPARE(avisoBarra->accessibleName(), texto);
        // Narrow, the text is in the tooltip of the icon; wide, it is on the bar itself.
        if (ancho < 600)
            QVERIFY(avisoBarra->toolTip().startsWith(texto));
        else
            QCOMPARE(avisoBarra->text(), texto);
        // It lasts: another change that cannot be saved either, and the redraw it brings.
        Almacen::yo().guardar("cliente", {{"nombre", "Berta"}}, "c-berta");
        m_entorno->reloj().avanzar(400);
        QCoreApplication::processEvents();
        QVERIFY(avisoBarra->isVisible());
        // Room again: the next retry saves and the warning goes.
        quitarEstorbo();
        m_entorno->reloj().avanzar(Almacen::kMsReintentoGuardar);
        QTRY_VERIFY(!avisoBarra->isVisible());
        QVERIFY(Almacen::yo().errorGuardado().isEmpty());
        QFile f(m_entorno->ficheroAgenda());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("Berta"));
    }

    // Pressing the warning tries again at once.
    void pulsarElAvisoReintenta() {
        AgendaApp& app = ventana();
        estorbar();
        cambioQueNoSeGuarda();
        QToolButton* avisoBarra = app.carpeta()->barra()->avisoGuardado();
        QTRY_VERIFY(avisoBarra->isVisible());
        quitarEstorbo();
        avisoBarra->click();
        QTRY_VERIFY(!avisoBarra->isVisible());
        QVERIFY(QFileInfo(m_entorno->ficheroAgenda()).isFile());
    }

    // Closing while the last save failed asks; each answer does what it says.
    void cerrarTrasUnGuardadoFallido_data() {
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<bool>("cierra");
        QTest::newRow("no salir") << "noSalir" << false;
        QTest::newRow("salir sin guardar") << "salirSinGuardar" << true;
        QTest::newRow("copia en otra carpeta") << "copiarAlCerrar" << true;
        QTest::newRow("elegir carpeta cancelado") << "cancelarCarpeta" << false;
    }
    void cerrarTrasUnGuardadoFallido() {
        QFETCH(QString, respuesta);
        QFETCH(bool, cierra);
        ShellFalso shell;
        const QString otra = m_entorno->raiz() + "/lapiz";
        QVERIFY(QDir().mkpath(otra));
        shell.respuesta = respuesta == "cancelarCarpeta" ? Valor() : Valor(otra);
        Escritorio::iniciar(&shell);
        // Before the shell goes, however the test ends.
        struct Fin {
            ~Fin() { Escritorio::terminar(); }
        } fin;
        AgendaApp& app = ventana();
        estorbar();
        cambioQueNoSeGuarda();

        QString pregunta;
        int preguntas = 0;
        std::function<void(QMessageBox*)> contestar = [&](QMessageBox* caja) {
            pregunta = caja->text();
            ++preguntas;
            if (respuesta == "cancelarCarpeta") {
                // The chooser cancelled brings the question back; then the user stays.
                if (preguntas == 1) {
                    cuandoSalga("cerrarSinGuardar", contestar);
                    boton(caja, "copiarAlCerrar")->click();
                } else {
                    boton(caja, "noSalir")->click();
                }
                return;
            }
            if (respuesta == "copiarAlCerrar")
                cuandoSalga("copiaAlCerrarHecha",
                            [](QMessageBox* hecha) { hecha->button(QMessageBox::Ok)->click(); });
            boton(caja, qPrintable(respuesta))->click();
        };
        cuandoSalga("cerrarSinGuardar", contestar);
        QCOMPARE(app.close(), cierra);
        QVERIFY2(pregunta.startsWith(
                     "No se puede guardar la agenda: el fichero de la agenda no es un fichero normal."),
                 qPrintable(pregunta));
        QCOMPARE(app.isVisible(), !cierra);
        if (respuesta == "cancelarCarpeta") QCOMPARE(preguntas, 2);
        if (respuesta == "copiarAlCerrar" || respuesta == "cancelarCarpeta") {
            QCOMPARE(shell.metodos, QStringList{"elegirCarpeta"});
            QCOMPARE(shell.titulos, QStringList{"Elige dónde guardar la copia de la agenda"});
        }
        if (respuesta == "copiarAlCerrar") {
            const QString copiaRuta = otra + "/" + nombreCopia(Reloj::actual().ahoraLocal());
            const ResumenCopia r = resumirCopia(copiaRuta);
            QVERIFY2(r.ok(), qPrintable(r.error));
            QCOMPARE(r.registros, qsizetype(1)); // the change only in memory is in the copy
        }
    }

    // A save that works again by the time the window closes: it closes without a word.
    void cerrarConElDiscoYaBienNoPregunta() {
        AgendaApp& app = ventana();
        estorbar();
        cambioQueNoSeGuarda();
        quitarEstorbo();
        bool preguntado = false;
        QPointer<QTimer> espera = cuandoSalga("cerrarSinGuardar", [&](QMessageBox* caja) {
            preguntado = true;
            boton(caja, "salirSinGuardar")->click();
        });
        QVERIFY(app.close());
        QVERIFY(!preguntado);
        delete espera.data();
        QVERIFY(QFileInfo(m_entorno->ficheroAgenda()).isFile());
    }
};

QTEST_MAIN(TestGuardadoFallido)
#include "test_guardado_fallido.moc"
