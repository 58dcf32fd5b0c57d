// agenda_servidor against a client without the key, over raw loopback sockets: compressed bodies
// that inflate without end, large bodies with a wrong key, connections that send nothing or drip
// their headers while a computer runs its pass, and the TLS suites it agrees to. Memory is read
// from the service's own process (VmHWM), never timed.
#include "apoyo/entorno_prueba.h"
#include "apoyo/servidor_prueba.h"
#include "base/json.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QByteArray kClave = "clave-de-prueba-resistencia-0123456789ab";

// The service in a process of its own, on a free loopback port.
class Servicio {
public:
    explicit Servicio(QStringList extra = {}) {
        QFile f(m_dir.filePath(QStringLiteral("clave")));
        f.open(QIODevice::WriteOnly);
        f.write(kClave + "\n");
        f.close();
        m_p.start(QStringLiteral(DIR_BIN "/agenda_servidor"),
                  QStringList{"--puerto", "0", "--base", m_dir.filePath(QStringLiteral("agenda.sqlite")),
                              "--clave-fichero", f.fileName()} +
                      extra);
        if (!m_p.waitForStarted(5000)) return;
        QByteArray salida;
        const QDeadlineTimer limite(10000);
        while (!salida.contains('\n') && !limite.hasExpired() && m_p.state() == QProcess::Running) {
            m_p.waitForReadyRead(100);
            salida += m_p.readAllStandardOutput();
        }
        static const QRegularExpression re(QStringLiteral("escuchando en (\\S+://[^:]+:(\\d+)\\S*)"));
        const auto m = re.match(QString::fromUtf8(salida));
        if (m.hasMatch()) {
            m_url = m.captured(1);
            m_puerto = quint16(m.captured(2).toUInt());
        }
    }
    ~Servicio() {
        m_p.terminate();
        if (!m_p.waitForFinished(5000)) {
            m_p.kill();
            m_p.waitForFinished(2000);
        }
    }
    bool arrancado() const { return m_puerto != 0; }
    quint16 puerto() const { return m_puerto; }
    QString url() const { return m_url; }
    // The process's peak resident memory so far, in bytes (VmHWM).
    qint64 picoMemoria() const {
        QFile f(QStringLiteral("/proc/%1/status").arg(m_p.processId()));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        return -1;
    }
    bool vivo() const { return m_p.state() == QProcess::Running; }
    // What the service wrote to standard output after the line that says where it listens.
    QByteArray salida() {
        m_salida += m_p.readAllStandardOutput();
        return m_salida;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_p;
    QString m_url;
    quint16 m_puerto = 0;
    QByteArray m_salida;
};

struct Respuesta {
    int estado = 0;
    QByteArray cuerpo;
};

// Reads one HTTP reply from `s` (already sent to), waiting at most `ms`.
Respuesta leerRespuesta(QTcpSocket& s, int ms = 20000) {
    const QDeadlineTimer limite(ms);
    QByteArray r;
    qsizetype fin = -1;
    qint64 largo = -1;
    while (!limite.hasExpired()) {
        r += s.readAll();
        if (fin < 0 && (fin = r.indexOf("\r\n\r\n")) >= 0) {
            static const QRegularExpression re(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"));
            const auto m = re.match(QString::fromLatin1(r.left(fin)));
            largo = m.hasMatch() ? m.captured(1).toLongLong() : -1;
        }
        if (fin >= 0 && largo >= 0 && r.size() >= fin + 4 + largo) break;
        if (s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0) break;
        s.waitForReadyRead(int(std::max<qint64>(1, limite.remainingTime())));
    }
    Respuesta res;
    if (r.startsWith("HTTP/1.1 ")) res.estado = r.mid(9, 3).toInt();
    if (fin >= 0) res.cuerpo = r.mid(fin + 4);
    return res;
}

QByteArray cabecera(qint64 largo, const QByteArray& extra = {}) {
    return "POST /agenda_quelmar/api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           QByteArray::number(largo) + "\r\n" + extra + "\r\n";
}

// Sends `cuerpo` whole as one request on a connection of its own and reads the reply.
Respuesta intercambio(quint16 puerto, const QByteArray& cuerpo, const QByteArray& extra = {}) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), puerto);
    if (!s.waitForConnected(5000)) return {};
    s.write(cabecera(cuerpo.size(), extra) + cuerpo);
    return leerRespuesta(s);
}

// A request whose only change carries `relleno` as its values text.
QByteArray peticion(const QByteArray& clave, const QByteArray& relleno) {
    return "{\"clave\":\"" + clave + "\",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[" +
           "{\"id\":\"a\",\"tipo\":\"nota\",\"datos\":\"" + relleno + "\",\"mod\":1,\"borrado\":false}]}";
}

QByteArray gzip(const QByteArray& datos) {
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    p.waitForStarted();
    p.write(datos);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// The service's deadlines shortened to fractions of a second, in the proportions of its own (a
// head 10 s, a body's silence 20 s, the rest between two requests 30 s).
QStringList plazos(int cabeceraMs) {
    return {"--plazo-cabecera-ms",           QString::number(cabeceraMs), "--plazo-silencio-ms",
            QString::number(2 * cabeceraMs), "--plazo-reposo-ms",         QString::number(3 * cabeceraMs)};
}
constexpr int kCabeceraMs = 300;
// Far beyond the short deadlines and well below the real ones: a service that kept its own ten
// seconds fails here.
constexpr int kEsperaMs = 5000;

bool openssl(const QString& dir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

} // namespace

class TestServidorResistencia : public QObject {
    Q_OBJECT

private slots:
    void unCuerpoComprimidoNoPasaDelLimite_data() {
        QTest::addColumn<QByteArray>("codificacion");
        QTest::addColumn<int>("inflado");
        QTest::addColumn<int>("estado");
        // With --max-mb 1: the limit is on what the body inflates to.
        QTest::newRow("gzip bajo el límite") << QByteArray("gzip") << (900 << 10) << 200;
        QTest::newRow("gzip de 64 MB") << QByteArray("gzip") << (64 << 20) << 413;
        QTest::newRow("gzip justo por encima") << QByteArray("gzip") << ((1 << 20) + 4096) << 413;
        QTest::newRow("deflate bajo el límite") << QByteArray("deflate") << (900 << 10) << 200;
        QTest::newRow("deflate de 64 MB") << QByteArray("deflate") << (64 << 20) << 413;
        QTest::newRow("gzip cortado") << QByteArray("gzip-cortado") << 4096 << 400;
        QTest::newRow("brotli") << QByteArray("br") << 4096 << 415;
    }

    void unCuerpoComprimidoNoPasaDelLimite() {
        QFETCH(QByteArray, codificacion);
        QFETCH(int, inflado);
        QFETCH(int, estado);
        Servicio srv({"--max-mb", "1"});
        QVERIFY(srv.arrancado());
        const QByteArray plano = peticion(kClave, QByteArray(inflado - 120, 'x'));
        QByteArray cuerpo;
        QByteArray nombre = codificacion;
        if (codificacion.startsWith("gzip"))
            cuerpo = gzip(plano);
        else if (codificacion == "deflate")
            cuerpo = qCompress(plano, 9).mid(4); // a zlib stream
        else
            cuerpo = plano;
        if (codificacion == "gzip-cortado") {
            cuerpo.chop(cuerpo.size() / 2);
            nombre = "gzip";
        }
        QVERIFY(cuerpo.size() < (1 << 20));
        const qint64 antes = srv.picoMemoria();
        const Respuesta r = intercambio(srv.puerto(), cuerpo, "Content-Encoding: " + nombre + "\r\n");
        QCOMPARE(r.estado, estado);
        if (estado == 200)
            QVERIFY(r.cuerpo.contains("\"ok\":true"));
        else
            QVERIFY(r.cuerpo.contains("\"ok\":false"));
        // Inflating stopped at the limit: the service grew by far less than the bomb.
        QVERIFY2(srv.picoMemoria() - antes < (16 << 20),
                 qPrintable(QString::number(srv.picoMemoria() - antes)));
        // And goes on serving.
        QCOMPARE(intercambio(srv.puerto(), peticion(kClave, "{}")).estado, 200);
    }

    void unaClaveIncorrectaSeRechazaAntesDelCuerpo_data() {
        QTest::addColumn<QByteArray>("clave");
        QTest::addColumn<int>("estado");
        QTest::newRow("otra clave") << QByteArray("otra") << 403;
        QTest::newRow("la clave con un blanco") << kClave + " " << 403;
        QTest::newRow("una clave de 1 MB") << QByteArray(1 << 20, 'k') << 403;
        // The key must come first: a body that starts otherwise is refused just as early.
        QTest::newRow("la clave no va primero") << QByteArray() << 400;
    }

    void unaClaveIncorrectaSeRechazaAntesDelCuerpo() {
        QFETCH(QByteArray, clave);
        QFETCH(int, estado);
        Servicio srv;
        QVERIFY(srv.arrancado());
        const qint64 antes = srv.picoMemoria();
        // 60 MB announced; only the first 2 MB are ever sent, so a reply proves the rest unread.
        const qint64 largo = 60 << 20;
        QByteArray inicio = clave.isNull() ? "{\"cursor\":0,\"clave\":\"" + kClave + "\",\"cambios\":[1"
                                           : "{\"clave\":\"" + clave + "\",\"cursor\":0,\"cambios\":[1";
        while (inicio.size() < (2 << 20))
            inicio += ",1";
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), srv.puerto());
        QVERIFY(s.waitForConnected(5000));
        s.write(cabecera(largo) + inicio);
        const Respuesta r = leerRespuesta(s);
        QCOMPARE(r.estado, estado);
        QVERIFY(r.cuerpo.contains("\"ok\":false"));
        QVERIFY2(srv.picoMemoria() - antes < (16 << 20),
                 qPrintable(QString::number(srv.picoMemoria() - antes)));
        QCOMPARE(intercambio(srv.puerto(), peticion(kClave, "{}")).estado, 200);
    }

    // The body is read as it arrives, never as a whole document: what may and may not surround
    // the members the service knows.
    void formasDelCuerpo_data() {
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<int>("estado");
        const QByteArray c = "{\"clave\":\"" + kClave + "\"";
        const QByteArray cambio =
            "{\"id\":\"a\",\"tipo\":\"t\",\"datos\":\"{}\",\"mod\":1,\"borrado\":false}";
        QTest::newRow("en el orden de siempre")
            << c + ",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[" + cambio + "]}" << 200;
        QTest::newRow("en otro orden tras la clave")
            << c + ",\"cambios\":[" + cambio + "],\"dispositivo\":\"d\",\"cursor\":0}" << 200;
        QTest::newRow("miembros desconocidos anidados")
            << c + ",\"x\":{\"a\":[1,{\"b\":null}],\"cambios\":5},\"cursor\":0,\"dispositivo\":\"d\","
                   "\"cambios\":[{\"otro\":[[]],\"id\":\"a\",\"tipo\":\"t\",\"datos\":\"{}\",\"mod\":1.9,"
                   "\"borrado\":true}]}"
            << 200;
        QTest::newRow("blancos alrededor")
            << " \r\n" + c + ",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[" + cambio + "]}\n\t" << 200;
        QTest::newRow("texto tras el documento")
            << c + ",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[]} {}" << 400;
        QTest::newRow("cambios dos veces")
            << c + ",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[],\"cambios\":[" + cambio + "]}" << 400;
        QTest::newRow("sin cursor") << c + ",\"dispositivo\":\"d\",\"cambios\":[]}" << 400;
        QTest::newRow("un cambio sin borrado")
            << c + ",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[{\"id\":\"a\",\"tipo\":\"t\","
                   "\"datos\":\"{}\",\"mod\":1}]}"
            << 400;
        QTest::newRow("mod fuera de rango")
            << c + ",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[{\"id\":\"a\",\"tipo\":\"t\","
                   "\"datos\":\"{}\",\"mod\":1e300,\"borrado\":false}]}"
            << 400;
        QTest::newRow("anidado más allá del límite")
            << c + ",\"x\":" + QByteArray(70, '[') + QByteArray(70, ']') +
                   ",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[]}"
            << 400;
        QTest::newRow("cortado") << c + ",\"cursor\":0,\"dispositivo\":\"d\",\"cambios\":[" << 400;
    }

    void formasDelCuerpo() {
        QFETCH(QByteArray, cuerpo);
        QFETCH(int, estado);
        Servicio srv;
        QVERIFY(srv.arrancado());
        const Respuesta r = intercambio(srv.puerto(), cuerpo);
        QCOMPARE(r.estado, estado);
        QVERIFY(r.cuerpo.contains(estado == 200 ? "\"ok\":true" : "\"ok\":false"));
        // What a refused request sent was not kept.
        const Respuesta todo = intercambio(
            srv.puerto(), "{\"clave\":\"" + kClave + "\",\"cursor\":0,\"dispositivo\":\"e\",\"cambios\":[]}");
        QCOMPARE(todo.estado, 200);
        QCOMPARE(todo.cuerpo.contains("\"id\":\"a\""), estado == 200);
    }

    // With the key, memory follows what is kept of the request, not the shape of its text.
    void laMemoriaSigueAlTamanoDeLaPeticion_data() {
        QTest::addColumn<QByteArray>("relleno");
        QTest::addColumn<int>("cambios");
        // 24 MB of tiny values in a member the service does not know: nothing of it is kept.
        QByteArray ceros("[0");
        while (ceros.size() < (24 << 20))
            ceros += ",0,0,0,0,0,0,0,0";
        QTest::newRow("valores diminutos") << ceros + "]" << 1;
        QTest::newRow("muchos cambios pequeños") << QByteArray() << 200000;
    }

    void laMemoriaSigueAlTamanoDeLaPeticion() {
        QFETCH(QByteArray, relleno);
        QFETCH(int, cambios);
        Servicio srv;
        QVERIFY(srv.arrancado());
        QCOMPARE(intercambio(srv.puerto(), peticion(kClave, "{}")).estado, 200);
        const qint64 antes = srv.picoMemoria();
        QByteArray cuerpo = "{\"clave\":\"" + kClave + "\",\"cursor\":0,\"dispositivo\":\"d\"";
        if (!relleno.isEmpty()) cuerpo += ",\"relleno\":" + relleno;
        cuerpo += ",\"cambios\":[";
        for (int k = 0; k < cambios; ++k)
            cuerpo += (k ? "," : "") + QByteArray("{\"id\":\"r") + QByteArray::number(k) +
                      "\",\"tipo\":\"nota\",\"datos\":\"{}\",\"mod\":" + QByteArray::number(k) +
                      ",\"borrado\":false}";
        cuerpo += "]}";
        const Respuesta r = intercambio(srv.puerto(), cuerpo);
        QCOMPARE(r.estado, 200);
        const qint64 crecio = srv.picoMemoria() - antes;
        qInfo("cuerpo %lld bytes, el servicio creció %lld bytes", qint64(cuerpo.size()), crecio);
        // Under AddressSanitizer (the sanitizer build) every small block of the service carries a
        // header and red zones and freed ones are held back: the peak would measure the
        // sanitizer's allocator. The plain build checks the bound; here only the exchange is.
#if !defined(__SANITIZE_ADDRESS__)
        // The whole exchange, reply included, stays within three times the request.
        QVERIFY2(crecio < 3 * cuerpo.size(), qPrintable(QString::number(double(crecio) / cuerpo.size())));
#endif
    }

    // Connections that send nothing, stop in their head or stop in their body are dropped after
    // a deadline: the head's or the body's silence, never before the head's.
    void unaPeticionQueNoTerminaSeCierra_data() {
        QTest::addColumn<QByteArray>("envia");
        QTest::newRow("nada") << QByteArray();
        QTest::newRow("media cabecera") << QByteArray("POST /agenda_quelmar/api.php HTTP/1.1\r\nHost: x");
        QTest::newRow("cabecera sin el cuerpo") << cabecera(100);
        // Past the first bytes, with the right key: a worker has it, and lets it go.
        QTest::newRow("un cuerpo que se detiene") << cabecera(10000) + "{\"clave\":\"" + kClave +
                                                         "\",\"cursor\":0,\"x\":\"" + QByteArray(5000, 'x');
    }

    void unaPeticionQueNoTerminaSeCierra() {
        QFETCH(QByteArray, envia);
        Servicio srv(plazos(kCabeceraMs));
        QVERIFY(srv.arrancado());
        QTcpSocket s;
        QSignalSpy cerrada(&s, &QTcpSocket::disconnected);
        QElapsedTimer abierta;
        abierta.start();
        s.connectToHost(QStringLiteral("127.0.0.1"), srv.puerto());
        QVERIFY(s.waitForConnected(5000));
        s.write(envia);
        QVERIFY(cerrada.wait(kEsperaMs));
        QVERIFY2(abierta.elapsed() >= kCabeceraMs, qPrintable(QString::number(abierta.elapsed())));
        QVERIFY(srv.vivo());
    }

    // Without the right key, dripping a body keeps a connection no longer than a head's deadline,
    // however long its body says it is.
    void unCuerpoSinClaveQueGoteaSeCierra_data() {
        QTest::addColumn<QByteArray>("inicio");
        // A gzip header whose comment never ends: the inflated body, and its key, never start.
        QTest::newRow("gzip con un comentario sin fin") << cabecera(60 << 20, "Content-Encoding: gzip\r\n") +
                                                               QByteArray::fromHex("1f8b08100000000000ff") +
                                                               QByteArray(5000, 'c');
        QTest::newRow("troceado") << QByteArray("POST /agenda_quelmar/api.php HTTP/1.1\r\nHost: x\r\n"
                                                "Transfer-Encoding: chunked\r\n\r\nfffff\r\n{\"clave\":\"");
    }

    void unCuerpoSinClaveQueGoteaSeCierra() {
        QFETCH(QByteArray, inicio);
        Servicio srv(plazos(kCabeceraMs));
        QVERIFY(srv.arrancado());
        QTcpSocket s;
        QSignalSpy cerrada(&s, &QTcpSocket::disconnected);
        QElapsedTimer abierta;
        abierta.start();
        s.connectToHost(QStringLiteral("127.0.0.1"), srv.puerto());
        QVERIFY(s.waitForConnected(5000));
        s.write(inicio);
        QTimer gota;
        QObject::connect(&gota, &QTimer::timeout, &s, [&] {
            if (s.state() == QAbstractSocket::ConnectedState) s.write("c");
        });
        // Dripping six times as often as the silence allows, the body's own time would be hours.
        gota.start(kCabeceraMs / 3);
        QVERIFY(cerrada.wait(kEsperaMs));
        QVERIFY2(abierta.elapsed() >= kCabeceraMs, qPrintable(QString::number(abierta.elapsed())));
        gota.stop();
        QVERIFY(srv.vivo());
    }

    // A deadline is whole milliseconds, one or more; anything else stops the service before it
    // listens or makes its base, as any other bad option does.
    void unPlazoNoValidoSeRechaza_data() {
        QTest::addColumn<QStringList>("opciones");
        QTest::newRow("cero") << QStringList{"--plazo-cabecera-ms", "0"};
        QTest::newRow("con su unidad") << QStringList{"--plazo-silencio-ms", "300ms"};
        QTest::newRow("negativo") << QStringList{"--plazo-reposo-ms", "-5"};
        QTest::newRow("más de una hora") << QStringList{"--plazo-cabecera-ms", "3600001"};
        QTest::newRow("mal escrito") << QStringList{"--plazo-cabezera-ms", "300"};
    }

    void unPlazoNoValidoSeRechaza() {
        QFETCH(QStringList, opciones);
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("AGENDA_SERVIDOR_CLAVE"), QString::fromLatin1(kClave));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DIR_BIN "/agenda_servidor"),
                QStringList{"--puerto", "0", "--base", dir.filePath(QStringLiteral("agenda.sqlite"))} +
                    opciones);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains(opciones.first().toUtf8()));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("agenda.sqlite"))));
    }

    void unPaseSaleConCientoVeinteConexionesLentas() {
        EntornoPrueba entorno;
        // A head's deadline of a second: the passes' own requests have all of it.
        constexpr int kCabecera = 1000;
        Servicio srv(plazos(kCabecera));
        QVERIFY(srv.arrancado());

        // 120 connections that drip their head a byte every tenth of the head's deadline, opened
        // again as soon as the service drops one, and 20 that send nothing at all.
        const QByteArray goteo = cabecera(1000);
        std::vector<std::unique_ptr<QTcpSocket>> lentas;
        std::vector<int> enviados;
        int abiertas = 0;
        int reabiertas = 0;
        bool acabado = false;
        std::function<void(std::size_t)> abrir;
        abrir = [&](std::size_t k) {
            auto& s = lentas[k];
            s = std::make_unique<QTcpSocket>();
            enviados[k] = 0;
            QObject::connect(s.get(), &QTcpSocket::connected, this, [&] { ++abiertas; });
            QObject::connect(s.get(), &QTcpSocket::disconnected, this, [&, k] {
                if (acabado) return;
                ++reabiertas;
                lentas[k]->deleteLater();
                lentas[k].release();
                QTimer::singleShot(0, this, [&, k] {
                    if (!acabado) abrir(k);
                });
            });
            s->connectToHost(QStringLiteral("127.0.0.1"), srv.puerto());
        };
        lentas.resize(140);
        enviados.resize(140);
        for (std::size_t k = 0; k < lentas.size(); ++k)
            abrir(k);
        QTimer gota;
        QObject::connect(&gota, &QTimer::timeout, this, [&] {
            for (std::size_t k = 0; k < 120; ++k)
                if (lentas[k] && lentas[k]->state() == QAbstractSocket::ConnectedState &&
                    enviados[k] < goteo.size())
                    lentas[k]->write(goteo.mid(enviados[k]++, 1));
        });
        gota.start(kCabecera / 10);
        QTRY_VERIFY_WITH_TIMEOUT(abiertas >= 140, 20000);

        // A computer's agenda with two changes to send.
        const QString fichero = entorno.raiz() + QStringLiteral("/pc/agenda.json");
        QVERIFY(ServidorPrueba::escribirAgendaConCambios(fichero, srv.url(), QString::fromLatin1(kClave)));

        // Two passes in a row while the slow connections stay open: the second one comes after
        // the service has dropped and seen reopened the first round of them.
        for (int pase = 0; pase < 2; ++pase) {
            QProcess p;
            QSignalSpy fin(&p, &QProcess::finished);
            p.start(QStringLiteral(DIR_BIN "/agenda_util"), {QStringLiteral("sincronizar"), fichero});
            QVERIFY(fin.wait(60000));
            const QByteArray salida = p.readAllStandardOutput();
            QVERIFY2(p.exitCode() == 0, salida.constData());
            QVERIFY(salida.contains("\"estado\":\"Sincronizada\""));
            QVERIFY(salida.contains("\"pendientes\":0"));
            if (pase == 0) QTRY_VERIFY_WITH_TIMEOUT(reabiertas >= 120, 30000);
        }
        acabado = true;
        gota.stop();
        QVERIFY(srv.vivo());
    }

    // Uploads that carry the right key and then crawl have all the time their size allows, but
    // hold no thread of the service: a pass made meanwhile is answered at once, and they are
    // still open afterwards.
    void unPaseNoEsperaATreintaYDosSubidasLentasConClave() {
        EntornoPrueba entorno;
        Servicio srv;
        QVERIFY(srv.arrancado());
        constexpr int kLentas = 32;
        // Well past the key: the service has the start of each body in hand.
        const QByteArray inicio = cabecera(1 << 20) + "{\"clave\":\"" + kClave +
                                  "\",\"cursor\":0,\"dispositivo\":\"lento\",\"x\":\"" +
                                  QByteArray(8000, 'x');
        std::vector<std::unique_ptr<QTcpSocket>> lentas;
        int conectadas = 0;
        int cerradas = 0;
        for (int k = 0; k < kLentas; ++k) {
            auto s = std::make_unique<QTcpSocket>();
            QObject::connect(s.get(), &QTcpSocket::connected, this, [&, p = s.get()] {
                ++conectadas;
                p->write(inicio);
            });
            QObject::connect(s.get(), &QTcpSocket::disconnected, this, [&] { ++cerradas; });
            s->connectToHost(QStringLiteral("127.0.0.1"), srv.puerto());
            lentas.push_back(std::move(s));
        }
        QTRY_COMPARE_WITH_TIMEOUT(conectadas, kLentas, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(lentas.begin(), lentas.end(), [](const auto& s) { return s->bytesToWrite() == 0; }),
            20000);
        // And they go on, a byte each at a time, as a line that all but stopped.
        QTimer gota;
        QObject::connect(&gota, &QTimer::timeout, this, [&] {
            for (auto& s : lentas)
                if (s->state() == QAbstractSocket::ConnectedState) s->write("x");
        });
        gota.start(200);

        const QString fichero = entorno.raiz() + QStringLiteral("/pc/agenda.json");
        QVERIFY(ServidorPrueba::escribirAgendaConCambios(fichero, srv.url(), QString::fromLatin1(kClave)));
        QElapsedTimer reloj;
        reloj.start();
        QProcess p;
        QSignalSpy fin(&p, &QProcess::finished);
        p.start(QStringLiteral(DIR_BIN "/agenda_util"), {QStringLiteral("sincronizar"), fichero});
        QVERIFY(fin.wait(60000));
        const qint64 ms = reloj.elapsed();
        const QByteArray salida = p.readAllStandardOutput();
        QVERIFY2(p.exitCode() == 0, salida.constData());
        QVERIFY(salida.contains("\"estado\":\"Sincronizada\""));
        QVERIFY(salida.contains("\"pendientes\":0"));
        qInfo("el pase tardó %lld ms con %d subidas lentas abiertas", ms, kLentas);
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));

        // A pass on the wire alone, measured from its connect to its reply.
        reloj.restart();
        const Respuesta r = intercambio(srv.puerto(), peticion(kClave, "{}"));
        const qint64 msSolo = reloj.elapsed();
        QCOMPARE(r.estado, 200);
        QVERIFY2(msSolo < 1000, qPrintable(QString::number(msSolo)));

        QCOMPARE(cerradas, 0);
        gota.stop();
        QVERIFY(srv.vivo());
    }

    // Connections from one address that have not sent the key are kept to 512: a newcomer puts
    // out the oldest of them, never one that has shown the key, so a flood from the office's
    // own router address leaves the computers' uploads alone and lets a new pass in.
    void unAluvionSinClaveNoEchaALasConexionesConClave() {
        Servicio srv;
        QVERIFY(srv.arrancado());
        constexpr int kConClave = 16;
        constexpr int kSinClave = 700;
        constexpr int kTope = 512;
        const QByteArray conClave = cabecera(1 << 20) + "{\"clave\":\"" + kClave + "\",\"cursor\":0,\"x\":\"";
        std::vector<std::unique_ptr<QTcpSocket>> subidas, aluvion;
        int conectadas = 0, subidasCerradas = 0, aluvionCerradas = 0;
        const auto abrir = [&](std::vector<std::unique_ptr<QTcpSocket>>& lista, int* cerradas,
                               QByteArray envia) {
            auto s = std::make_unique<QTcpSocket>();
            QObject::connect(s.get(), &QTcpSocket::connected, this, [&conectadas, p = s.get(), envia] {
                ++conectadas;
                if (!envia.isEmpty()) p->write(envia);
            });
            QObject::connect(s.get(), &QTcpSocket::disconnected, this, [cerradas] { ++*cerradas; });
            s->connectToHost(QStringLiteral("127.0.0.1"), srv.puerto());
            lista.push_back(std::move(s));
        };
        for (int k = 0; k < kConClave; ++k)
            abrir(subidas, &subidasCerradas, conClave);
        QTRY_COMPARE_WITH_TIMEOUT(conectadas, kConClave, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(subidas.begin(), subidas.end(), [](const auto& s) { return s->bytesToWrite() == 0; }),
            20000);
        // A pass answered proves the service has read what came before it on the same address.
        QCOMPARE(intercambio(srv.puerto(), peticion(kClave, "{}")).estado, 200);
        for (int k = 0; k < kSinClave; ++k)
            abrir(aluvion, &aluvionCerradas, {});
        QTRY_COMPARE_WITH_TIMEOUT(conectadas, kConClave + kSinClave, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(aluvionCerradas, kSinClave - kTope, 20000);
        // The newcomer is served, and takes the place of one more without the key.
        QCOMPARE(intercambio(srv.puerto(), peticion(kClave, "{}")).estado, 200);
        QTRY_COMPARE_WITH_TIMEOUT(aluvionCerradas, kSinClave - kTope + 1, 20000);
        QCOMPARE(subidasCerradas, 0);
        QVERIFY(srv.vivo());
    }

    // One line per request on standard output, for the journal: who, how much, how it ended and
    // how long it took; never the key nor what the records hold, and always one line, whatever
    // a computer calls itself.
    void cadaPeticionDejaUnaLinea() {
        Servicio srv;
        QVERIFY(srv.arrancado());
        const QByteArray secreto = "contenido-secreto-del-registro";
        QCOMPARE(intercambio(srv.puerto(), peticion(kClave, secreto)).estado, 200);
        QCOMPARE(intercambio(srv.puerto(), peticion("otra-clave", secreto)).estado, 403);
        const QByteArray raro =
            "{\"clave\":\"" + kClave + "\",\"cursor\":0,\"dispositivo\":\"pc\\nfalso 200\",\"cambios\":[]}";
        QCOMPARE(intercambio(srv.puerto(), raro).estado, 200);
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), srv.puerto());
        QVERIFY(s.waitForConnected(5000));
        s.write("GET /agenda_quelmar/api.php HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(leerRespuesta(s).estado, 405);

        QTRY_COMPARE_WITH_TIMEOUT(srv.salida().count('\n'), 4, 10000);
        const QList<QByteArray> lineas = srv.salida().trimmed().split('\n');
        static const QRegularExpression re(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z 127\\.0\\.0\\.1 (\\S+) entran=(\\d+) "
            "salen=(\\d+) estado=(\\d+) ms=(\\d+)$"));
        QStringList vistas;
        for (const QByteArray& l : lineas) {
            QVERIFY2(!l.contains(kClave) && !l.contains("otra-clave") && !l.contains(secreto), l.constData());
            const auto m = re.match(QString::fromUtf8(l));
            QVERIFY2(m.hasMatch(), l.constData());
            vistas << m.captured(1) + " " + m.captured(2) + " " + m.captured(3) + " " + m.captured(4);
        }
        // The third pass gets back the record of the first.
        QCOMPARE(vistas, (QStringList{"d 1 0 200", "- 0 0 403", "pc?falso?200 0 1 200", "- 0 0 405"}));
    }

    void tlsSoloConCifradosConSecretoAdelantado_data() {
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<bool>("acepta");
        QTest::newRow("TLS 1.2 AES128-SHA") << QStringList{"-tls1_2", "-cipher", "AES128-SHA"} << false;
        QTest::newRow("TLS 1.2 AES256-GCM sin ECDHE")
            << QStringList{"-tls1_2", "-cipher", "AES256-GCM-SHA384"} << false;
        QTest::newRow("TLS 1.2 ECDHE-RSA-AES128-GCM")
            << QStringList{"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"} << true;
        QTest::newRow("TLS 1.2 ECDHE-RSA-CHACHA20")
            << QStringList{"-tls1_2", "-cipher", "ECDHE-RSA-CHACHA20-POLY1305"} << true;
        QTest::newRow("TLS 1.3") << QStringList{"-tls1_3"} << true;
        QTest::newRow("TLS 1.1") << QStringList{"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"} << false;
    }

    void tlsSoloConCifradosConSecretoAdelantado() {
        QFETCH(QStringList, opciones);
        QFETCH(bool, acepta);
        QTemporaryDir dir;
        // An RSA certificate: with it, a server could also offer suites without ECDHE.
        QVERIFY(openssl(dir.path(), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem",
                                     "-out", "c.pem", "-days", "2", "-subj", "/CN=127.0.0.1"}));
        Servicio srv({"--cert", dir.filePath("c.pem"), "--key", dir.filePath("k.pem")});
        QVERIFY(srv.arrancado());
        QProcess p;
        p.start(QStringLiteral("openssl"),
                QStringList{"s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(srv.puerto())} +
                    opciones);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        const QString salida = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode() == 0 && salida.contains(QStringLiteral("BEGIN CERTIFICATE")), acepta);
    }
};

QTEST_GUILESS_MAIN(TestServidorResistencia)
#include "test_servidor_resistencia.moc"
