// The local agenda file: loading with the backup fallback, and saving through the writer.
#include "base/limites.h"
#include "datos/almacen.h"
#include "datos/carpeta_privada.h"
#include "datos/escritor_agenda.h"
#include "datos/lector_agenda.h"
#include "datos/proteccion_clave.h"
#include "datos/sincronizacion.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <future>

namespace {

constexpr int kMsMinuto = 60000;

// What one candidate file gives; it reaches the store only when the whole file was read.
struct Cargado {
    std::optional<QString> servidor;
    std::optional<QString> clave;
    bool claveEnClaro = false;
    qint64 cursor = 0;
    QString dispositivo;
    std::optional<QDateTime> ultimaSync;
    json::object local;
    std::vector<std::shared_ptr<const Registro>> registros;
};

std::optional<Cargado> leerCandidato(const QString& ruta, QString* error, json::object* cabecera) {
    auto leida = leerAgenda(ruta, error, cabecera);
    if (!leida) return std::nullopt;
    json::object* o = &leida->cabecera;

    Cargado c;
    auto tipoMal = [&](const char* clave) {
        *error = QStringLiteral("\"%1\" tiene un tipo incorrecto").arg(QLatin1String(clave));
        return std::nullopt;
    };
    if (const json::value* v = o->if_contains("servidor")) {
        if (!v->is_string()) return tipoMal("servidor");
        c.servidor = aQ(v->get_string());
    }
    if (const json::value* v = o->if_contains("clave")) {
        if (!v->is_string()) return tipoMal("clave");
        const QString guardada = aQ(v->get_string());
        const auto plana = desprotegerClave(guardada);
        c.clave = plana.value_or(guardada);
        c.claveEnClaro = !plana.has_value();
    }
    if (const json::value* v = o->if_contains("cursor")) {
        if (!v->is_number()) return tipoMal("cursor");
        // A cursor out of range is no cursor: the next pass then fetches everything again.
        c.cursor = enteroDeNumero(*v).value_or(0);
    }
    if (const json::value* v = o->if_contains("dispositivo")) {
        if (!v->is_string()) return tipoMal("dispositivo");
        c.dispositivo = aQ(v->get_string());
    }
    if (const json::value* v = o->if_contains("ultimaSync"); v && v->is_string()) {
        const QDateTime t = QDateTime::fromString(aQ(v->get_string()), Qt::ISODateWithMs);
        if (t.isValid()) c.ultimaSync = t;
    }
    if (const json::value* v = o->if_contains("local")) {
        if (!v->is_object()) return tipoMal("local");
        c.local = v->get_object();
    }
    c.registros = std::move(leida->registros);
    return c;
}

// A read of the local file started before the store (see `Almacen::precargar`).
struct Adelantada {
    std::optional<Cargado> cargado;
    QString error;
    json::object cabecera;
};

struct Precarga {
    QString ruta;
    std::future<Adelantada> lectura;
};

// Only the main thread starts or takes it.
std::optional<Precarga>& precarga() {
    static std::optional<Precarga> p;
    return p;
}

// The read started ahead for `ruta`, still going on; nothing when none was started for that file,
// and then no read is left pending afterwards.
std::optional<Precarga> tomarPrecarga(const QString& ruta) {
    std::optional<Precarga> p = std::move(precarga());
    precarga().reset();
    if (!p || QDir::cleanPath(p->ruta) != QDir::cleanPath(ruta)) return std::nullopt; // waits for it
    return p;
}

// Moves a file that no candidate could use out of the way before anything overwrites it. Gives
// the name it now has (empty when it could not be moved).
QString apartarDanado(const QString& ruta) {
    if (!QFileInfo::exists(ruta)) return {};
    const QString sello = Reloj::actual().ahoraLocal().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString destino = ruta + QStringLiteral(".danado-") + sello;
    for (int n = 2; QFile::exists(destino); ++n)
        destino = ruta + QStringLiteral(".danado-") + sello + QStringLiteral("-%1").arg(n);
    // Renamed, or copied where the name cannot be moved: either way its bytes are kept.
    if (QFile::rename(ruta, destino) || QFile::copy(ruta, destino)) {
        qWarning().noquote() << "cargar: fichero dañado apartado como" << destino;
        return destino;
    }
    qWarning().noquote() << "cargar: no se ha podido apartar el fichero dañado" << ruta;
    return {};
}

} // namespace

QString Almacen::carpetaDatos() {
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) base = qEnvironmentVariable("USERPROFILE");
#ifndef _WIN32
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    if (base.isEmpty()) base = QStringLiteral(".");
    return QDir::toNativeSeparators(base + QLatin1Char('/') + QStringLiteral("AgendaZizirivQuelmar"));
}

QString Almacen::ficheroLocal() {
    return carpetaDatos() + QDir::separator() + QStringLiteral("agenda.json");
}

void Almacen::precargar(const QString& fichero) {
    if (precarga()) return;
    const QString ruta = QDir::toNativeSeparators(fichero);
    precarga() = Precarga{ruta, std::async(std::launch::async, [ruta] {
                              Adelantada a;
                              a.cargado = leerCandidato(ruta, &a.error, &a.cabecera);
                              return a;
                          })};
}

void Almacen::cargar() {
    cargarDe(ficheroLocal());
}

bool Almacen::cargarCandidato(const QString& ruta, QString* error, json::object* cabecera) {
    std::optional<Cargado> c;
    vaciarRegistros();
    if (std::optional<Precarga> p = tomarPrecarga(ruta)) {
        // The read started ahead is taken whole, once it is over.
        Adelantada a = p->lectura.get();
        c = std::move(a.cargado);
        *error = a.error;
        if (cabecera) *cabecera = std::move(a.cabecera);
    } else {
        c = leerCandidato(ruta, error, cabecera);
    }
    if (!c) return false;
    if (c->servidor) m_servidor = *c->servidor;
    if (c->clave) m_clave = *c->clave;
    m_cursor = c->cursor;
    m_dispositivo = c->dispositivo;
    m_ultimaSync = c->ultimaSync;
    m_local = std::move(c->local);
    m_registros.reserve(m_registros.size() + c->registros.size());
    m_posicion.reserve(m_registros.size() + c->registros.size());
    for (auto& r : c->registros)
        poner(std::move(r));
    m_claveEnClaro = c->claveEnClaro && !m_clave.isEmpty();
    if (m_claveEnClaro) qDebug() << "cargar: la clave estaba sin proteger; se protegerá al guardar";
    return true;
}

void Almacen::rescatarAjustes(const std::vector<json::object>& cabeceras) {
    // What refused files still say about this computer: the service and its key (so that the next
    // pass can bring the agenda back from it), the device and the local values. The cursor is not
    // kept: the records it stood for are gone, and cursor 0 fetches them all again.
    bool servidor = false, clave = false, dispositivo = false, local = false;
    for (const json::object& o : cabeceras) {
        if (const json::value* v = o.if_contains("servidor"); v && v->is_string() && !servidor) {
            m_servidor = aQ(v->get_string());
            servidor = true;
        }
        if (const json::value* v = o.if_contains("clave"); v && v->is_string() && !clave) {
            const QString guardada = aQ(v->get_string());
            const auto plana = desprotegerClave(guardada);
            m_clave = plana.value_or(guardada);
            m_claveEnClaro = !plana && !m_clave.isEmpty();
            clave = true;
        }
        if (const json::value* v = o.if_contains("dispositivo"); v && v->is_string() && !dispositivo) {
            m_dispositivo = aQ(v->get_string());
            dispositivo = true;
        }
        if (const json::value* v = o.if_contains("local"); v && v->is_object() && !local) {
            m_local = v->get_object();
            local = true;
        }
    }
    if (servidor || clave)
        qWarning() << "cargar: se conservan el servidor y la clave de los ficheros apartados";
}

void Almacen::cargarDe(const QString& fichero) {
    // A change of service being prepared belongs to the records replaced now.
    if (m_marcado) {
        olvidarMarcado();
        m_sincronizando = false;
    }
    const QString carpeta = QFileInfo(fichero).absolutePath();
    if (!crearCarpetaPrivada(carpeta))
        qWarning().noquote() << "cargar: no se puede crear la carpeta" << carpeta;
    m_fichero = QDir::toNativeSeparators(fichero);
    m_apartados.clear();
    m_danadoApartado.clear();
    const QString bak = m_fichero + QStringLiteral(".bak");
    QStringList danados, yaApartados;
    std::vector<json::object> cabeceras;
    bool cargado = false;
    for (const QString& ruta : {m_fichero, bak}) {
        // A dangling link or a missing file is a first run, not a damaged candidate.
        if (!QFileInfo::exists(ruta)) continue;
        QString error;
        json::object cabecera;
        if (cargarCandidato(ruta, &error, &cabecera)) {
            cargado = true;
            m_cargadoDe = ruta;
            break;
        }
        qWarning().noquote() << "cargar: descartado" << ruta << "-" << error;
        vaciarRegistros();
        if (ruta == m_fichero && QFileInfo::exists(bak) && QFileInfo(ruta).isFile()) {
            // The backup is about to be opened instead, and the first save would rotate the
            // damaged file into its place: whatever newer records it holds are kept aside first.
            // (Something that is not a file there is left alone: no save replaces it.)
            const QString destino = apartarDanado(ruta);
            m_danadoApartado = destino;
            yaApartados << (destino.isEmpty() ? ruta : destino);
        } else {
            danados << ruta;
        }
        cabeceras.push_back(std::move(cabecera));
    }
    // A read started ahead for a file that was not a candidate here (missing, or another file).
    tomarPrecarga(QString());
    if (!cargado) {
        m_danadoApartado.clear();
        rescatarAjustes(cabeceras);
        m_apartados = yaApartados;
        for (const QString& ruta : danados) {
            const QString destino = apartarDanado(ruta);
            m_apartados << (destino.isEmpty() ? ruta : destino);
        }
    }
    if (m_dispositivo.isEmpty()) m_dispositivo = aleatorio(6);
    arrancarTemporizadores();
    sincronizar();
}

std::optional<Almacen::FicheroComprobado> Almacen::comprobarFichero(const QString& fichero, QString* error) {
    const QString ruta = QDir::toNativeSeparators(fichero);
    if (!QFileInfo::exists(ruta)) {
        *error = QStringLiteral("no existe el fichero");
        return std::nullopt;
    }
    std::optional<Cargado> c = leerCandidato(ruta, error, nullptr);
    if (!c) return std::nullopt;
    FicheroComprobado f;
    f.servidor = c->servidor.value_or(QString());
    f.cursor = c->cursor;
    f.dispositivo = c->dispositivo;
    f.registros = std::move(c->registros);
    return f;
}

void Almacen::recargar() {
    if (m_fichero.isEmpty()) return;
    if (m_temporizadorGuardar) m_temporizadorGuardar->parar();
    // Its reply belongs to the records replaced now, and its cursor to them.
    if (m_sincronizando && m_sync) {
        m_sync->abandonar();
        qDebug().noquote() << "sync: paso abandonado porque se ha vuelto a cargar la agenda";
        olvidarFusion();
        m_sincronizando = false;
    }
    // The file is read again as it is: a change of service not yet installed is dropped.
    if (m_marcado) {
        olvidarMarcado();
        m_sincronizando = false;
    }
    esperarGuardado();
    const QString fichero = m_fichero;
    cargarDe(fichero);
    emit cambio();
}

void Almacen::arrancarTemporizadores() {
    if (!m_temporizadorMinuto) {
        m_temporizadorMinuto = Reloj::actual().crearTemporizador(true);
        connect(m_temporizadorMinuto.get(), &Temporizador::disparado, this, &Almacen::sincronizar);
    }
    m_temporizadorMinuto->iniciar(kMsMinuto);
}

InstantaneaAgenda Almacen::instantanea() const {
    InstantaneaAgenda a;
    a.fichero = m_fichero;
    a.servidor = m_servidor;
    a.clave = m_clave;
    a.cursor = m_cursor;
    a.dispositivo = m_dispositivo;
    a.ultimaSync = m_ultimaSync;
    a.local = m_local;
    a.registros = m_registros;
    a.sinCopiaEnClaro = m_claveEnClaro;
    return a;
}

quint64 Almacen::guardarYa() {
    terminarMarcado();
    if (m_temporizadorGuardar) m_temporizadorGuardar->parar();
    if (m_fichero.isEmpty()) return 0; // nothing loaded yet: there is no file to write
    m_sinGuardar = false;
    return m_escritor->encargar(instantanea());
}

InstantaneaAgenda Almacen::guardarYaParaCopia() {
    terminarMarcado();
    if (m_temporizadorGuardar) m_temporizadorGuardar->parar();
    InstantaneaAgenda a = instantanea();
    QString motivo;
    if (prepararProteccion(&motivo)) a.claveProtegida = protegerClave(a.clave);
    if (m_fichero.isEmpty()) return a;
    m_sinGuardar = false;
    m_escritor->encargar(a);
    return a;
}

void Almacen::guardarSiHaceFalta() {
    if (m_sinGuardar) guardarYa();
}

bool Almacen::esperarGuardado() {
    const bool ok = m_escritor->esperar();
    // Known at once by whoever waited (closing the window asks about a failed save); the queued
    // report that follows says the same.
    m_errorGuardado = ok ? QString() : m_escritor->ultimoError();
    return ok;
}

quint64 Almacen::escriturasHechas() const {
    return m_escritor->escrituras();
}

void Almacen::guardarLocal(const QString& clave, const QString& valor) {
    m_local[aStd(clave)] = aJ(valor);
    // No record changed: an index of policies by client that was up to date still is.
    if (m_generacionPolizas == m_generacion) ++m_generacionPolizas;
    ++m_generacion;
    guardarPronto();
    emit cambio();
}
