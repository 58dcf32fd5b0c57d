// The engine with the real application library: loading, the entry, the view, the first frame
// and the close that writes the agenda.
#include "apoyo/entorno_prueba.h"
#include "comun/pantallas/pagina.h"
#include "motor/canal_metodos.h"
#include "motor/controlador_vista.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

ProyectoMotor proyectoReal() {
    ProyectoMotor p = ProyectoMotor::junto(QStringLiteral(DIR_BIN), {QStringLiteral("agenda_quelmar")});
    return p;
}

} // namespace

class TestControladorVista : public QObject {
    Q_OBJECT
private slots:
    void proyectoJuntoAlPrograma() {
        const ProyectoMotor p =
            ProyectoMotor::junto(QStringLiteral("/opt/agenda"),
                                 {QStringLiteral("/opt/agenda/agenda_quelmar"), QStringLiteral("--uno"),
                                  QStringLiteral("dos tres"), QStringLiteral("ñ")});
        QCOMPARE(p.biblioteca(), QDir::toNativeSeparators(QStringLiteral("/opt/agenda/data/app.so")));
        QCOMPARE(p.carpetaAssets(), QDir::toNativeSeparators(QStringLiteral("/opt/agenda/data/assets")));
        QCOMPARE(p.argumentos,
                 (QStringList{QStringLiteral("--uno"), QStringLiteral("dos tres"), QStringLiteral("ñ")}));
    }

    void arrancaLaAplicacionYCierraGuardando() {
        EntornoPrueba entorno;
        QVERIFY(!QFile::exists(entorno.ficheroAgenda()));
        auto motor = std::make_unique<ControladorVista>(proyectoReal(), QSize(900, 700));
        QVERIFY2(motor->tieneMotor(), qPrintable(motor->error()));
        QPointer<QWidget> vista = motor->vista();
        QVERIFY(vista);
        QCOMPARE(vista->size(), QSize(900, 700));
        QVERIFY(!vista->parentWidget());

        // The application installed its side of the desktop channel while starting.
        const Respuesta r =
            CanalMetodos(motor->mensajero(), QStringLiteral("vrn/escritorio"))
                .invocar(QStringLiteral("soltados"), Valor(QStringList{QStringLiteral("/tmp/a.pdf")}));
        QVERIFY2(r == Respuesta::exito(), qPrintable(describir(r)));

        // Closing writes the agenda at once and removes the view; the application lets the
        // channel go with it.
        motor.reset();
        QVERIFY(!vista);
        QVERIFY(QFile::exists(entorno.ficheroAgenda()));
    }

    void primerFotogramaConLaVistaOculta() {
        EntornoPrueba entorno;
        ControladorVista motor(proyectoReal(), QSize(1360, 860));
        QVERIFY(motor.vista());
        int llamadas = 0;
        QList<Pagina*> paginas;
        motor.trasSiguienteFotograma([&] {
            ++llamadas;
            paginas = motor.vista()->findChildren<Pagina*>();
        });
        QCOMPARE(llamadas, 0); // never before the frame
        QTRY_COMPARE(llamadas, 1);
        // A later frame comes after any repeat of the first one's call.
        bool despues = false;
        motor.trasSiguienteFotograma([&] { despues = true; });
        QTRY_VERIFY(despues);
        QCOMPARE(llamadas, 1);
        QVERIFY(!motor.vista()->isVisible());
        // The frame was laid out at the view's size, although nothing was shown: at 1360 the
        // agenda tab shows two facing pages that together span the desk but its margins.
        QCOMPARE(paginas.size(), 2);
        int ancho = 0;
        for (const Pagina* p : paginas)
            ancho += p->width();
        QVERIFY2(ancho > 1200, qPrintable(QString::number(ancho)));
    }

    void sinBiblioteca() {
        QTemporaryDir vacia;
        ProyectoMotor p = ProyectoMotor::junto(vacia.path(), {QStringLiteral("x")});
        ControladorVista motor(p, QSize(100, 100));
        QVERIFY(!motor.tieneMotor());
        QVERIFY(!motor.vista());
        QVERIFY(motor.error().contains(QStringLiteral("app.so")));
    }

    void bibliotecaSinEntrada() {
        // A real library that is not the application: it loads, but has no entry.
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        const QString otra =
            QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats/libqico.so");
        if (!QFile::exists(otra)) QSKIP("no hay otra biblioteca que cargar");
        QVERIFY(QFile::copy(otra, dir.path() + QStringLiteral("/data/app.so")));
        ControladorVista motor(ProyectoMotor::junto(dir.path(), {QStringLiteral("x")}), QSize(100, 100));
        QVERIFY(!motor.tieneMotor());
        QVERIFY(!motor.vista());
        QVERIFY(motor.error().contains(QStringLiteral("agenda_app_iniciar")));
    }
};

QTEST_MAIN(TestControladorVista)
#include "test_controlador_vista.moc"
