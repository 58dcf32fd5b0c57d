// Compressed replies of the service: inflated here, within the reply limit counted on the
// inflated bytes, so a small compressed body cannot make the program hold more than that limit.
#include "apoyo/entorno_prueba.h"
#include "apoyo/servidor_falso.h"
#include "datos/almacen.h"
#include "datos/inflador.h"
#include "datos/sincronizacion.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

namespace {

// Peak resident memory of this process so far, in KiB.
long picoKb() {
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : estado.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

bool pasar(Almacen& a) {
    QSignalSpy fin(&a, &Almacen::sincronizado);
    a.sincronizar();
    return (!fin.isEmpty() || fin.wait(30000)) && fin.last().at(0).toBool();
}

// Child: one pass against a bomb that inflates to `inflado` bytes, under a limit of `limite`;
// prints whether the pass succeeded and how much the peak memory grew during it.
int hijo(qint64 limite, qint64 inflado) {
    EntornoPrueba e;
    ServidorFalso falso;
    falso.responder(ServidorFalso::bombaGzip(inflado));
    PasoSync::maxBytesRespuesta = limite;
    Almacen& a = Almacen::yo();
    a.cargarDe(e.ficheroAgenda());
    a.cambiarServidor(falso.url(), "k");
    QSignalSpy fin(&a, &Almacen::sincronizado);
    if (fin.isEmpty() && !fin.wait(10000)) return 3; // the first pass, started by the change
    falso.responder(ServidorFalso::bombaGzip(inflado));
    const long antes = picoKb();
    const bool ok = pasar(a);
    std::printf("%d %ld\n", ok ? 1 : 0, picoKb() - antes);
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

class TestRespuestaComprimida : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_e;
    std::unique_ptr<ServidorFalso> m_falso;

private slots:
    void init() {
        m_e = std::make_unique<EntornoPrueba>();
        m_falso = std::make_unique<ServidorFalso>();
        Almacen::yo().cargarDe(m_e->ficheroAgenda());
        Almacen::yo().cambiarServidor(m_falso->url(), "k");
        QSignalSpy fin(&Almacen::yo(), &Almacen::sincronizado);
        QVERIFY(!fin.isEmpty() || fin.wait(10000));
    }
    void cleanup() {
        PasoSync::maxBytesRespuesta = PasoSync::kMaxRespuestaPorDefecto;
        Almacen::reiniciar();
        m_falso.reset();
        m_e.reset();
    }

    void respuestas_data() {
        json::object registro{
            {"id", "r1"}, {"mod", 5}, {"tipo", "nota"}, {"datos", "{\"t\":\"hola\"}"}, {"borrado", 0}};
        const QByteArray cuerpo = QByteArray::fromStdString(
            json::serialize(json::object{{"ok", true}, {"registros", json::array{registro}}, {"cursor", 9}}));
        // The gzip trailer and the end of the stream never arrive; the length says so.
        const QByteArray entera = ServidorFalso::respuestaGzip(200, cuerpo);
        const qsizetype finCabeceras = entera.indexOf("\r\n\r\n") + 4;
        const QByteArray comprimido = entera.mid(finCabeceras).chopped(12);
        QByteArray cortada = entera.left(finCabeceras);
        cortada.replace("Content-Length: " + QByteArray::number(entera.size() - finCabeceras),
                        "Content-Length: " + QByteArray::number(comprimido.size()));
        cortada += comprimido;
        QTest::addColumn<QByteArray>("crudo");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("gzip") << ServidorFalso::respuestaGzip(200, cuerpo) << true << QString();
        QTest::newRow("x-gzip") << ServidorFalso::respuestaGzip(200, cuerpo, "x-gzip") << true << QString();
        QTest::newRow("sin comprimir") << ServidorFalso::respuesta(200, cuerpo) << true << QString();
        QTest::newRow("bomba") << ServidorFalso::bombaGzip(64 << 20) << false << "supera";
        QTest::newRow("cortada") << cortada << false << "incompleta";
        QTest::newRow("codificación desconocida")
            << ServidorFalso::respuestaGzip(200, cuerpo, "br") << false << "no admitida";
        QTest::newRow("no es gzip") << ServidorFalso::respuesta(200, cuerpo)
                                           .replace("Content-Type", "Content-Encoding: gzip\r\nContent-Type")
                                    << false << "no es válida";
    }
    void respuestas() {
        QFETCH(QByteArray, crudo);
        QFETCH(bool, ok);
        QFETCH(QString, motivo);
        PasoSync::maxBytesRespuesta = 4 << 20;
        m_falso->responder(crudo);
        CapturaRegistro log;
        QCOMPARE(pasar(Almacen::yo()), ok);
        // The client names the one encoding it inflates itself.
        QCOMPARE(m_falso->peticiones().last().cabecera("Accept-Encoding"), QByteArray("gzip"));
        if (ok) {
            QVERIFY(Almacen::yo().porId("r1"));
            QCOMPARE(Almacen::yo().porId("r1")->s("t"), QStringLiteral("hola"));
            QCOMPARE(Almacen::yo().cursor(), 9);
        } else {
            QVERIFY(!Almacen::yo().porId("r1"));
            QVERIFY2(!log.con("sync:").filter(motivo).isEmpty(), qPrintable(log.con("sync:").join('\n')));
        }
    }

    // The inflater itself: every size around its piece of 64 KiB, fed whole or in small pieces,
    // comes out whole; the limit holds at exactly the inflated size and fails one byte below.
    void inflador_data() {
        QTest::addColumn<int>("tam");
        QTest::addColumn<int>("pieza");
        for (int tam : {0, 1, 65535, 65536, 65537, 3 * 65536})
            for (int pieza : {1 << 30, 7, 1})
                QTest::addRow("%d bytes, piezas de %d", tam, pieza) << tam << pieza;
    }
    void inflador() {
        QFETCH(int, tam);
        QFETCH(int, pieza);
        QByteArray original(tam, Qt::Uninitialized);
        for (int k = 0; k < tam; ++k)
            original[k] = char((k * 7919) % 251); // little repetition: the stream is not tiny
        const QByteArray entera = ServidorFalso::respuestaGzip(200, original);
        const QByteArray gz = entera.mid(entera.indexOf("\r\n\r\n") + 4);
        for (qint64 limite : {qint64(tam), qint64(tam) - 1}) {
            QByteArray salida;
            Inflador inf(salida, limite);
            QString error;
            bool ok = true;
            for (qsizetype k = 0; ok && k < gz.size(); k += pieza)
                ok = inf.anadir(gz.constData() + k, std::min<qsizetype>(pieza, gz.size() - k), &error);
            if (limite < tam) {
                QVERIFY(!ok);
                QVERIFY(error.contains("supera"));
                continue;
            }
            QVERIFY2(ok, qPrintable(error));
            QVERIFY2(inf.terminar(&error), qPrintable(error));
            QCOMPARE(salida.size(), original.size());
            QVERIFY(salida == original);
        }
    }

    // The peak memory of a pass against a bomb stays near the limit, not near what it expands
    // to. Measured in a child process, whose peak is its own.
    void bombaNoPasaDelLimite() {
        constexpr qint64 limite = 16 << 20;
        constexpr qint64 inflado = qint64(512) << 20;
        QProcess p;
        // AddressSanitizer (the sanitizer build) holds freed blocks back to catch their later use:
        // they would count in the peak. The child frees them at once; the bound stays the same.
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("ASAN_OPTIONS"), entorno.value(QStringLiteral("ASAN_OPTIONS")) +
                                                           QStringLiteral(":quarantine_size_mb=0"));
        p.setProcessEnvironment(entorno);
        p.start(QCoreApplication::applicationFilePath(),
                {"--bomba", QString::number(limite), QString::number(inflado)});
        QVERIFY(p.waitForFinished(120000));
        const QList<QByteArray> salida = p.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(salida.size(), 2);
        QCOMPARE(salida[0], QByteArray("0")); // the pass fails
        const double crecimientoMb = salida[1].toDouble() / 1024;
        QVERIFY2(crecimientoMb < 3.0 * limite / (1 << 20),
                 qPrintable(QStringLiteral("la memoria ha crecido %1 MiB").arg(crecimientoMb)));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--bomba")
        return hijo(QByteArray(argv[2]).toLongLong(), QByteArray(argv[3]).toLongLong());
    TestRespuestaComprimida t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_respuesta_comprimida.moc"
