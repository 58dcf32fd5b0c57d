/*
 * Runs the real service as a child process for a test and talks to it over HTTP. Starting it
 * writes the key file, chooses the database, builds the arguments and the clock shift, and then
 * waits for the line in which the service announces its address; that line gives the URL and port.
 * If it does not come, the reason stays in m_error. Error output is gathered in m_salidaError,
 * which outlives the process, so the log can still be read after it stops.
 */
#include "servidor_prueba.h"

#include "base/json.h"
#include "base/reloj.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#endif

#ifndef DIR_BIN
#error "DIR_BIN must name the folder of the built programs"
#endif

ServidorPrueba::ServidorPrueba() : ServidorPrueba(Opciones()) {}

ServidorPrueba::ServidorPrueba(const Opciones& opciones) : m_opciones(opciones) {
    arrancar();
}

ServidorPrueba::~ServidorPrueba() {
    parar();
}

namespace {
std::function<QString()>& basesNuevas() {
    // A static inside the function exists from its first use, so it can be set before any other
    // global is ready.
    static std::function<QString()> f;
    return f;
}
} // namespace

// Applies to services started afterwards; arrancar() calls the function once for each start
// without a base of its own.
void ServidorPrueba::usarBasesDe(std::function<QString()> nueva) {
    basesNuevas() = std::move(nueva);
}

bool ServidorPrueba::conBasesAjenas() {
    return bool(basesNuevas());
}

QString ServidorPrueba::binario() {
    return QStringLiteral(DIR_BIN "/agenda_servidor");
}

void ServidorPrueba::arrancar() {
    const QString ficheroClave = m_dir.filePath(QStringLiteral("clave.txt"));
    // The service receives the path of the key and not the key, which thus stays out of its
    // command line. The file is closed before the start, so its content is already written.
    QFile f(ficheroClave);
    f.open(QIODevice::WriteOnly);
    f.write(m_opciones.clave.toUtf8() + "\n");
    f.close();
    // The test's explicit base comes first, then one from the shared source, and otherwise a
    // SQLite file in this object's temporary folder.
    m_base = !m_opciones.base.isEmpty() ? m_opciones.base
             : basesNuevas()            ? basesNuevas()()
                                        : m_dir.filePath(QStringLiteral("agenda.sqlite"));
    QStringList args{QStringLiteral("--puerto"),        QString::number(m_opciones.puerto),
                     QStringLiteral("--base"),          m_base,
                     QStringLiteral("--clave-fichero"), ficheroClave};
    if (!m_opciones.cert.isEmpty())
        args << QStringLiteral("--cert") << m_opciones.cert << QStringLiteral("--key") << m_opciones.key;
    // Limits that are not above zero are not passed, which leaves the service to its own defaults.
    if (m_opciones.maxMb > 0) args << QStringLiteral("--max-mb") << QString::number(m_opciones.maxMb);
    if (m_opciones.paginaRegistros > 0)
        args << QStringLiteral("--pagina-registros") << QString::number(m_opciones.paginaRegistros);
    if (m_opciones.paginaBytes > 0)
        args << QStringLiteral("--pagina-bytes") << QString::number(m_opciones.paginaBytes);
    // The service's clock starts where the test's clock stands (and then runs in real time),
    // shifted by `desfaseRelojMs`: the computers of a test see a service whose clock agrees with
    // theirs unless the test says otherwise.
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // With the test's clock at 1,000,000 ms, the real one at 1,600,000 and a `desfaseRelojMs` of
    // 5,000, the service gets -595,000.
    const qint64 desfase =
        Reloj::actual().ahoraMs() - QDateTime::currentMSecsSinceEpoch() + m_opciones.desfaseRelojMs;
    entorno.insert(QStringLiteral("AGENDA_SERVIDOR_DESFASE_MS"), QString::number(desfase));
    m_proceso.setProcessEnvironment(entorno);
#ifdef __linux__
    // A test that crashes leaves no service behind holding its port and base.
    m_proceso.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    m_proceso.start(binario(), args);
    if (!m_proceso.waitForStarted(5000)) {
        m_error = QStringLiteral("no arranca: ") + m_proceso.errorString();
        return;
    }
    const QDeadlineTimer limite(10000);
    QByteArray salida;
    // Waits for a first full line, in short steps, so that a service that ends at once is noticed
    // before the ten seconds are up.
    while (!salida.contains('\n') && !limite.hasExpired() && m_proceso.state() == QProcess::Running) {
        m_proceso.waitForReadyRead(100);
        salida += m_proceso.readAllStandardOutput();
    }
    // The outer group is the whole address and the inner one its port digits, so m_puerto is the
    // port the service reports rather than the one requested.
    static const QRegularExpression re(QStringLiteral("escuchando en (\\S+://[^:]+:(\\d+)\\S*)"));
    const auto m = re.match(QString::fromUtf8(salida));
    if (!m.hasMatch()) {
        // The error output is added because a service that fails to start usually explains itself
        // there.
        m_error = QStringLiteral("no dice dónde escucha: ") + QString::fromUtf8(salida) + registro();
        return;
    }
    m_url = m.captured(1);
    m_puerto = m.captured(2).toInt();
}

QString ServidorPrueba::registro() {
    // Reading empties the process's buffer, so the text is accumulated and each call returns the
    // log from the beginning.
    m_salidaError += m_proceso.readAllStandardError();
    return QString::fromUtf8(m_salidaError);
}

void ServidorPrueba::parar() {
    // Makes a second call harmless: the destructor also comes through here after an explicit
    // parar() or matar().
    if (m_proceso.state() == QProcess::NotRunning) return;
    m_proceso.terminate();
    // Five seconds to end in an orderly way, then it is forced, so that the test does not hang.
    if (!m_proceso.waitForFinished(5000)) {
        m_proceso.kill();
        m_proceso.waitForFinished(2000);
    }
    m_salidaError += m_proceso.readAllStandardError();
    m_puerto = 0;
}

void ServidorPrueba::senal(int numero) {
    // Without a process its id is 0, and kill() would signal the test's own process group.
    if (m_proceso.state() != QProcess::NotRunning) ::kill(pid_t(m_proceso.processId()), numero);
}

// Ends the service with no chance to close anything, as a crash would, and waits until it is
// really gone so that its base can be opened again.
void ServidorPrueba::matar() {
    if (m_proceso.state() == QProcess::NotRunning) return;
    m_proceso.kill();
    m_proceso.waitForFinished(5000);
    m_salidaError += m_proceso.readAllStandardError();
    m_puerto = 0;
}

// Sends one request and blocks the caller until it finishes. The local event loop keeps serving
// this thread's other sockets and timers meanwhile.
ServidorPrueba::Respuesta ServidorPrueba::enviar(const QString& url, const QByteArray& cuerpo,
                                                 const QByteArray& metodo, const QByteArray& tipo) {
    QNetworkAccessManager red;
    QNetworkRequest peticion{QUrl(url)};
    if (!tipo.isEmpty()) peticion.setRawHeader("Content-Type", tipo);
    // A stalled transfer is aborted after 20 seconds; the abort also emits finished(), which is
    // what ends the loop below.
    peticion.setTransferTimeout(20000);
    QNetworkReply* r = red.sendCustomRequest(peticion, metodo, cuerpo);
    QEventLoop bucle;
    QObject::connect(r, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
    if (!r->isFinished()) bucle.exec();
    Respuesta res;
    // Without an HTTP answer the attribute is empty and `estado` is 0, which tells a failed
    // connection from an error status.
    res.estado = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    res.cuerpo = r->readAll();
    // Qt also counts statuses such as 404 as errors, so `error` can be filled while `estado` and
    // `cuerpo` hold a complete answer.
    if (r->error() != QNetworkReply::NoError) res.error = r->errorString();
    r->deleteLater();
    return res;
}

// Writes an agenda file with two records marked "sucio" and the cursor at 0. The second is a
// deleted one if `segundaBorrada` says so, and the "Ñ" puts text beyond ASCII into the first.
bool ServidorPrueba::escribirAgendaConCambios(const QString& fichero, const QString& servidor,
                                              const QString& clave, bool segundaBorrada) {
    json::object doc;
    doc["version"] = 1;
    doc["servidor"] = aJ(servidor);
    doc["clave"] = aJ(clave);
    doc["cursor"] = 0;
    doc["dispositivo"] = "0123456789ab";
    doc["ultimaSync"] = nullptr;
    doc["local"] = json::object();
    doc["registros"] = json::array{json::object{{"id", "r1"},
                                                {"tipo", "cita"},
                                                {"datos", {{"titulo", "Ñu"}}},
                                                {"mod", 5},
                                                {"borrado", false},
                                                {"sucio", true}},
                                   json::object{{"id", "r2"},
                                                {"tipo", "tarea"},
                                                {"datos", json::object()},
                                                {"mod", 6},
                                                {"borrado", segundaBorrada},
                                                {"sucio", true}}};
    if (!QDir().mkpath(QFileInfo(fichero).absolutePath())) return false;
    QFile f(fichero);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray texto = QByteArray::fromStdString(json::serialize(doc));
    // True only if every byte was accepted and the buffer reached the file; a full disk may show
    // only at flush().
    return f.write(texto) == texto.size() && f.flush();
}
