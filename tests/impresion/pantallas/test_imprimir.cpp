// Printing from the screens: Ctrl+P and the header button open Qt's print preview of what the tab
// shows, and "Guardar en PDF" writes the file in Documents on a thread of its own.
#include "apoyo/entorno_prueba.h"
#include "base/formatos.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/modal.h"
#include "comun/pantallas/pagina.h"
#include "datos/almacen.h"
#include "impresion/documentos.h"
#include "impresion/pantallas/imprimir.h"
#include "main/pantallas/carpeta.h"
#include "marco/catalogo_pestanas.h"
#include "marco/nav.h"
#include "marco/pantallas/acciones.h"
#include "marco/pantallas/pantalla_pestana.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

Pestana pestana(const QString& id) {
    for (const Pestana& p : todasLasPestanas())
        if (p.id == id) return p;
    return {};
}

QString textoPdf(const QString& ruta) {
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", ruta, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString textoAviso(QWidget* ventana) {
    const auto avisos = ventana->findChildren<Aviso*>();
    return avisos.isEmpty() ? QString() : avisos.last()->texto();
}

// What the preview shows, then closes it.
struct Previa {
    QString titulo;
    int paginas = -1;
};
void leerPrevia(Previa* p) {
    alAbrirse<QPrintPreviewDialog>([p](QPrintPreviewDialog* d) {
        p->titulo = d->windowTitle();
        if (auto* w = d->findChild<QPrintPreviewWidget*>()) p->paginas = w->pageCount();
        d->reject();
    });
}

} // namespace

class TestImprimir : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

    void datos() {
        Almacen& a = Almacen::yo();
        const RegistroPtr c = a.guardar("cliente", {{"nombre", "Elena"}, {"apellidos", "Vidal"}});
        a.guardar("poliza", {{"clienteId", aJ(c->id)},
                             {"ramo", "Automóvil"},
                             {"compania", "Mapfre"},
                             {"vencimiento", "2024-03-12"},
                             {"renovacion", "Anual"},
                             {"estado", "Vigente"}});
        a.guardar("tarea", {{"titulo", "Revisar recibos"}});
        a.guardar("llamada", {{"nombre", "Rosa"}, {"fecha", "2025-03-07"}});
    }

private slots:
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        datos();
    }
    void cleanup() { m_entorno.reset(); }

    // Each printing tab answers the named action with its own preview.
    void vistaPreviaDeCadaPestana_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("agenda")
            << "agenda"
            << "Vista previa · Viernes, 7 mar 2025 – sábado, 8 mar 2025"; // the two facing days
        QTest::newRow("renovaciones") << "renovaciones"
                                      << "Vista previa · Renovaciones · Próximos 30 días";
        QTest::newRow("pólizas") << "polizas"
                                 << "Vista previa · Pólizas (1)";
        QTest::newRow("autos") << "autos"
                               << "Vista previa · Autos (1)";
        QTest::newRow("hogar") << "hogar"
                               << "Vista previa · Hogar (0)";
        QTest::newRow("tareas") << "tareas"
                                << "Vista previa · Tareas";
        QTest::newRow("llamadas") << "llamadas"
                                  << "Vista previa · Llamadas";
    }
    void vistaPreviaDeCadaPestana() {
        QFETCH(QString, id);
        QFETCH(QString, titulo);
        auto ventana = ventanaDePrueba();
        PantallaPestana* p = crearPantalla(pestana(id), true);
        p->setParent(ventana.get());
        p->resize(ventana->size());
        p->show();
        Previa previa;
        leerPrevia(&previa);
        QVERIFY(ejecutarAccion(accion::imprimir, p));
        QCOMPARE(previa.titulo, titulo);
        QVERIFY(previa.paginas >= 1);
    }

    // The clients tab prints the open file, and says so when only the list is shown.
    void fichaONada() {
        auto ventana = ventanaDePrueba();
        PantallaPestana* p = crearPantalla(pestana("clientes"), true);
        p->setParent(ventana.get());
        p->show();
        QVERIFY(ejecutarAccion(accion::imprimir, p));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(textoAviso(ventana.get()), QStringLiteral("Esta pestaña no tiene nada que imprimir."));

        Nav::yo().abrirCliente(Almacen::yo().lista("cliente").first()->id);
        p->refrescar();
        Previa previa;
        leerPrevia(&previa);
        QVERIFY(ejecutarAccion(accion::imprimir, p));
        QCOMPARE(previa.titulo, QStringLiteral("Vista previa · Vidal, Elena"));
    }

    // Ctrl+P on the desk reaches the shown tab.
    void ctrlP() {
        Carpeta c;
        c.resize(1200, 800);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        Nav::yo().ir("renovaciones");
        QCoreApplication::processEvents();
        QCOMPARE(c.idPantalla(), QStringLiteral("renovaciones"));
        Previa previa;
        leerPrevia(&previa);
        QTest::keyClick(&c, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(previa.titulo, QStringLiteral("Vista previa · Renovaciones · Próximos 30 días"));
    }

    // The header button offers the three ways; the first is the preview.
    void menuDelBoton() {
        auto ventana = ventanaDePrueba();
        PantallaPestana* p = crearPantalla(pestana("renovaciones"), true);
        p->setParent(ventana.get());
        p->resize(ventana->size());
        p->show();
        auto* boton = p->findChild<QToolButton*>("imprimir");
        QVERIFY(boton);
        QCOMPARE(boton->accessibleName(), QStringLiteral("Imprimir o guardar en PDF"));
        QStringList entradas;
        Previa previa;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                entradas << a->text();
            leerPrevia(&previa);
            menu->setActiveAction(menu->actions().first());
            QTest::keyClick(menu, Qt::Key_Return);
        });
        boton->click();
        QCOMPARE(entradas,
                 (QStringList{"Vista previa e imprimir…", "Imprimir…", "Guardar en PDF (en Documentos)"}));
        QCOMPARE(previa.titulo, QStringLiteral("Vista previa · Renovaciones · Próximos 30 días"));
    }

    // "Imprimir…": the system's dialog, then the pages painted on a thread (here the printer writes
    // a PDF file, as "Imprimir a archivo" does).
    void imprimirDirecto_() {
        auto ventana = ventanaDePrueba();
        const QString salida = m_entorno->raiz() + "/impreso.pdf";
        alAbrirse<QPrintDialog>([salida](QPrintDialog* d) {
            // The dialog takes the file from its own field when accepted, as the user types it.
            auto* fichero = d->findChild<QLineEdit*>("filename");
            QVERIFY(fichero);
            fichero->setText(salida);
            d->accept();
        });
        std::optional<bool> impreso;
        QEventLoop bucle;
        imprimirDirecto(ventana.get(), documentoTareas(m_entorno->reloj().ahoraLocal()), [&](bool ok) {
            impreso = ok;
            bucle.quit();
        });
        QVERIFY(!impreso); // not yet: the pages go out on another thread
        QTimer::singleShot(60000, &bucle, &QEventLoop::quit);
        bucle.exec();
        QCOMPARE(impreso, std::optional<bool>(true));
        QVERIFY(textoPdf(salida).contains("Revisar recibos"));
        QCOMPARE(textoAviso(ventana.get()), QStringLiteral("Enviado a la impresora."));
    }

    // The PDF lands in Documents (made when missing) and the message offers to open it.
    void guardarEnDocumentos() {
        auto ventana = ventanaDePrueba();
        const DocumentoImpreso d = documentoTareas(m_entorno->reloj().ahoraLocal());
        QString ruta = "-", error = "-";
        QEventLoop bucle;
        guardarPdf(ventana.get(), d, "tareas", [&](const QString& r, const QString& e) {
            ruta = r;
            error = e;
            bucle.quit();
        });
        // Painted and written on another thread: the call gives the window back at once, and the
        // answer comes through its event loop.
        QCOMPARE(ruta, QStringLiteral("-"));
        QTimer::singleShot(60000, &bucle, &QEventLoop::quit); // a guard: the callback ends the loop
        bucle.exec();
        const QString esperada =
            QDir(qEnvironmentVariable("USERPROFILE") + "/Documents").filePath("tareas_2025-03-07.pdf");
        QCOMPARE(ruta, esperada);
        QVERIFY(error.isEmpty());
        QVERIFY(textoPdf(ruta).contains("Revisar recibos"));
        QCOMPARE(textoAviso(ventana.get()), QStringLiteral("Guardado en Documentos: tareas_2025-03-07.pdf"));
    }

    // Documents cannot be made: said, and no PDF.
    void guardarSinDocumentos() {
        auto ventana = ventanaDePrueba();
        QFile tapon(qEnvironmentVariable("USERPROFILE") + "/Documents");
        QVERIFY(tapon.open(QIODevice::WriteOnly));
        tapon.close();
        QString ruta = "-", error;
        QEventLoop bucle;
        guardarPdf(ventana.get(), documentoTareas(m_entorno->reloj().ahoraLocal()), "tareas",
                   [&](const QString& r, const QString& e) {
                       ruta = r;
                       error = e;
                       bucle.quit();
                   });
        QTimer::singleShot(60000, &bucle, &QEventLoop::quit);
        bucle.exec();
        QVERIFY(ruta.isEmpty());
        QVERIFY(!error.isEmpty());
        QVERIFY2(textoAviso(ventana.get()).startsWith("No se ha podido guardar el PDF: "),
                 qPrintable(textoAviso(ventana.get())));
    }
};

QTEST_MAIN(TestImprimir)
#include "test_imprimir.moc"
