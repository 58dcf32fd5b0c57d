// The real program on an X display of its own, read through the accessibility bus as a screen
// reader reads it (lector_pantalla.py, with Debian's pyatspi): the tab strip, today's page with its
// appointments, the clients list with one named item per client, and the focus the keyboard moves.
#include "apoyo/entorno_prueba.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString kPrograma = QStringLiteral(DIR_BIN "/agenda_quelmar");
const QString kLector = QStringLiteral(DIR_FUENTES "/tests/integracion/lector_pantalla.py");
// The system's Python, where Debian installs pyatspi.
const QString kPython = QStringLiteral("/usr/bin/python3");

QJsonObject registro(const QString& id, const QString& tipo, const QJsonObject& datos) {
    return {{"id", id}, {"tipo", tipo}, {"datos", datos}, {"mod", 1000}, {"borrado", false}, {"sucio", true}};
}

QStringList textos(const QJsonValue& v) {
    QStringList r;
    for (const QJsonValue& x : v.toArray())
        r << x.toString();
    return r;
}

// What went wrong running a helper, for the failure message.
QString salida(QProcess& p) {
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).right(3000);
}

} // namespace

class TestLectorPantalla : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    QProcess m_x;

private slots:
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() {
        if (m_x.state() != QProcess::NotRunning) {
            m_x.terminate();
            if (!m_x.waitForFinished(5000)) m_x.kill();
        }
        m_entorno.reset();
    }

    void leidoComoUnLectorDePantalla() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        if (xvfb.isEmpty() || bus.isEmpty() || !QFileInfo::exists(kPython))
            QSKIP("sin Xvfb, dbus-run-session o /usr/bin/python3: no hay bus de accesibilidad que probar");
        if (QProcess::execute(kPython, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0)
            QSKIP("sin python3-pyatspi: no hay bus de accesibilidad que probar");

        // An agenda of 30 clients and two appointments today.
        const QString hoy = QDate::currentDate().toString(Qt::ISODate);
        QJsonArray registros;
        QStringList esperados;
        for (int k = 1; k <= 30; ++k) {
            const QString n = QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
            registros.append(registro(QStringLiteral("c") + n, QStringLiteral("cliente"),
                                      {{"nombre", "Ana"},
                                       {"apellidos", QStringLiteral("Prueba ") + n},
                                       {"movil", QStringLiteral("6000000") + n},
                                       {"poblacion", "León"}}));
            esperados << QStringLiteral("Prueba %1, Ana, 6000000%1, León, 0 seguros").arg(n);
        }
        registros.append(registro(QStringLiteral("a1"), QStringLiteral("cita"),
                                  {{"titulo", "Firma del seguro de hogar"},
                                   {"fecha", hoy},
                                   {"hora", "09:00"},
                                   {"horaFin", "10:00"},
                                   {"lugar", "Oficina"}}));
        registros.append(registro(QStringLiteral("a2"), QStringLiteral("cita"),
                                  {{"titulo", "Llamar a la gestoría"}, {"fecha", hoy}}));
        const QJsonObject agenda{{"version", 1},
                                 {"servidor", ""},
                                 {"clave", ""},
                                 {"cursor", 0},
                                 {"dispositivo", "pc1"},
                                 {"ultimaSync", QJsonValue()},
                                 {"local", QJsonObject()},
                                 {"registros", registros}};
        QVERIFY(QDir().mkpath(QFileInfo(m_entorno->ficheroAgenda()).path()));
        QFile f(m_entorno->ficheroAgenda());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(agenda).toJson());
        f.close();

        // A display of its own: Xvfb says which once it is ready.
        m_x.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1400x900x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        QVERIFY2(m_x.waitForStarted(10000), "Xvfb no arranca");
        QByteArray numero;
        const QDeadlineTimer plazoX(10000);
        while (!numero.contains('\n') && !plazoX.hasExpired() &&
               m_x.waitForReadyRead(int(plazoX.remainingTime())))
            numero += m_x.readAllStandardOutput();
        QVERIFY2(numero.contains('\n'), "Xvfb no dijo su pantalla");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The bus's services (the registry that sends keys) need the display too.
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(numero.trimmed()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        // The program ends by itself should the reader leave it running.
        env.insert(QStringLiteral("AGENDA_CERRAR_TRAS_MS"), QStringLiteral("90000"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess lector;
        lector.setProcessEnvironment(env);
        lector.start(bus, {QStringLiteral("--"), kPython, kLector, kPrograma});
        if (!lector.waitForFinished(120000)) {
            lector.kill();
            QFAIL(qPrintable(QStringLiteral("el lector no terminó: ") + salida(lector)));
        }
        // The bus's services also write on standard output: the result is the line of JSON.
        QJsonObject r;
        for (const QByteArray& linea : lector.readAllStandardOutput().split('\n'))
            if (linea.startsWith('{')) r = QJsonDocument::fromJson(linea).object();
        const QString errores = QString::fromUtf8(lector.readAllStandardError()).right(2000);
        // dbus-run-session's own complaints: no session bus can start on this machine.
        if (r.isEmpty() && errores.contains(QStringLiteral("dbus-run-session:")))
            QSKIP(qPrintable(QStringLiteral("no arranca un bus de sesión D-Bus: ") + errores));
        QVERIFY2(!r.isEmpty(), qPrintable(errores));
        QVERIFY2(r.value("error").isNull(), qPrintable(r.value("error").toString() + "\n" + errores));

        // Every tab by its name, the one shown selected.
        const QStringList pestanas = textos(r.value("pestanas"));
        for (const QString& p : QStringList{"Agenda", "Clientes", "Pólizas", "Renovaciones", "Configuración"})
            QVERIFY2(pestanas.contains(p), qPrintable(pestanas.join(", ")));
        QCOMPARE(textos(r.value("pestanaElegida")), QStringList{"Agenda"});

        // Today's page: the appointment at its hour, as a button of that hour's line, and the one
        // without time as a line of its own.
        const QStringList dia = textos(r.value("dia"));
        QVERIFY2(dia.contains(QStringLiteral("boton: 09:00–10:00, Firma del seguro de hogar, Oficina")),
                 qPrintable(dia.join("\n")));
        QVERIFY2(dia.contains(QStringLiteral("Llamar a la gestoría")), qPrintable(dia.join("\n")));

        // The clients, in order, by what their rows show; a row can be pressed and has a menu.
        const QStringList clientes = textos(r.value("clientes"));
        QVERIFY2(clientes.size() >= 20, qPrintable(clientes.join("\n")));
        QCOMPARE(clientes.mid(0, 20), esperados.mid(0, 20));
        QCOMPARE(textos(r.value("accionesCliente")), (QStringList{"Press", "ShowMenu"}));

        // The keyboard in the list: the reader is told of the list, then of each client reached
        // (Down goes to the first row, then its menu button, then the second row).
        const QJsonArray focos = r.value("focos").toArray();
        QStringList filas, botones;
        for (const QJsonValue& x : focos) {
            const QString rol = x.toArray().at(0).toString(), nombre = x.toArray().at(1).toString();
            if (rol == QLatin1String("list item")) filas << nombre;
            if (rol == QLatin1String("push button")) botones << nombre;
        }
        QVERIFY2(filas.size() >= 2, qPrintable(QJsonDocument(focos).toJson()));
        QCOMPARE(filas.mid(0, 2), esperados.mid(0, 2));
        QCOMPARE(botones, QStringList{"Modificar o eliminar"});
        QCOMPARE(textos(r.value("elegidos")), QStringList{esperados[1]});
    }
};

QTEST_MAIN(TestLectorPantalla)
#include "test_lector_pantalla.moc"
