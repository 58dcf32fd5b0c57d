/*
 * Runs a throwaway PostgreSQL cluster by driving the installed programs as child processes; on
 * Windows the same interface only reports that there is no server. The constructor checks the
 * installation, prepares the folder, runs initdb, picks a port number and starts the server with
 * arguments kept in m_args, so a restart comes back on the same folder and socket. Databases are
 * then made with createdb through that socket. A failed construction leaves its reason in m_error
 * and m_arrancado false, which nuevaBase and reiniciar check before doing anything.
 */
#include "postgres_prueba.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <algorithm>

#ifdef _WIN32
// The service, and with it PostgreSQL for its tests, runs on Linux only.
QString PostgresPrueba::faltaPorque() {
    return QStringLiteral("el servicio y PostgreSQL solo se prueban en Linux");
}
PostgresPrueba::PostgresPrueba(bool) {
    m_error = faltaPorque();
}
PostgresPrueba::~PostgresPrueba() = default;
bool PostgresPrueba::reiniciar() {
    return false;
}
QString PostgresPrueba::direccion(const QString&) const {
    return {};
}
QString PostgresPrueba::nuevaBase() {
    return {};
}
#else
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

// The effective user decides, since that is the one PostgreSQL looks at when it refuses to run as
// root.
bool esRoot() {
    return ::geteuid() == 0;
}

} // namespace

QString PostgresPrueba::carpetaProgramas() {
    // Debian keeps the server's programs out of the PATH, in a folder per major version.
    QStringList versiones =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Newest version first, compared as numbers: as text, "9" would go ahead of "16". A folder
    // whose name is not a number counts as 0 and goes last.
    std::sort(versiones.begin(), versiones.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versiones) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
        // A version's folder may hold only the client programs, so initdb itself is looked for:
        // with 17 lacking it and 16 having it, 16 is used.
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()) return bin;
    }
    return {};
}

QString PostgresPrueba::faltaPorque() {
    if (carpetaProgramas().isEmpty())
        return QStringLiteral("PostgreSQL no está instalado (falta /usr/lib/postgresql/*/bin/initdb; "
                              "scripts/dependencias.sh lo instala)");
    // Only root needs this account, because only root has to hand the server over to another user.
    if (esRoot() && !::getpwnam("postgres"))
        return QStringLiteral("no hay usuario postgres con el que arrancar PostgreSQL siendo root");
    return {};
}

// Blocks until the program ends or `ms` runs out. Standard error is merged into the output, so
// m_error gets whatever the program said, after its name.
bool PostgresPrueba::correr(const QString& programa, const QStringList& args, bool comoServidor, int ms) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString ruta = carpetaProgramas() + u'/' + programa;
    // initdb must run as the user that will own the cluster; createdb is a mere client and can run
    // as anyone, so nuevaBase passes false.
    if (comoServidor && esRoot())
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), ruta} +
                    args);
    else
        p.start(ruta, args);
    const bool ok = p.waitForFinished(ms) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) {
        // After a timeout the program is still running: it is killed and waited for, so that its
        // output is complete and the QProcess is not destroyed with a live child.
        if (p.state() != QProcess::NotRunning) p.kill();
        p.waitForFinished(2000);
        m_error = programa + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
    }
    return ok;
}

PostgresPrueba::PostgresPrueba(bool durable)
    // Short, under /tmp: the socket's path must fit in 107 bytes.
    : m_dir(QStringLiteral("/tmp/agenda-pg-XXXXXX")) {
    // Each early return from here on leaves m_arrancado false, with the reason in m_error.
    if (const QString falta = faltaPorque(); !falta.isEmpty()) {
        m_error = falta;
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no se puede crear la carpeta temporal");
        return;
    }
    // QTemporaryDir makes a folder that only its owner can enter, so as root it must change hands
    // before initdb runs as postgres.
    if (esRoot()) {
        // Not null here: faltaPorque() has already found this user when running as root.
        const passwd* pg = ::getpwnam("postgres");
        if (::chown(QFile::encodeName(m_dir.path()).constData(), pg->pw_uid, pg->pw_gid) != 0) {
            m_error = QStringLiteral("no se puede dar la carpeta temporal a postgres");
            return;
        }
    }
    m_datos = m_dir.filePath(QStringLiteral("datos"));
    // "trust" lets connections in without a password, which is why the addresses carry none.
    // Without a locale, text sorts the same on every machine.
    if (!correr(QStringLiteral("initdb"),
                {QStringLiteral("-D"), m_datos, QStringLiteral("-U"), QStringLiteral("postgres"),
                 QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                 QStringLiteral("--no-locale"), QStringLiteral("--no-sync")},
                true))
        return;
    // Only the socket in the folder listens; the port, free on loopback now, names it.
    {
        // Port 0 makes the system choose a free one. The block closes this listener at once; the
        // number is kept as part of the socket's file name.
        QTcpServer libre;
        libre.listen(QHostAddress::LocalHost, 0);
        m_puerto = libre.serverPort();
    }
    m_args = QStringList{QStringLiteral("-D"), m_datos,
                         QStringLiteral("-k"), m_dir.path(),
                         QStringLiteral("-p"), QString::number(m_puerto),
                         QStringLiteral("-c"), QStringLiteral("listen_addresses="),
                         QStringLiteral("-c"), QStringLiteral("max_connections=300")};
    if (!durable)
        for (const char* c : {"fsync=off", "synchronous_commit=off", "full_page_writes=off"})
            m_args << QStringLiteral("-c") << QString::fromLatin1(c);
    m_arrancado = arrancar();
}

// Used for the first start and for restarts: it depends only on m_args, and m_servidor must not be
// running.
bool PostgresPrueba::arrancar() {
    // setpriv changes the user (as root) and has the kernel kill the server with its parent, then
    // becomes the server itself.
    QStringList previo{QStringLiteral("--pdeathsig=KILL")};
    if (esRoot())
        previo << QStringLiteral("--reuid=postgres") << QStringLiteral("--regid=postgres")
               << QStringLiteral("--init-groups");
    m_servidor.setProcessChannelMode(QProcess::MergedChannels);
    // The "--" ends setpriv's own options, so that those in m_args reach postgres.
    m_servidor.start(QStringLiteral("setpriv"), previo << QStringLiteral("--")
                                                       << carpetaProgramas() + QStringLiteral("/postgres")
                                                       << m_args);
    // Ready once it says so, or failed when it ends first.
    QByteArray dicho;
    // The limit covers the whole start, while each wait lasts a second at most, so the loop soon
    // notices a server that has ended.
    const QDeadlineTimer limite(90000);
    while (!dicho.contains("ready to accept connections") && m_servidor.state() != QProcess::NotRunning &&
           !limite.hasExpired()) {
        m_servidor.waitForReadyRead(1000);
        // The output is accumulated because the sentence looked for may come split between two
        // reads.
        dicho += m_servidor.readAll();
    }
    // The loop also ends by time or by the server's exit, so the text decides which case this is.
    if (!dicho.contains("ready to accept connections")) {
        m_error = QStringLiteral("PostgreSQL no arranca: ") + QString::fromLocal8Bit(dicho);
        m_servidor.kill();
        m_servidor.waitForFinished(5000);
        return false;
    }
    return true;
}

void PostgresPrueba::parar(int senal) {
    // Needed before signalling: the process id is 0 when nothing runs, and kill() with 0 would
    // signal the test's own process group.
    if (m_servidor.state() == QProcess::NotRunning) return;
    ::kill(pid_t(m_servidor.processId()), senal);
    // Half a minute for the shutdown that was asked for, then a forced one, so that a stuck server
    // cannot hang the tests.
    if (!m_servidor.waitForFinished(30000)) {
        m_servidor.kill();
        m_servidor.waitForFinished(5000);
    }
}

bool PostgresPrueba::reiniciar() {
    if (!m_arrancado) return false;
    parar(SIGINT); // the fast shutdown: connections are cut, what was committed is kept
    return arrancar();
}

PostgresPrueba::~PostgresPrueba() {
    // The destructor's body runs before the members are destroyed, so the server is gone by the
    // time m_dir deletes its folder.
    parar(SIGQUIT); // the immediate shutdown: nothing of these bases is kept
}

// The host is a path starting with a slash, which libpq takes as the folder of a unix socket
// rather than a machine's name.
QString PostgresPrueba::direccion(const QString& base) const {
    return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=postgres")
        .arg(base, m_dir.path())
        .arg(m_puerto);
}

QString PostgresPrueba::nuevaBase() {
    if (!m_arrancado) return {};
    // The counter goes up even when createdb fails, so no name is tried twice: agenda1, agenda2
    // and so on.
    const QString nombre = QStringLiteral("agenda%1").arg(++m_bases);
    if (!correr(QStringLiteral("createdb"),
                {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_puerto),
                 QStringLiteral("-U"), QStringLiteral("postgres"), nombre},
                false))
        return {};
    return direccion(nombre);
}

#endif
