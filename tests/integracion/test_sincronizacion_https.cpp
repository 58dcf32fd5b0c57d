// The pass over HTTPS against agenda_servidor with a certificate of the test's own authority: the
// store trusts only what it can verify, and verifies the host name too.
#include "apoyo/entorno_prueba.h"
#include "apoyo/servidor_falso.h"
#include "apoyo/servidor_prueba.h"
#include "datos/almacen.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// Checks which service certificates the store accepts during a pass. Before the first test, the
// openssl tool makes an authority and three server certificates in a temporary folder, and every
// test reads those files by name. Each test starts a service with one of these certificates, or a
// copy of one, and runs a pass through pasarContra to see whether the dirty record gets accepted.
// Trust in the authority is set through the default TLS configuration, which the whole process
// shares, so cleanup puts the original back after each test.
class TestSincronizacionHttps : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QSslConfiguration m_original;
    std::unique_ptr<EntornoPrueba> m_entorno;
    // Owns the running service; servidor() hands out a bare pointer that is good only until its
    // next call or cleanup.
    std::unique_ptr<ServidorPrueba> m_srv;

    QString ruta(const QString& nombre) const { return m_dir.filePath(nombre); }

    // Runs inside the temporary folder, so plain names such as "ca.key" in the arguments resolve
    // there.
    bool openssl(const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral("openssl"), args);
        // Also fails here when the tool cannot be started at all, since the wait then returns
        // false.
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            qWarning().noquote() << "openssl" << args.join(u' ') << p.readAllStandardError();
            return false;
        }
        return true;
    }

    // A server certificate signed by the test's authority for the names in `san`.
    bool certificado(const QString& nombre, const QString& san) {
        QFile ext(ruta(nombre + QStringLiteral(".ext")));
        ext.open(QIODevice::WriteOnly);
        // The extensions go in at signing time through this file, because "x509 -req" does not by
        // default copy those of a request. The names in subjectAltName are what a client compares
        // with the host it called.
        ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\nsubjectAltName=" +
                  san.toUtf8() + "\n");
        // Closing flushes the text to disk before openssl reads it.
        ext.close();
        // Makes a key and a request, then has the authority sign the request. "-nodes" leaves the
        // key without a passphrase.
        return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", nombre + ".key", "-out", nombre + ".csr", "-subj", "/CN=" + nombre}) &&
               openssl({"x509", "-req", "-in", nombre + ".csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                        "-CAcreateserial", "-days", "2", "-out", nombre + ".crt", "-extfile",
                        nombre + ".ext"});
    }

    ServidorPrueba* servidor(const QString& nombre) {
        ServidorPrueba::Opciones op;
        op.cert = ruta(nombre + QStringLiteral(".crt"));
        op.key = ruta(nombre + QStringLiteral(".key"));
        m_srv = std::make_unique<ServidorPrueba>(op);
        return m_srv->arrancado() ? m_srv.get() : nullptr;
    }

    // One pass of a store with a dirty record against `url`; true when it succeeded.
    bool pasarContra(const QString& url, const QString& clave, QString* linea) {
        Almacen& a = Almacen::yo();
        a.cargarDe(m_entorno->ficheroAgenda());
        // The fixed identifier lets the tests look up this record afterwards and see whether it is
        // still dirty.
        a.guardar(QStringLiteral("cita"), json::object{{"titulo", "segura"}}, QStringLiteral("c1"));
        CapturaRegistro registro;
        QSignalSpy fin(&a, &Almacen::sincronizado);
        a.cambiarServidor(url, clave);
        // The spy is set before the pass starts, and its count is looked at first: wait() only
        // notices signals still to come, so one already emitted would otherwise end in a timeout.
        // On a timeout `linea` is left untouched.
        if (fin.isEmpty() && !fin.wait(15000)) return false;
        *linea = registro.con(QStringLiteral("sync: ")).value(0);
        return fin.last().at(0).toBool();
    }

    // A QVERIFY that fails here leaves only this helper; the calling test is marked as failed but
    // goes on.
    void confiarEnLaCA() {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        QVERIFY(c.addCaCertificates(ruta(QStringLiteral("ca.crt"))));
        QSslConfiguration::setDefaultConfiguration(c);
    }

private slots:
    void initTestCase() {
        m_original = QSslConfiguration::defaultConfiguration();
        // The authority comes first, since certificado() signs with its ca.crt and ca.key.
        QVERIFY(openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                         "-nodes", "-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj",
                         "/CN=Autoridad de prueba"}));
        QVERIFY(certificado(QStringLiteral("local"), QStringLiteral("IP:127.0.0.1,DNS:localhost")));
        // Signed by the same authority as the others, but for a name the service is not reached
        // by.
        QVERIFY(certificado(QStringLiteral("ajeno"), QStringLiteral("DNS:otro.example")));
        QVERIFY(certificado(QStringLiteral("renovado"), QStringLiteral("IP:127.0.0.1,DNS:localhost")));
    }
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() {
        m_entorno.reset(); // the store and its connections go before the service
        m_srv.reset();
        QSslConfiguration::setDefaultConfiguration(m_original);
    }

    // The authority is not trusted here, so the pass must fail and the record must stay dirty for
    // a later one.
    void unCertificadoQueNoSePuedeVerificarSeRechaza() {
        ServidorPrueba* srv = servidor(QStringLiteral("local"));
        QVERIFY(srv);
        QVERIFY(srv->url().startsWith(u"https://"));
        QString linea;
        QVERIFY(!pasarContra(srv->url(), srv->clave(), &linea));
        QVERIFY(Almacen::yo().sinConexion());
        QVERIFY(Almacen::yo().porId("c1")->sucio);
        QVERIFY2(!linea.isEmpty(), "sin línea de registro");
    }

    // The same certificate as in the refusal test; only the trust in the authority differs.
    void conLaAutoridadDeConfianzaFunciona() {
        ServidorPrueba* srv = servidor(QStringLiteral("local"));
        QVERIFY(srv);
        confiarEnLaCA();
        QString linea;
        QVERIFY2(pasarContra(srv->url(), srv->clave(), &linea), qPrintable(linea));
        QCOMPARE(Almacen::yo().pendientes(), 0);
        QCOMPARE(Almacen::yo().estadoSync(), QStringLiteral("Sincronizada"));
    }

    // The serial number of the certificate the service shows to a new connection.
    QByteArray serieServida(quint16 puerto) {
        QSslSocket s;
        // Verification is off because the aim is to read whatever certificate is shown, trusted or
        // not.
        s.setPeerVerifyMode(QSslSocket::VerifyNone);
        s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), puerto);
        if (!s.waitForEncrypted(10000)) return {};
        return s.peerCertificate().serialNumber();
    }
    static QByteArray serieDe(const QString& fichero) {
        const auto certs = QSslCertificate::fromPath(fichero);
        return certs.isEmpty() ? QByteArray() : certs.first().serialNumber();
    }
    static bool copiar(const QString& de, const QString& a) {
        // QFile::copy does not overwrite, so an existing target has to go first.
        QFile::remove(a);
        return QFile::copy(de, a);
    }

    // A renewed certificate put in place of the old one is taken at SIGHUP (systemctl reload)
    // by the connections that follow; one that does not load leaves the one in use.
    void unaSenalHupTomaElCertificadoNuevo() {
        // The service runs on copies, so its files can be swapped while the originals remain for
        // comparison.
        QVERIFY(copiar(ruta("local.crt"), ruta("activo.crt")) &&
                copiar(ruta("local.key"), ruta("activo.key")));
        ServidorPrueba* srv = servidor(QStringLiteral("activo"));
        QVERIFY(srv);
        const QByteArray viejo = serieDe(ruta("local.crt")), nuevo = serieDe(ruta("renovado.crt"));
        // A failed connection gives an empty serial, so the old one must not be empty or two
        // failures would compare as equal.
        QVERIFY(!viejo.isEmpty() && viejo != nuevo);
        QCOMPARE(serieServida(srv->puerto()), viejo);

        // Certificate and key are both replaced before the signal, as they only work as a pair.
        QVERIFY(copiar(ruta("renovado.crt"), ruta("activo.crt")) &&
                copiar(ruta("renovado.key"), ruta("activo.key")));
        srv->senal(SIGHUP);
        // The signal is handled in another process at its own pace; the log line tells when a new
        // connection may be tried.
        QTRY_VERIFY_WITH_TIMEOUT(srv->registro().contains(QStringLiteral("certificado TLS leído de nuevo")),
                                 10000);
        QCOMPARE(serieServida(srv->puerto()), nuevo);

        // Only the certificate is spoiled; the renewed key stays in place.
        QFile roto(ruta("activo.crt"));
        QVERIFY(roto.open(QIODevice::WriteOnly | QIODevice::Truncate));
        roto.write("no es un certificado");
        roto.close();
        srv->senal(SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(srv->registro().contains(QStringLiteral("sigue el anterior")), 10000);
        QCOMPARE(serieServida(srv->puerto()), nuevo);
        // A whole pass, beyond the handshake, must still work with the certificate kept in use.
        confiarEnLaCA();
        QString linea;
        QVERIFY2(pasarContra(srv->url(), srv->clave(), &linea), qPrintable(linea));
    }

    // With the authority trusted, the name is the only ground left for refusal.
    void unCertificadoDeOtroNombreSeRechazaAunqueLaAutoridadSeaDeConfianza() {
        ServidorPrueba* srv = servidor(QStringLiteral("ajeno"));
        QVERIFY(srv);
        confiarEnLaCA();
        QString linea;
        QVERIFY(!pasarContra(srv->url(), srv->clave(), &linea));
        QVERIFY(Almacen::yo().porId("c1")->sucio);
    }
};

QTEST_GUILESS_MAIN(TestSincronizacionHttps)
#include "test_sincronizacion_https.moc"
