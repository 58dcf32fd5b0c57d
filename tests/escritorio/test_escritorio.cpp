// The application's side of the desktop services, against a fake shell on the messenger.
#include "escritorio/escritorio.h"
#include "motor/mensajero.h"

#include <QSignalSpy>
#include <QTest>

// Runs Escritorio in one process with ShellFalso at the other end of the messenger. Calls from the
// application arrive at enviar, where they are decoded, recorded in llamadas and answered with the
// reply the test has chosen. The handler the application registers lands in deLaApp, through which
// llamarApp sends calls the opposite way. A replaceable system opener stands beside the shell, so
// a test can tell which of the two routes was asked. The fixture rebuilds this state before each
// test and data row, and the metatype declarations let replies and values be columns of the data
// tables.
Q_DECLARE_METATYPE(Respuesta)
Q_DECLARE_METATYPE(Valor)

namespace {

// The shell's end: answers the application's calls with a chosen reply (or not at all) and
// records what it was asked.
class ShellFalso : public Mensajero {
public:
    // Gives nothing back when nobody answers on the channel, which is a different case from an
    // error reply. A call that cannot be decoded gets an error and is not recorded, so llamadas
    // holds only well-formed calls.
    std::optional<QByteArray> enviar(const QString& canal, const QByteArray& mensaje) override {
        // This exit comes before the recording: with contesta false, llamadas stays empty even
        // though the application did try to send.
        if (!contesta || canal != Escritorio::kCanal) return std::nullopt;
        const auto l = CodecEstandar::decodificarLlamada(mensaje);
        if (!l)
            return CodecEstandar::codificarRespuesta(Respuesta::error(QStringLiteral("formato"), QString()));
        llamadas.push_back(*l);
        return CodecEstandar::codificarRespuesta(respuesta);
    }
    // Keeps the handler of the desktop channel only. Registering an empty one clears deLaApp,
    // which is how a test sees that the application has let go of the channel.
    void fijarManejador(const QString& canal, Manejador m) override {
        if (canal == Escritorio::kCanal) deLaApp = std::move(m);
    }
    // The shell calls the application.
    std::optional<Respuesta> llamarApp(const LlamadaMetodo& l) {
        // No handler means no reply. Otherwise the call and its answer both pass through the
        // codec, as bytes, so the encoding is exercised in this direction too.
        if (!deLaApp) return std::nullopt;
        return CodecEstandar::decodificarRespuesta(deLaApp(CodecEstandar::codificarLlamada(l)));
    }

    bool contesta = true;
    // The default is a success with a null value, not true: a test that needs a positive answer
    // must set it.
    Respuesta respuesta = Respuesta::exito();
    std::vector<LlamadaMetodo> llamadas;
    Manejador deLaApp;
};

const Respuesta kErrorArgumento =
    Respuesta::error(QStringLiteral("argumento"), QStringLiteral("Falta qué abrir"));

} // namespace

// The fixture holds one shell and one record of system openings, shared by all the tests. The
// tests change them freely because init resets them.
class TestEscritorio : public QObject {
    Q_OBJECT

    ShellFalso m_shell;
    QStringList m_abiertosPorSistema;
    bool m_sistemaPuede = true;

private slots:
    // Runs before each row of a data table as well as before each plain test. The shell is
    // replaced before iniciar, because iniciar leaves the application's handler inside it:
    // assigning a new ShellFalso afterwards would wipe deLaApp.
    void init() {
        m_shell = ShellFalso();
        m_abiertosPorSistema.clear();
        m_sistemaPuede = true;
        Escritorio::iniciar(&m_shell);
        // Stands in for the system's own opener, so nothing is really opened. It notes the text
        // first and then returns m_sistemaPuede, so failed attempts are recorded too.
        Escritorio::fijarAbridorSistema([this](const QString& t) {
            m_abiertosPorSistema << t;
            return m_sistemaPuede;
        });
    }
    // The opener captures this fixture, so it is replaced by an empty one after each test. One
    // test has already called terminar by the time this runs, so a second call must be harmless.
    void cleanup() {
        Escritorio::terminar();
        Escritorio::fijarAbridorSistema({});
    }

    // The rows fix two things: how the typed text is turned into what gets opened, and who is
    // asked. An answer from the shell, even a negative one, settles the matter; an error, an
    // unimplemented method or silence passes the same converted text to the system.
    void abrir_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("enviado"); // what the shell is asked to open; empty: nothing
        QTest::addColumn<Respuesta>("respuesta");
        QTest::addColumn<bool>("contesta");
        QTest::addColumn<bool>("esperado");
        QTest::addColumn<QString>("porSistema"); // what the system is asked directly; empty: nothing
        const Respuesta si = Respuesta::exito(Valor(true));
        const Respuesta no = Respuesta::exito(Valor(false));
        const QString n;
        // With nothing to open the result is false but not an error, and neither route is asked,
        // although this shell would have said yes.
        QTest::newRow("vacío") << "" << n << si << true << false << n;
        QTest::newRow("solo blancos") << " \t  " << n << si << true << false << n;
        QTest::newRow("dominio desnudo") << "mapfre.es"
                                         << "https://mapfre.es" << si << true << true << n;
        // Blanks around the text are dropped before the scheme is added.
        QTest::newRow("dominio con ruta")
            << "  allianz.es/particulares/hogar  "
            << "https://allianz.es/particulares/hogar" << si << true << true << n;
        QTest::newRow("dominio en mayúsculas") << "AXA-Seguros.COM"
                                               << "https://AXA-Seguros.COM" << si << true << true << n;
        QTest::newRow("www a secas") << "www."
                                     << "https://www." << si << true << true << n;
        QTest::newRow("host con dos puntos") << "www.mapfre.es"
                                             << "www.mapfre.es" << si << true << true << n;
        QTest::newRow("https") << "https://www.mapfre.es/x?a=1"
                               << "https://www.mapfre.es/x?a=1" << si << true << true << n;
        QTest::newRow("http") << "http://intranet.local/"
                              << "http://intranet.local/" << si << true << true << n;
        QTest::newRow("mailto") << "mailto:ana@quelmar.es"
                                << "mailto:ana@quelmar.es" << si << true << true << n;
        QTest::newRow("ruta de Windows") << "C:\\Clientes\\Pérez Ana\\dni.pdf"
                                         << "C:\\Clientes\\Pérez Ana\\dni.pdf" << si << true << true << n;
        QTest::newRow("ruta con blancos") << "/home/ana/Clientes/Pérez Ana"
                                          << "/home/ana/Clientes/Pérez Ana" << si << true << true << n;
        // A false from the shell is a final answer: the call succeeds with the value false and the
        // system is not tried.
        QTest::newRow("el sistema no puede") << "/no/existe.pdf"
                                             << "/no/existe.pdf" << no << true << false << n;
        // A null value in a successful reply counts as false, again without trying the system.
        QTest::newRow("respuesta nula") << "/a.pdf"
                                        << "/a.pdf" << Respuesta::exito() << true << false << n;
        QTest::newRow("respuesta de error")
            << "mapfre.es"
            << "https://mapfre.es" << kErrorArgumento << true << true << "https://mapfre.es";
        QTest::newRow("no implementado")
            << "/a b.pdf"
            << "/a b.pdf" << Respuesta::noImplementado() << true << true << "/a b.pdf";
        // The shell records nothing because it does not answer, so the sent column is empty and
        // only the system sees the text.
        QTest::newRow("sin manejador") << "mapfre.es/x" << n << si << false << true << "https://mapfre.es/x";
    }
    void abrir() {
        QFETCH(QString, texto);
        QFETCH(QString, enviado);
        QFETCH(Respuesta, respuesta);
        QFETCH(bool, contesta);
        QFETCH(bool, esperado);
        QFETCH(QString, porSistema);
        m_shell.respuesta = respuesta;
        m_shell.contesta = contesta;

        const auto r = Escritorio::abrir(texto);
        // Holds for every row, including those expecting false: not being able to open something
        // is reported in the value, not as an error.
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.valor, esperado);
        if (enviado.isEmpty()) {
            QCOMPARE(m_shell.llamadas.size(), size_t(0));
        } else {
            QCOMPARE(m_shell.llamadas.size(), size_t(1));
            QCOMPARE(m_shell.llamadas[0].metodo, QStringLiteral("abrir"));
            QVERIFY(m_shell.llamadas[0].argumento == Valor(enviado));
        }
        QCOMPARE(m_abiertosPorSistema, porSistema.isEmpty() ? QStringList() : QStringList{porSistema});
    }

    // The one case here where abrir itself fails: the shell is silent and the system refuses. The
    // system is asked just once, and the error carries a message.
    void abrirFallaSiNiElSistemaPuede() {
        m_shell.contesta = false;
        m_sistemaPuede = false;
        const auto r = Escritorio::abrir(QStringLiteral("/a.pdf"));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(m_abiertosPorSistema, QStringList{QStringLiteral("/a.pdf")});
    }

    // A null reply means the same as an empty list, a cancelled dialog, and both are successes. A
    // value that is neither null nor a list is an error, even if it is a single valid path.
    void elegirArchivos_data() {
        QTest::addColumn<Respuesta>("respuesta");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("rutas");
        const QStringList tres{QStringLiteral("C:\\Docs\\a.pdf"), QStringLiteral("C:\\Docs\\b c.jpg"),
                               QStringLiteral("C:\\Docs\\ñ.png")};
        QTest::newRow("tres en orden") << Respuesta::exito(Valor(tres)) << true << tres;
        QTest::newRow("cancelado") << Respuesta::exito(Valor(QStringList{})) << true << QStringList{};
        QTest::newRow("nulo") << Respuesta::exito() << true << QStringList{};
        // Elements that are not text are converted rather than rejected: 12 becomes "12" and true
        // becomes "true", in their original places.
        QTest::newRow("elementos no texto")
            << Respuesta::exito(Valor(Valor::Lista{Valor(12), Valor(true), Valor("x")})) << true
            << QStringList{QStringLiteral("12"), QStringLiteral("true"), QStringLiteral("x")};
        QTest::newRow("error") << Respuesta::error(QStringLiteral("e"), QStringLiteral("Sin diálogo"))
                               << false << QStringList{};
        QTest::newRow("no implementado") << Respuesta::noImplementado() << false << QStringList{};
        QTest::newRow("no es lista") << Respuesta::exito(Valor("C:\\a.pdf")) << false << QStringList{};
    }
    void elegirArchivos() {
        QFETCH(Respuesta, respuesta);
        QFETCH(bool, ok);
        QFETCH(QStringList, rutas);
        m_shell.respuesta = respuesta;
        const auto r = Escritorio::elegirArchivos();
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.valor, rutas);
        // The message is empty exactly when the call succeeded, so callers may show it whenever ok
        // is false.
        QCOMPARE(r.error.isEmpty(), ok);
        QCOMPARE(m_shell.llamadas.size(), size_t(1));
        QCOMPARE(m_shell.llamadas[0].metodo, QStringLiteral("elegirArchivos"));
        QVERIFY(m_shell.llamadas[0].argumento.esNulo());
    }

    // Unlike abrir, choosing files has no system route to turn to, so silence from the shell is a
    // failure.
    void elegirArchivosSinShellFalla() {
        m_shell.contesta = false;
        QVERIFY(!Escritorio::elegirArchivos().ok);
    }

    void elegirCarpeta_data() {
        QTest::addColumn<Respuesta>("respuesta");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("carpeta"); // null: nothing chosen
        QTest::newRow("elegida") << Respuesta::exito(Valor("D:\\Clientes Señores Quelmar")) << true
                                 << "D:\\Clientes Señores Quelmar";
        // An empty text from the shell means cancelled: the call succeeds but valor holds no
        // folder.
        QTest::newRow("cancelada") << Respuesta::exito(Valor(QString())) << true << QString();
        QTest::newRow("nula") << Respuesta::exito() << true << QString();
        QTest::newRow("error") << kErrorArgumento << false << QString();
    }
    void elegirCarpeta() {
        QFETCH(Respuesta, respuesta);
        QFETCH(bool, ok);
        QFETCH(QString, carpeta);
        m_shell.respuesta = respuesta;
        const auto r = Escritorio::elegirCarpeta();
        QCOMPARE(r.ok, ok);
        // The column tells "nothing chosen" by a null QString, so rows without a folder must use
        // QString().
        QCOMPARE(r.valor.has_value(), !carpeta.isNull());
        if (r.valor) QCOMPARE(*r.valor, carpeta);
        QCOMPARE(m_shell.llamadas.size(), size_t(1));
        QCOMPARE(m_shell.llamadas[0].metodo, QStringLiteral("elegirCarpeta"));
    }

    void mostrarEnCarpeta() {
        const QString ruta = QStringLiteral("C:\\Clientes\\Ana Pérez\\póliza hogar.pdf");
        m_shell.respuesta = Respuesta::exito(Valor(true));
        QVERIFY(Escritorio::mostrarEnCarpeta(ruta).ok);
        QCOMPARE(m_shell.llamadas.size(), size_t(1));
        QCOMPARE(m_shell.llamadas[0].metodo, QStringLiteral("mostrarEnCarpeta"));
        QVERIFY(m_shell.llamadas[0].argumento == Valor(ruta));

        // The reply's value is not used; an error reaches the caller with its message.
        m_shell.respuesta = Respuesta::exito(Valor(false));
        QVERIFY(Escritorio::mostrarEnCarpeta(ruta).ok);
        m_shell.respuesta = Respuesta::error(QStringLiteral("argumento"), QStringLiteral("Falta el fichero"));
        const auto r = Escritorio::mostrarEnCarpeta(ruta);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("Falta el fichero"));
        m_shell.contesta = false;
        QVERIFY(!Escritorio::mostrarEnCarpeta(ruta).ok);
        // Neither the error nor the silent shell made the call turn to the system opener.
        QVERIFY(m_abiertosPorSistema.isEmpty());
    }

    void soltados_data() {
        QTest::addColumn<Valor>("argumento");
        QTest::addColumn<QStringList>("entregado");
        const QStringList rutas{QStringLiteral("/home/ana/b.pdf"), QStringLiteral("/home/ana/a b.pdf"),
                                QStringLiteral("/home/ana/ñ.jpg")};
        QTest::newRow("en su orden") << Valor(rutas) << rutas;
        // A drop without an argument still reaches the listeners, as an empty list.
        QTest::newRow("sin argumento") << Valor() << QStringList{};
        QTest::newRow("con elementos vacíos") << Valor(QStringList{QString(), QStringLiteral("/x")})
                                              << QStringList{QString(), QStringLiteral("/x")};
    }
    void soltados() {
        QFETCH(Valor, argumento);
        QFETCH(QStringList, entregado);
        // Both spies must exist before the call. Their counts are checked with no event loop in
        // between, so the signal has to be emitted while the handler runs.
        QSignalSpy uno(&Escritorio::yo(), &Escritorio::soltados);
        QSignalSpy otro(&Escritorio::yo(), &Escritorio::soltados);
        const auto r = m_shell.llamarApp({QStringLiteral("soltados"), argumento});
        QVERIFY(r.has_value());
        QVERIFY(*r == Respuesta::exito());
        // Every listener present gets the list once.
        QCOMPARE(uno.size(), 1);
        QCOMPARE(otro.size(), 1);
        QCOMPARE(uno[0][0].toStringList(), entregado);
    }

    // Method names are matched by exact case, and soltados needs a list: a lone text such as "/x"
    // is not taken as a list of one. All three calls still get a plain success.
    void otrasLlamadasSeContestanSinEfecto() {
        QSignalSpy espia(&Escritorio::yo(), &Escritorio::soltados);
        for (const LlamadaMetodo& l : {LlamadaMetodo{QStringLiteral("Soltados"), Valor(QStringList{"/x"})},
                                       LlamadaMetodo{QStringLiteral("abrir"), Valor("/x")},
                                       LlamadaMetodo{QStringLiteral("soltados"), Valor("/x")}}) {
            const auto r = m_shell.llamarApp(l);
            QVERIFY(r.has_value());
            QVERIFY(*r == Respuesta::exito());
        }
        QCOMPARE(espia.size(), 0);
        // A call that cannot be read is answered too, without reaching the listeners.
        const auto r = CodecEstandar::decodificarRespuesta(m_shell.deLaApp(QByteArray::fromHex("05ff")));
        // The reply is checked for presence first, since esError can only be asked of one that was
        // decoded.
        QVERIFY(r && r->esError());
        QCOMPARE(espia.size(), 0);
    }

    // Checks the handler before terminar as well, so that its absence afterwards is shown to be
    // the effect of that call.
    void terminarQuitaElManejador() {
        QVERIFY(m_shell.deLaApp);
        Escritorio::terminar();
        QVERIFY(!m_shell.deLaApp);
        m_shell.respuesta = Respuesta::exito(Valor(true));
        // With the channel gone, opening goes straight to the system.
        const auto r = Escritorio::abrir(QStringLiteral("/a.pdf"));
        QVERIFY(r.ok && r.valor);
        // The shell is still willing to answer yes, so an empty record shows that the application
        // no longer sends to it.
        QCOMPARE(m_shell.llamadas.size(), size_t(0));
        QCOMPARE(m_abiertosPorSistema, QStringList{QStringLiteral("/a.pdf")});
    }
};

QTEST_GUILESS_MAIN(TestEscritorio)
#include "test_escritorio.moc"
