#include "datos/escritor_agenda.h"

#include "datos/escritura_segura.h"
#include "datos/proteccion_clave.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#ifdef _WIN32
#include "plataforma/windows/ficheros_win.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// "ultimaSync" is local time without a zone, with fractional seconds.
QString isoLocal(const QDateTime& t) {
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

} // namespace

bool serializarAgenda(const InstantaneaAgenda& a, SalidaJson& out) {
    out.crudo("{\"version\":1,\"servidor\":");
    out.texto(a.servidor);
    out.crudo(",\"clave\":");
    out.texto(a.claveProtegida ? *a.claveProtegida : protegerClave(a.clave));
    out.crudo(",\"cursor\":");
    out.entero(a.cursor);
    out.crudo(",\"dispositivo\":");
    out.texto(a.dispositivo);
    out.crudo(",\"ultimaSync\":");
    if (a.ultimaSync)
        out.texto(isoLocal(*a.ultimaSync));
    else
        out.crudo("null");
    out.crudo(",\"local\":");
    out.valores(a.local);
    out.crudo(",\"registros\":[");
    bool primero = true;
    for (const RegistroPtr& r : a.registros) {
        if (!primero) out.caracter(',');
        primero = false;
        // The local form of Registro::aJson, written straight into the buffer.
        out.crudo("{\"id\":");
        out.texto(r->id);
        out.crudo(",\"tipo\":");
        out.texto(r->tipo);
        out.crudo(",\"datos\":");
        out.valores(r->datos);
        out.crudo(",\"mod\":");
        out.entero(r->mod);
        out.crudo(r->borrado ? ",\"borrado\":true" : ",\"borrado\":false");
        out.crudo(r->sucio ? ",\"sucio\":true}" : ",\"sucio\":false}");
        if (!out.quizaVolcar()) return false;
    }
    out.crudo("]}");
    if (out.ajustados() > 0)
        qWarning().noquote() << "guardar:" << out.ajustados() << "valores no admisibles escritos como null";
    return out.terminar();
}

std::string serializarAgenda(const InstantaneaAgenda& a) {
    SalidaJson out;
    out.texto().reserve(256 + a.registros.size() * 320);
    serializarAgenda(a, out);
    return std::move(out.texto());
}

QString sufijoTemporal() {
#ifdef _WIN32
    return QString::fromStdWString(win::sufijoTemporal());
#else
    return QStringLiteral(".tmp-%1").arg(qint64(::getpid()));
#endif
}

#ifdef _WIN32

// The order that keeps a whole file under the name at every moment lives in the Win32 primitive,
// which runs under Wine in the tests.
bool escribirAgendaAtomica(const QString& fichero, const std::string& contenido, QString* error) {
    const win::ResultadoReemplazo r = win::reemplazarDuradero(
        QDir::toNativeSeparators(fichero).toStdWString(), contenido.data(), contenido.size());
    if (r.ok()) return true;
    const char* paso = r.fase == win::FaseReemplazo::destino    ? "no es un fichero"
                       : r.fase == win::FaseReemplazo::temporal ? "no se puede escribir el temporal"
                                                                : "no se puede renombrar el temporal";
    const QString motivo = r.fase == win::FaseReemplazo::destino
                               ? QStringLiteral("el fichero de la agenda no es un fichero normal")
                               : motivoEscritura(long(r.codigo));
    qWarning().noquote() << "guardar:" << paso << "-" << motivo;
    if (error) *error = motivo;
    return false;
}

#else

namespace {

bool esFicheroNormal(const QByteArray& ruta) {
    struct stat st;
    return ::stat(ruta.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Keeps the version being replaced as the backup. The new backup is made beside the old one
// (".bak.nuevo") and renamed over it only once the new version is in place, so a failed save
// leaves the old backup untouched and there is never a moment without one. A hard link costs
// nothing and never leaves a half-copied file; where links are not possible (some shared folders)
// it copies. Anything that is not a regular file is not worth keeping: the old backup stays.
// Gives the prepared name, or nothing.
QByteArray prepararCopia(const QByteArray& dest, const QByteArray& bak) {
    if (!esFicheroNormal(dest)) return {};
    const QByteArray nuevo = bak + ".nuevo" + QFile::encodeName(sufijoTemporal());
    ::unlink(nuevo.constData());
    bool hecho = ::link(dest.constData(), nuevo.constData()) == 0;
    if (!hecho) hecho = QFile::copy(QString::fromLocal8Bit(dest), QString::fromLocal8Bit(nuevo));
    return hecho ? nuevo : QByteArray();
}

} // namespace

bool escribirAgendaAtomica(const QString& fichero, const ProductorAgenda& producir, QString* error) {
    const QByteArray dest = QFile::encodeName(fichero);
    const QByteArray bak = dest + ".bak";
    // Something other than a file in the agenda's place (a folder, a pipe) cannot be replaced by
    // a rename; trying would only disturb the backup. Both stay as they are.
    struct stat st;
    if (::lstat(dest.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !esFicheroNormal(dest)) {
        if (error) *error = QStringLiteral("el fichero de la agenda no es un fichero normal");
        return false;
    }
    EscrituraSegura escritura(fichero, fichero + sufijoTemporal());
    const auto fallo = [&](const char* paso) {
        qWarning().noquote() << "guardar:" << paso << "-" << escritura.error();
        if (error) *error = escritura.error();
        return false;
    };
    if (!escritura.abrir(true)) return fallo("no se puede crear el temporal");
    // A half-written temporary is of no use to anyone (it goes with the writer); the records are
    // still in memory.
    if (!producir([&](const char* p, size_t n) { return escritura.escribir(p, n); }))
        return fallo("no se puede escribir el temporal");
    if (!escritura.volcar()) return fallo("no se puede volcar el temporal al disco");
    const QByteArray copia = prepararCopia(dest, bak);
    if (!escritura.confirmar()) {
        if (!copia.isEmpty()) ::unlink(copia.constData());
        return fallo("no se puede renombrar el temporal");
    }
    if (!copia.isEmpty() && ::rename(copia.constData(), bak.constData()) != 0) ::unlink(copia.constData());
    return true;
}

bool escribirAgendaAtomica(const QString& fichero, const std::string& contenido, QString* error) {
    return escribirAgendaAtomica(
        fichero, [&](const SalidaJson::Volcar& volcar) { return volcar(contenido.data(), contenido.size()); },
        error);
}

#endif

namespace {

// Replaces the backup by a copy of the file just written, through a temporary file, so that the
// backup is never missing or half written.
void copiarSobreCopia(const QString& fichero) {
    const QString bak = fichero + QStringLiteral(".bak");
    if (!QFileInfo::exists(bak)) return;
    QFile origen(fichero);
    EscrituraSegura destino(bak);
    bool ok = origen.open(QIODevice::ReadOnly) && destino.abrir(true);
    QByteArray trozo(1 << 20, Qt::Uninitialized);
    while (ok) {
        const qint64 n = origen.read(trozo.data(), trozo.size());
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = destino.escribir(trozo.constData(), size_t(n));
    }
    if (!ok || !destino.confirmar())
        qWarning().noquote() << "guardar: no se ha podido renovar la copia de seguridad -" << destino.error();
}

} // namespace

bool guardarInstantanea(const InstantaneaAgenda& a, QString* error) {
    // A key that cannot be protected now would be written as nothing, and the agenda would lose
    // it: the save fails instead and the file keeps the key it has.
    QString motivo;
    if (!a.clave.isEmpty() && !prepararProteccion(&motivo)) {
        if (error) *error = QStringLiteral("no se puede guardar la clave de este equipo: ") + motivo;
        return false;
    }
#ifdef _WIN32
    const bool ok = escribirAgendaAtomica(a.fichero, serializarAgenda(a), error);
#else
    // Serialised while it is written: the text of a large agenda is never whole in memory.
    const bool ok = escribirAgendaAtomica(
        a.fichero,
        [&](const SalidaJson::Volcar& volcar) {
            SalidaJson out(volcar);
            return serializarAgenda(a, out);
        },
        error);
#endif
    // The version just replaced had the key in clear, and the rotation made it the backup.
    if (ok && a.sinCopiaEnClaro) copiarSobreCopia(a.fichero);
    return ok;
}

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

QString EscritorAgenda::ultimoError() const {
    std::lock_guard lock(m_mutex);
    return m_ultimoError;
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
            ok = guardarInstantanea(a, &error);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!ok) qWarning().noquote() << "guardar:" << a.fichero << error;
        a = InstantaneaAgenda(); // release the records before reporting

        lock.lock();
        m_hecho = numero;
        m_ultimoOk = ok;
        m_ultimoError = ok ? QString() : (error.isEmpty() ? QStringLiteral("error desconocido") : error);
        if (ok) ++m_escrituras;
        m_cond.notify_all();
        QMetaObject::invokeMethod(
            this, [this, ok, error = m_ultimoError] { emit terminado(ok, error); }, Qt::QueuedConnection);
    }
}
