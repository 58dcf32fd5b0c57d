#include "configuracion/copia_agenda.h"

#include "comun/reloj.h"
#include "datos/almacen.h"
#include "datos/escritor_agenda.h"
#include "datos/escritura_segura.h"
#include "datos/lector_agenda.h"
#include "seguros/exportar.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString unir(const QString& carpeta, const QString& nombre) {
    return QDir::toNativeSeparators(QDir(carpeta).filePath(nombre));
}

} // namespace

QString nombreCopia(const QDateTime& momento) {
    return QStringLiteral("copia_agenda_") + momento.toString(QStringLiteral("yyyy-MM-dd_HHmm")) +
           QStringLiteral(".json");
}

QStringList carpetasCopia() {
    QStringList res;
    const QString documentos = carpetaDocumentos();
    if (!documentos.isEmpty()) res << documentos;
    const QString fichero = Almacen::yo().fichero();
    res << (fichero.isEmpty() ? Almacen::carpetaDatos()
                              : QDir::toNativeSeparators(QFileInfo(fichero).absolutePath()));
    return res;
}

bool escribirDurable(const QString& carpeta, const QString& nombre, const QByteArray& contenido,
                     QString* error) {
    return escribirEntero(unir(carpeta, nombre), contenido, error);
}

std::optional<QByteArray> contenidoCopia() {
    Almacen& a = Almacen::yo();
    if (a.fichero().isEmpty()) return std::nullopt;
    a.guardarYa();
    if (!a.esperarGuardado()) {
        // The agenda file cannot be written (a full disk): the copy is then the only place the
        // store's state can go, in the very form the file would have.
        qDebug().noquote() << "copia: la agenda no se ha podido guardar (" << a.errorGuardado()
                           << "); se copia lo que hay en memoria";
        const std::string texto = serializarAgenda(a.instantanea());
        return QByteArray(texto.data(), qsizetype(texto.size()));
    }
    QFile f(a.fichero());
    if (!f.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "copia: no se puede leer" << a.fichero();
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    boost::system::error_code ec;
    const json::value v = json::parse(json::string_view(bytes.constData(), size_t(bytes.size())), ec);
    if (ec || !v.is_object()) {
        qDebug().noquote() << "copia: la agenda leída no es JSON válido" << a.fichero();
        return std::nullopt;
    }
    return bytes;
}

QString copiaEn(const QString& carpeta, QString* error) {
    const std::optional<QByteArray> bytes = contenidoCopia();
    if (!bytes) {
        if (error) *error = QStringLiteral("no se puede leer la agenda");
        return {};
    }
    const QString nombre = nombreCopia(Reloj::actual().ahoraLocal());
    if (!escribirDurable(carpeta, nombre, *bytes, error)) return {};
    return unir(carpeta, nombre);
}

QString copia() {
    static const QString kFallo = QStringLiteral("No se ha podido guardar la copia");
    const std::optional<QByteArray> bytes = contenidoCopia();
    if (!bytes) return kFallo;
    const QString nombre = nombreCopia(Reloj::actual().ahoraLocal());
    QString motivo;
    for (const QString& carpeta : carpetasCopia()) {
        if (!QFileInfo(carpeta).isDir()) continue;
        QString error;
        if (escribirDurable(carpeta, nombre, *bytes, &error))
            return QStringLiteral("Copia guardada en:\n") + unir(carpeta, nombre);
        qDebug().noquote() << "copia: no se ha podido escribir en" << carpeta << "-" << error;
        if (motivo.isEmpty()) motivo = error;
    }
    // The reason of the first folder that refused it (a full disk), when one did.
    return motivo.isEmpty() ? kFallo : kFallo + QStringLiteral(": ") + motivo;
}

bool comprobarAgenda(const QString& ruta, QString* error, qsizetype* registros) {
    if (!QFileInfo(ruta).isFile()) {
        if (error) *error = QStringLiteral("no existe el fichero");
        return false;
    }
    QString motivo;
    const auto leida = leerAgenda(ruta, &motivo);
    if (!leida) {
        if (error) *error = motivo;
        return false;
    }
    struct Clave {
        const char* nombre;
        bool (json::value::*valido)() const;
    };
    for (const Clave& c :
         {Clave{"servidor", &json::value::is_string}, Clave{"clave", &json::value::is_string},
          Clave{"dispositivo", &json::value::is_string}, Clave{"cursor", &json::value::is_number},
          Clave{"local", &json::value::is_object}}) {
        const json::value* v = leida->cabecera.if_contains(c.nombre);
        if (v && !(v->*c.valido)()) {
            if (error)
                *error = QStringLiteral("\"%1\" tiene un tipo incorrecto").arg(QLatin1String(c.nombre));
            return false;
        }
    }
    if (registros) *registros = qsizetype(leida->registros.size());
    return true;
}

Restauracion restaurarCopia(const QString& copiaRuta, const QString& fichero) {
    Restauracion r;
    if (!comprobarAgenda(copiaRuta, &r.error, &r.registros)) return r;
    QFile c(copiaRuta);
    if (!c.open(QIODevice::ReadOnly)) {
        r.error = c.errorString();
        return r;
    }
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
        for (int n = 2; QFileInfo::exists(unir(destino.absolutePath(), nombre)); ++n)
            nombre = destino.fileName() + QStringLiteral(".antes-de-restaurar-") + sello +
                     QStringLiteral("-%1").arg(n);
        QString error;
        if (!escribirDurable(destino.absolutePath(), nombre, antes, &error)) {
            r.error = QStringLiteral("no se puede apartar la agenda actual: ") + error;
            return r;
        }
        r.apartado = unir(destino.absolutePath(), nombre);
    }
    QString error;
    if (!escribirAgendaAtomica(fichero, bytes.toStdString(), &error)) {
        r.error = QStringLiteral("no se puede escribir la agenda: ") + error;
        return r;
    }
    return r;
}
