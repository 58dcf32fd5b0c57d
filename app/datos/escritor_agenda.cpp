#include "datos/escritor_agenda.h"

#include "datos/proteccion_clave.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#ifdef _WIN32
#include "plataforma/windows/ficheros_win.h"
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// JSON text of `s`, appended without temporaries: this runs for every record of every save.
void anadirBytes(std::string& out, const char* p, qsizetype n) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (qsizetype k = 0; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(p[k]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

void anadirTexto(std::string& out, const QString& s) {
    const QByteArray u = s.toUtf8();
    anadirBytes(out, u.constData(), u.size());
}

void anadirValores(std::string& out, json::serializer& sr, const json::object& o) {
    char buf[16384];
    sr.reset(&o);
    while (!sr.done()) {
        const json::string_view trozo = sr.read(buf, sizeof buf);
        out.append(trozo.data(), trozo.size());
    }
}

// "ultimaSync" is local time without a zone, with fractional seconds.
QString isoLocal(const QDateTime& t) {
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

} // namespace

std::string serializarAgenda(const InstantaneaAgenda& a) {
    std::string out;
    out.reserve(256 + a.registros.size() * 256);
    out += "{\"version\":1,\"servidor\":";
    anadirTexto(out, a.servidor);
    out += ",\"clave\":";
    anadirTexto(out, protegerClave(a.clave));
    out += ",\"cursor\":";
    out += std::to_string(a.cursor);
    out += ",\"dispositivo\":";
    anadirTexto(out, a.dispositivo);
    out += ",\"ultimaSync\":";
    if (a.ultimaSync)
        anadirTexto(out, isoLocal(*a.ultimaSync));
    else
        out += "null";
    json::serializer sr;
    out += ",\"local\":";
    anadirValores(out, sr, a.local);
    out += ",\"registros\":[";
    bool primero = true;
    for (const RegistroPtr& r : a.registros) {
        if (!primero) out += ',';
        primero = false;
        out += "{\"id\":";
        anadirTexto(out, r->id);
        out += ",\"tipo\":";
        anadirTexto(out, r->tipo);
        out += ",\"datos\":";
        anadirValores(out, sr, r->datos);
        out += ",\"mod\":";
        out += std::to_string(r->mod);
        out += r->borrado ? ",\"borrado\":true" : ",\"borrado\":false";
        out += r->sucio ? ",\"sucio\":true}" : ",\"sucio\":false}";
    }
    out += "]}";
    return out;
}

#ifdef _WIN32

// The order that keeps a whole file under the name at every moment lives in the Win32 primitive,
// which runs under Wine in the tests.
bool escribirAgendaAtomica(const QString& fichero, const std::string& contenido, QString* error) {
    const win::ResultadoReemplazo r = win::reemplazarDuradero(
        QDir::toNativeSeparators(fichero).toStdWString(), contenido.data(), contenido.size());
    if (r.ok()) return true;
    if (error) {
        QString paso;
        switch (r.fase) {
        case win::FaseReemplazo::destino:
            paso = QStringLiteral("no es un fichero");
            break;
        case win::FaseReemplazo::temporal:
            paso = QStringLiteral("no se puede escribir el temporal");
            break;
        default:
            paso = QStringLiteral("no se puede renombrar el temporal");
            break;
        }
        *error = paso + QStringLiteral(": ") + QString::fromStdWString(win::textoError(r.codigo));
    }
    return false;
}

#else

namespace {

bool escribirTodo(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= size_t(k);
    }
    return true;
}

// Keeps the version being replaced as the backup. A hard link costs nothing and never leaves
// a half-copied backup behind; where links are not possible (some shared folders) it copies.
void rotarCopia(const QByteArray& dest, const QByteArray& bak) {
    if (::access(dest.constData(), F_OK) != 0) return;
    ::unlink(bak.constData());
    if (::link(dest.constData(), bak.constData()) == 0) return;
    QFile::copy(QString::fromLocal8Bit(dest), QString::fromLocal8Bit(bak));
}

} // namespace

bool escribirAgendaAtomica(const QString& fichero, const std::string& contenido, QString* error) {
    const QByteArray dest = QFile::encodeName(fichero);
    const QByteArray tmp = dest + ".tmp";
    const QByteArray bak = dest + ".bak";
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("no se puede crear el temporal: %1")
                         .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const bool ok = escribirTodo(fd, contenido.data(), contenido.size()) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
        if (error)
            *error = QStringLiteral("no se puede escribir el temporal: %1")
                         .arg(QString::fromLocal8Bit(strerror(err)));
        return false;
    }
    rotarCopia(dest, bak);
    if (::rename(tmp.constData(), dest.constData()) != 0) {
        if (error)
            *error = QStringLiteral("no se puede renombrar el temporal: %1")
                         .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // The rename is durable only once the folder entry itself is on disk.
    const QByteArray carpeta = QFile::encodeName(QFileInfo(fichero).absolutePath());
    const int dfd = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

#endif

EscritorAgenda::EscritorAgenda() {
    m_hilo = std::thread([this] { bucle(); });
}

EscritorAgenda::~EscritorAgenda() {
    {
        std::lock_guard lock(m_mutex);
        m_salir = true;
    }
    m_cond.notify_all();
    m_hilo.join();
}

quint64 EscritorAgenda::encargar(InstantaneaAgenda a) {
    std::lock_guard lock(m_mutex);
    m_pendiente = std::move(a);
    ++m_encargado;
    m_cond.notify_all();
    return m_encargado;
}

bool EscritorAgenda::esperar() {
    std::unique_lock lock(m_mutex);
    m_cond.wait(lock, [this] { return m_hecho >= m_encargado; });
    return m_ultimoOk;
}

quint64 EscritorAgenda::escrituras() const {
    std::lock_guard lock(m_mutex);
    return m_escrituras;
}

void EscritorAgenda::bucle() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cond.wait(lock, [this] { return m_salir || m_pendiente; });
        if (!m_pendiente) return; // leaving with nothing left to write
        InstantaneaAgenda a = std::move(*m_pendiente);
        m_pendiente.reset();
        const quint64 numero = m_encargado;
        lock.unlock();

        QString error;
        bool ok = false;
        try {
            ok = escribirAgendaAtomica(a.fichero, serializarAgenda(a), &error);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!ok) qWarning().noquote() << "guardar:" << a.fichero << error;
        a = InstantaneaAgenda(); // release the records before reporting

        lock.lock();
        m_hecho = numero;
        m_ultimoOk = ok;
        if (ok) ++m_escrituras;
        m_cond.notify_all();
        QMetaObject::invokeMethod(
            this, [this, ok] { emit terminado(ok); }, Qt::QueuedConnection);
    }
}
