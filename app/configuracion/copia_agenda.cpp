/*
 * Makes dated backup copies of the agenda, describes what a copy holds, and installs one in place
 * of the agenda file. A copy starts from a snapshot that Almacen gives on the UI thread.
 * escribirCopia then serialises it straight into the target, either while the caller waits (copia,
 * copiaEn) or on a detached thread (copiaEnSegundoPlano). Those threads share a counter under
 * g_mutexCopias, and esperarCopias waits for it to reach zero. Restoring goes through resumirCopia
 * first, so a file that does not load as an agenda is refused before anything on disk changes.
 */
#include "configuracion/copia_agenda.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "datos/almacen.h"
#include "datos/escritor_agenda.h"
#include "datos/escritura_segura.h"
#include "datos/lector_agenda.h"
#include "datos/proteccion_clave.h"
#include "seguros/exportar.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Every path that is written or shown to the user is built here, so the result line and the file
// on disk agree on separators.
QString unir(const QString& carpeta, const QString& nombre) {
    return QDir::toNativeSeparators(QDir(carpeta).filePath(nombre));
}

} // namespace

// resumirCopia reads the date back out of this name with the same pattern, so both must change
// together. The time has no colon because Windows does not accept one in a file name.
QString nombreCopia(const QDateTime& momento) {
    return QStringLiteral("copia_agenda_") + momento.toString(QStringLiteral("yyyy-MM-dd_HHmm")) +
           QStringLiteral(".json");
}

QStringList carpetasCopia() {
    QStringList res;
    const QString documentos = carpetaDocumentos();
    if (!documentos.isEmpty()) res << documentos;
    // With no agenda file loaded there is no folder to take from it, and the data folder stands
    // in.
    const QString fichero = Almacen::yo().fichero();
    res << (fichero.isEmpty() ? Almacen::carpetaDatos()
                              : QDir::toNativeSeparators(QFileInfo(fichero).absolutePath()));
    return res;
}

bool escribirDurable(const QString& carpeta, const QString& nombre, const QByteArray& contenido,
                     QString* error) {
    // A copy holds what the agenda holds (DNI, IBAN): readable by its owner only, like the agenda.
    return escribirEntero(unir(carpeta, nombre), contenido, error, true);
}

namespace {

// Copies running on their own threads: closing waits for them, so that none is cut short.
std::mutex g_mutexCopias;
std::condition_variable g_finCopias;
// Guarded by g_mutexCopias. Raised before a thread starts and lowered as its last step.
int g_copias = 0;

// The snapshot a copy is made from, taken on the UI thread. The agenda file is written from the
// same snapshot at the same time, so the copy has exactly the bytes the file gets; and when the
// file cannot be written (a full disk), the copy is then the only place the store's state goes.
// `esperar`: the copy is made where the caller waits anyway, so the agenda file is written first.
std::optional<InstantaneaAgenda> instantaneaCopia(bool esperar) {
    Almacen& a = Almacen::yo();
    // An empty path means that no agenda is loaded: there is nothing to copy, and the callers turn
    // the missing value into their own failure text.
    if (a.fichero().isEmpty()) return std::nullopt;
    InstantaneaAgenda foto = a.guardarYaParaCopia();
    if (esperar && !a.esperarGuardado())
        qDebug().noquote() << "copia: la agenda no se ha podido guardar (" << a.errorGuardado()
                           << "); la copia lleva lo que hay en memoria";
    // A failed save is only logged. The snapshot is returned all the same, since it holds the
    // state that did not reach the agenda file.
    return foto;
}

// The copy into each folder in turn until one takes it; the result line.
QString copiarEnCarpetas(const InstantaneaAgenda& a, const QString& nombre, const QStringList& carpetas,
                         const std::function<void(qint64)>& progreso) {
    static const QString kFallo = QStringLiteral("No se ha podido guardar la copia");
    QString motivo;
    for (const QString& carpeta : carpetas) {
        // A folder that does not exist is passed over without a reason, so the failure line has no
        // explanation when no folder could even be tried.
        if (!QFileInfo(carpeta).isDir()) continue;
        QString error;
        if (escribirCopia(a, unir(carpeta, nombre), &error, progreso))
            return QStringLiteral("Copia guardada en:\n") + unir(carpeta, nombre);
        qDebug().noquote() << "copia: no se ha podido escribir en" << carpeta << "-" << error;
        // Only the first reason is kept: if Documents fails with a full disk and the agenda's
        // folder then fails for another cause, the user reads about the full disk.
        if (motivo.isEmpty()) motivo = error;
    }
    // The reason of the first folder that refused it (a full disk), when one did.
    return motivo.isEmpty() ? kFallo : kFallo + QStringLiteral(": ") + motivo;
}

} // namespace

bool escribirCopia(const InstantaneaAgenda& a, const QString& destino, QString* error,
                   const std::function<void(qint64)>& progreso) {
    QString motivo;
    // The key is written in protected form, so the protection must be ready before the file is
    // opened. When it is not, no copy is made at all; an agenda without a key skips this step.
    if (!a.clave.isEmpty() && !prepararProteccion(&motivo)) {
        if (error) *error = QStringLiteral("no se puede proteger la clave de este equipo: ") + motivo;
        return false;
    }
    // Serialised while it is written, as the agenda file is: a copy of a million records never
    // holds a second agenda in memory.
    EscrituraSegura salida(destino);
    if (!salida.abrir(true)) {
        if (error) *error = salida.error();
        return false;
    }
    qint64 escritos = 0;
    // Receives the JSON piece by piece. The count grows only after a piece has been accepted, so
    // progreso never reports bytes that failed to be written.
    SalidaJson out([&](const char* datos, std::size_t n) {
        if (!salida.escribir(datos, n)) return false;
        escritos += qint64(n);
        if (progreso) progreso(escritos);
        return true;
    });
    // The order of the two calls matters: confirmar puts the file in its place and runs only when
    // the whole agenda was serialised. If either fails, the temporary file is discarded. The
    // general text covers a failure for which salida has no error of its own.
    if (!serializarAgenda(a, out) || !salida.confirmar()) {
        if (error)
            *error = salida.error().isEmpty() ? QStringLiteral("no se ha podido escribir") : salida.error();
        salida.descartar();
        return false;
    }
    return true;
}

// Tries the chosen folder only, with no fallback to those of carpetasCopia. An empty result means
// failure, and the reason is in `error`.
QString copiaEn(const QString& carpeta, QString* error) {
    const std::optional<InstantaneaAgenda> a = instantaneaCopia(true);
    if (!a) {
        if (error) *error = QStringLiteral("no se puede leer la agenda");
        return {};
    }
    const QString ruta = unir(carpeta, nombreCopia(Reloj::actual().ahoraLocal()));
    return escribirCopia(*a, ruta, error) ? ruta : QString();
}

QString copia() {
    const std::optional<InstantaneaAgenda> a = instantaneaCopia(true);
    if (!a) return QStringLiteral("No se ha podido guardar la copia");
    return copiarEnCarpetas(*a, nombreCopia(Reloj::actual().ahoraLocal()), carpetasCopia(), {});
}

void copiaEnSegundoPlano(QObject* contexto, std::function<void(const QString&)> alTerminar,
                         std::function<void(int)> avance) {
    std::optional<InstantaneaAgenda> a = instantaneaCopia(false);
    // Here alTerminar runs directly, before this function returns. In the normal case it arrives
    // later through the event loop.
    if (!a) {
        alTerminar(QStringLiteral("No se ha podido guardar la copia"));
        return;
    }
    const QString nombre = nombreCopia(Reloj::actual().ahoraLocal());
    const QStringList carpetas = carpetasCopia();
    // The file's size so far, for a percentage: the copy is about as large.
    const qint64 tamano = std::max<qint64>(1, QFileInfo(a->fichero).size());
    // Tested only inside the queued calls, which run on the UI thread. A window closed during the
    // copy therefore leaves its callbacks uncalled while the copy itself goes on.
    const QPointer<QObject> dueno(contexto);
    {
        // Counted before the thread exists. If the thread counted itself, esperarCopias could see
        // zero in between and let the program close on a copy about to start.
        const std::lock_guard<std::mutex> cerrojo(g_mutexCopias);
        ++g_copias;
    }
    std::thread([a = std::move(*a), nombre, carpetas, tamano, dueno, alTerminar = std::move(alTerminar),
                 avance = std::move(avance)] {
        int ultimo = -1;
        const QString linea = copiarEnCarpetas(a, nombre, carpetas, [&](qint64 escritos) {
            // With a file of 2,000,000 bytes, 500,000 written give 25. The size is an estimate,
            // since the save may still be under way, so the figure stops at 99 and only the result
            // line marks the end. It can fall back to 0 when a second folder is tried.
            const int pct = int(std::min<qint64>(99, escritos * 100 / tamano));
            // Without this test each written piece would queue an event for the UI thread, even
            // when the percentage had not moved.
            if (pct == ultimo || !avance) return;
            ultimo = pct;
            QMetaObject::invokeMethod(
                qApp,
                [dueno, avance, pct] {
                    if (dueno) avance(pct);
                },
                Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            qApp,
            [dueno, alTerminar, linea] {
                if (dueno) alTerminar(linea);
            },
            Qt::QueuedConnection);
        // Lowered after the result has been queued, so the waiter resumes only once the file work
        // is over and the result line is in the event queue.
        const std::lock_guard<std::mutex> cerrojo(g_mutexCopias);
        --g_copias;
        g_finCopias.notify_all();
    }).detach();
}

// Returns at once when no copy is running. If the UI thread calls it, the queued callbacks cannot
// run during the wait; the copies still finish, because posting to the queue does not block them.
void esperarCopias() {
    std::unique_lock<std::mutex> cerrojo(g_mutexCopias);
    g_finCopias.wait(cerrojo, [] { return g_copias == 0; });
}

namespace {

// Kinds in the order of the program's sections, with the words the user reads.
struct NombreTipo {
    const char* tipo;
    const char* uno;
    const char* varios;
};
// The order here is the order of the summary. A kind missing from this table still counts as a
// record but is shown under "otros".
constexpr NombreTipo kTipos[] = {
    {"cliente", "cliente", "clientes"},
    {"poliza", "seguro", "seguros"},
    {"cita", "cita", "citas"},
    {"tarea", "tarea", "tareas"},
    {"llamada", "llamada", "llamadas"},
    {"aniversario", "aniversario", "aniversarios"},
    {"contacto", "contacto", "contactos"},
    {"nota", "nota", "notas"},
    {"config", "ajuste", "ajustes"},
};

QString cuantos(qsizetype n, const QString& uno, const QString& varios) {
    return QLocale().toString(n) + QLatin1Char(' ') + (n == 1 ? uno : varios);
}

} // namespace

ResumenCopia resumirCopia(const QString& ruta) {
    ResumenCopia r;
    if (!QFileInfo(ruta).isFile()) {
        r.error = QStringLiteral("no existe el fichero");
        return r;
    }
    json::object cabecera;
    QString motivo;
    // Loads the file completely, as opening the agenda would, and also keeps the fields outside
    // the records for the checks below.
    const auto leida = leerAgenda(ruta, &motivo, &cabecera);
    if (!leida) {
        r.error = motivo;
        return r;
    }
    struct Clave {
        const char* nombre;
        bool (json::value::*valido)() const;
    };
    // These fields may be absent, but one that is present must have its type. The get_string call
    // on "dispositivo" further down relies on this loop having rejected anything that is not text.
    for (const Clave& c :
         {Clave{"servidor", &json::value::is_string}, Clave{"clave", &json::value::is_string},
          Clave{"dispositivo", &json::value::is_string}, Clave{"cursor", &json::value::is_number},
          Clave{"local", &json::value::is_object}}) {
        const json::value* v = cabecera.if_contains(c.nombre);
        if (v && !(v->*c.valido)()) {
            r.error = QStringLiteral("\"%1\" tiene un tipo incorrecto").arg(QLatin1String(c.nombre));
            return r;
        }
    }
    // Every agenda the program writes says its version and the device that wrote it.
    const json::value* version = cabecera.if_contains("version");
    const json::value* dispositivo = cabecera.if_contains("dispositivo");
    if (!version || !version->is_number() || !dispositivo || dispositivo->get_string().empty()) {
        r.error = QStringLiteral("no es una copia de la agenda");
        return r;
    }
    std::map<QString, qsizetype> porTipo;
    for (const auto& reg : leida->registros) {
        if (reg->borrado) {
            ++r.borrados;
            continue;
        }
        ++r.registros;
        ++porTipo[reg->tipo];
    }
    // Starts as the total of live records and loses each known kind. With 45 records, 12 clients
    // and 30 policies, 3 are left for "otros".
    qsizetype otros = r.registros;
    for (const NombreTipo& t : kTipos) {
        const auto it = porTipo.find(QLatin1String(t.tipo));
        if (it == porTipo.end()) continue;
        r.porTipo.emplace_back(QLatin1String(t.tipo), it->second);
        otros -= it->second;
    }
    if (otros > 0) r.porTipo.emplace_back(QStringLiteral("otros"), otros);

    static const QRegularExpression kNombre(QStringLiteral("^copia_agenda_(\\d{4}-\\d{2}-\\d{2}_\\d{4})"));
    const QRegularExpressionMatch m = kNombre.match(QFileInfo(ruta).fileName());
    // The pattern is anchored only at the start, so a renamed "copia_agenda_2025-03-07_0905
    // (1).json" still gives its date. Digits that form no real date, such as month 13, give an
    // invalid value, and the next line falls back to the file's time.
    if (m.hasMatch()) r.fecha = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd_HHmm"));
    if (!r.fecha.isValid()) r.fecha = QFileInfo(ruta).lastModified();
    return r;
}

QString fechaDeCopia(const ResumenCopia& r) {
    if (!r.fecha.isValid()) return {};
    return QStringLiteral("Copia del %1 a las %2")
        .arg(fFecha(r.fecha.date()), r.fecha.time().toString(QStringLiteral("HH:mm")));
}

QString contenidoDeCopia(const ResumenCopia& r) {
    // Deletions do not count here: a copy that holds nothing else is described as having no
    // records.
    if (r.registros == 0) return QStringLiteral("La copia no tiene ningún registro");
    QStringList partes;
    for (const auto& [tipo, n] : r.porTipo) {
        const NombreTipo* t = nullptr;
        for (const NombreTipo& k : kTipos)
            if (tipo == QLatin1String(k.tipo)) t = &k;
        // No entry in the table means the "otros" group. A full line reads "45 registros: 12
        // clientes · 30 seguros · 3 otros".
        partes << (t ? cuantos(n, QString::fromUtf8(t->uno), QString::fromUtf8(t->varios))
                     : cuantos(n, QStringLiteral("otro"), QStringLiteral("otros")));
    }
    return cuantos(r.registros, QStringLiteral("registro"), QStringLiteral("registros")) +
           QStringLiteral(": ") + partes.join(QStringLiteral(" · "));
}

Restauracion restaurarCopia(const QString& copiaRuta, const QString& fichero) {
    Restauracion r;
    const ResumenCopia resumen = resumirCopia(copiaRuta);
    r.error = resumen.error;
    // Deletions are included, unlike in the summary, because they are installed too.
    r.registros = resumen.registros + resumen.borrados;
    if (!r.ok()) return r;
    QFile c(copiaRuta);
    if (!c.open(QIODevice::ReadOnly)) {
        r.error = c.errorString();
        return r;
    }
    // Held in memory before the destination is touched, so the bytes to install no longer depend
    // on the copy's file.
    const QByteArray bytes = c.readAll();
    c.close();

    const QFileInfo destino(fichero);
    if (!QDir().mkpath(destino.absolutePath())) {
        r.error = QStringLiteral("no se puede crear la carpeta ") + destino.absolutePath();
        return r;
    }
    if (destino.exists()) {
        // Kept whole and durably before anything replaces it; never deleted.
        QFile actual(fichero);
        if (!actual.open(QIODevice::ReadOnly)) {
            r.error = QStringLiteral("no se puede leer la agenda actual: ") + actual.errorString();
            return r;
        }
        const QByteArray antes = actual.readAll();
        actual.close();
        const QString sello = Reloj::actual().ahoraLocal().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString nombre = destino.fileName() + QStringLiteral(".antes-de-restaurar-") + sello;
        // The stamp has one-second resolution. A second restore in the same second gets "-2", the
        // next "-3", so an agenda set aside earlier is not overwritten.
        for (int n = 2; QFileInfo::exists(unir(destino.absolutePath(), nombre)); ++n)
            nombre = destino.fileName() + QStringLiteral(".antes-de-restaurar-") + sello +
                     QStringLiteral("-%1").arg(n);
        QString error;
        if (!escribirDurable(destino.absolutePath(), nombre, antes, &error)) {
            r.error = QStringLiteral("no se puede apartar la agenda actual: ") + error;
            return r;
        }
        // Filled in only once the old agenda is safely written under its new name; an error before
        // this point leaves it empty.
        r.apartado = unir(destino.absolutePath(), nombre);
    }
    QString error;
    if (!escribirAgendaAtomica(fichero, bytes.toStdString(), &error)) {
        r.error = QStringLiteral("no se puede escribir la agenda: ") + error;
        return r;
    }
    return r;
}

Restauracion restaurarEnElPrograma(const QString& copiaRuta) {
    Almacen& a = Almacen::yo();
    Restauracion r;
    if (a.fichero().isEmpty()) {
        r.error = QStringLiteral("la agenda no está cargada");
        return r;
    }
    // The agenda set aside must be what the user sees now, not an older save.
    a.guardarYa();
    if (!a.esperarGuardado()) {
        r.error = QStringLiteral("no se ha podido guardar antes la agenda actual");
        return r;
    }
    r = restaurarCopia(copiaRuta, a.fichero());
    // The store reads the file again only after a successful install. After a failure it keeps the
    // state it has in memory.
    if (r.ok()) a.recargar();
    return r;
}
