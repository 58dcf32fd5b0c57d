// The shell's answers on "vrn/escritorio", method by method, with the dialogs replaced.
#include "manejador_escritorio.h"
#include "servicios_falsos.h"
#include "windows/seleccion_multiple.h"

#include <QTest>

// Each column of a data table stores its value through Qt's metatype system, so both types are
// declared here for addColumn and QFETCH to carry them.
Q_DECLARE_METATYPE(Valor)
Q_DECLARE_METATYPE(Respuesta)

namespace {

// Passes the whole length of the string, embedded nulls included, because those nulls are what
// separates the names in the dialog's buffer.
std::vector<std::wstring> partir(const std::wstring& buffer) {
    return win::partirSeleccion(buffer.data(), buffer.size());
}

} // namespace

// Every slot drives atenderEscritorio with a method name and an argument, and looks at two things:
// the answer given and what the fake services were asked to do. The last slot leaves the handler
// aside and checks how the dialog's raw buffer is split.
class TestManejadorEscritorio : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this once and then runs respuestas() for each row. A row must give its four
    // values in the order of the columns and with their exact types, which is why the arguments
    // are wrapped in Valor even when they are plain numbers.
    void respuestas_data() {
        QTest::addColumn<QString>("metodo");
        QTest::addColumn<Valor>("argumento");
        QTest::addColumn<Respuesta>("esperada");
        QTest::addColumn<QStringList>("pedidos");

        const QString ruta = QStringLiteral("C:\\Clientes\\Ana Pérez\\dni escaneado.pdf");
        const Respuesta faltaAbrir =
            Respuesta::error(QStringLiteral("argumento"), QStringLiteral("Falta qué abrir"));
        const Respuesta faltaFichero =
            Respuesta::error(QStringLiteral("argumento"), QStringLiteral("Falta el fichero"));
        const QStringList nada;

        QTest::newRow("elegirArchivos")
            << "elegirArchivos" << Valor()
            << Respuesta::exito(Valor(QStringList{QStringLiteral("C:\\a.pdf"), QStringLiteral("C:\\b.jpg")}))
            << QStringList{QStringLiteral("elegirArchivos")};
        // The file picker takes no argument: a stray 3 is ignored rather than refused, and the
        // request recorded is the same as without it.
        QTest::newRow("elegirArchivos con argumento")
            << "elegirArchivos" << Valor(3)
            << Respuesta::exito(Valor(QStringList{QStringLiteral("C:\\a.pdf"), QStringLiteral("C:\\b.jpg")}))
            << QStringList{QStringLiteral("elegirArchivos")};
        QTest::newRow("elegirCarpeta")
            << "elegirCarpeta" << Valor() << Respuesta::exito(Valor(QStringLiteral("D:\\Clientes")))
            << QStringList{QStringLiteral("elegirCarpeta")};
        QTest::newRow("abrir") << "abrir" << Valor(ruta) << Respuesta::exito(Valor(true))
                               << QStringList{QStringLiteral("abrir ") + ruta};
        // An empty text still counts as an argument. It reaches the service, hence the recorded
        // request "abrir " with nothing after the blank, whereas the null value of the next row is
        // refused first.
        QTest::newRow("abrir texto vacío") << "abrir" << Valor(QString()) << Respuesta::exito(Valor(true))
                                           << QStringList{QStringLiteral("abrir ")};
        // From here on, whatever is not text is refused before any service is called, so the list
        // of requests stays empty. Nothing is converted: 12 does not become "12", and a list
        // holding one good path is no better than a number.
        QTest::newRow("abrir nulo") << "abrir" << Valor() << faltaAbrir << nada;
        QTest::newRow("abrir número") << "abrir" << Valor(12) << faltaAbrir << nada;
        QTest::newRow("abrir booleano") << "abrir" << Valor(true) << faltaAbrir << nada;
        QTest::newRow("abrir real") << "abrir" << Valor(1.5) << faltaAbrir << nada;
        QTest::newRow("abrir lista") << "abrir" << Valor(QStringList{ruta}) << faltaAbrir << nada;
        QTest::newRow("abrir mapa") << "abrir" << Valor(Valor::Mapa{{QStringLiteral("ruta"), Valor(ruta)}})
                                    << faltaAbrir << nada;
        QTest::newRow("mostrarEnCarpeta")
            << "mostrarEnCarpeta" << Valor(ruta) << Respuesta::exito(Valor(true))
            << QStringList{QStringLiteral("mostrarEnCarpeta ") + ruta};
        // Same rule as for "abrir", but the error text names the file, so the two methods cannot
        // share one message.
        QTest::newRow("mostrarEnCarpeta nulo") << "mostrarEnCarpeta" << Valor() << faltaFichero << nada;
        QTest::newRow("mostrarEnCarpeta número") << "mostrarEnCarpeta" << Valor(1) << faltaFichero << nada;
        QTest::newRow("mostrarEnCarpeta lista")
            << "mostrarEnCarpeta" << Valor(QStringList{ruta}) << faltaFichero << nada;
        // A name that is not known answers noImplementado, not an error, and touches no service,
        // even with a valid path as argument.
        QTest::newRow("desconocido") << "borrarTodo" << Valor(ruta) << Respuesta::noImplementado() << nada;
        // Method names are compared with their case: "Abrir" is not "abrir".
        QTest::newRow("mayúsculas distintas")
            << "Abrir" << Valor(ruta) << Respuesta::noImplementado() << nada;
        QTest::newRow("soltados no es del shell")
            << "soltados" << Valor(QStringList{ruta}) << Respuesta::noImplementado() << nada;
        QTest::newRow("nombre vacío") << "" << Valor() << Respuesta::noImplementado() << nada;
    }
    void respuestas() {
        QFETCH(QString, metodo);
        QFETCH(Valor, argumento);
        QFETCH(Respuesta, esperada);
        QFETCH(QStringList, pedidos);
        // A new fake for each row, so that the requests compared at the end come from this row
        // alone.
        ServiciosFalsos s;
        s.archivos = {QStringLiteral("C:\\a.pdf"), QStringLiteral("C:\\b.jpg")};
        s.carpeta = QStringLiteral("D:\\Clientes");
        const Respuesta r = atenderEscritorio(s, {metodo, argumento});
        // The answer is described in words on failure, since QVERIFY2 by itself would only show
        // that the comparison was false.
        QVERIFY2(r == esperada, qPrintable(describir(r)));
        // Comparing the full list also catches a service called twice, or one called before the
        // argument was refused.
        QCOMPARE(s.pedidos, pedidos);
    }

    // A cancelled dialog is a success with an empty value of the usual type: an empty list for
    // files, an empty text for the folder. Callers must look at the value to notice it.
    void cancelarDaVacioSinError() {
        ServiciosFalsos s; // the dialogs give nothing: cancelled
        QVERIFY(atenderEscritorio(s, {QStringLiteral("elegirArchivos"), Valor()}) ==
                Respuesta::exito(Valor(QStringList{})));
        QVERIFY(atenderEscritorio(s, {QStringLiteral("elegirCarpeta"), Valor()}) ==
                Respuesta::exito(Valor(QString())));
    }

    // The folder picker says what the folder is for when the caller tells; without a title (the
    // client folder's setting, older callers) it gets none and uses its own.
    void elegirCarpetaConTitulo() {
        ServiciosFalsos s;
        s.carpeta = QStringLiteral("E:\\Copias");
        QVERIFY(
            atenderEscritorio(s, {QStringLiteral("elegirCarpeta"), Valor(QStringLiteral("Para la copia"))}) ==
            Respuesta::exito(Valor(QStringLiteral("E:\\Copias"))));
        QCOMPARE(s.tituloCarpeta, QStringLiteral("Para la copia"));
        // The same fake is used again on purpose: it still holds the first title, so the check
        // below shows that a call without one passes on an empty title instead of leaving the old
        // one in place.
        QVERIFY(atenderEscritorio(s, {QStringLiteral("elegirCarpeta"), Valor()}) ==
                Respuesta::exito(Valor(QStringLiteral("E:\\Copias"))));
        QCOMPARE(s.tituloCarpeta, QString());
    }

    // When the system refuses to open something the answer is still a success, with false as its
    // value; errors are kept for bad arguments.
    void abrirQueElSistemaRechaza() {
        ServiciosFalsos s;
        s.abre = false;
        QVERIFY(atenderEscritorio(s, {QStringLiteral("abrir"), Valor("Z:\\no.pdf")}) ==
                Respuesta::exito(Valor(false)));
        // "mostrarEnCarpeta" answers true whatever the system did.
        QVERIFY(atenderEscritorio(s, {QStringLiteral("mostrarEnCarpeta"), Valor("Z:\\no.pdf")}) ==
                Respuesta::exito(Valor(true)));
    }

    // The lengths are written by hand because a wide literal given without one would end at its
    // first null. In the first check, 15 characters of path and two nulls make 17.
    void seleccionDelDialogo() {
        using V = std::vector<std::wstring>;
        // One file: its full path.
        QCOMPARE(partir(std::wstring(L"C:\\Docs\\a b.pdf\0\0", 17)), V{L"C:\\Docs\\a b.pdf"});
        // Three files in one folder: folder, backslash and name, in the dialog's order.
        QCOMPARE(partir(std::wstring(L"C:\\Docs\0c.pdf\0a.jpg\0b.png\0\0", 28)),
                 (V{L"C:\\Docs\\c.pdf", L"C:\\Docs\\a.jpg", L"C:\\Docs\\b.png"}));
        // Cleared buffer untouched (cancelled): nothing.
        QCOMPARE(partir(std::wstring(8, L'\0')), V{});
        // The buffer's own size is the limit: a name without its end is not read past it.
        const std::wstring cortado(L"C:\\Docs\0a.pdf\0b.p", 17);
        // Of the 17 characters, "C:\Docs" and its null take 8, "a.pdf" and its null 6, and the
        // last 3 are "b.p" with no null after them, so that name is dropped and the complete one
        // is kept.
        QCOMPARE(win::partirSeleccion(cortado.data(), cortado.size()), V{L"C:\\Docs\\a.pdf"});
        // size() leaves out the string's own terminator, so the splitter sees 13 characters and no
        // null: not even the first text is complete, and nothing is given.
        const std::wstring sinFin = L"C:\\Docs\\a.pdf";
        QCOMPARE(win::partirSeleccion(sinFin.data(), sinFin.size()), V{});
    }
};

// The slots are found through the meta-object code that moc makes for this class; as the class
// lives in a .cpp, that code has to be included after it.
QTEST_MAIN(TestManejadorEscritorio)
#include "test_manejador_escritorio.moc"
