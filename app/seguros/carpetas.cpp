#include "seguros/carpetas.h"
#include "seguros/documentos.h"

#include "datos/almacen.h"
#include "seguros/clientes.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include "plataforma/windows/nombres_win.h"
#endif

namespace {

std::filesystem::path rutaFs(const QString& ruta) {
#ifdef _WIN32
    return std::filesystem::path(ruta.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(ruta).toStdString());
#endif
}

QString conSeparador(const QString& carpeta, const QString& nombre) {
    return carpeta + QDir::separator() + nombre;
}

// Whether a folder is at `ruta`; `error` gets the reason when the question itself fails
// (a missing folder is no failure).
bool hayCarpeta(const QString& ruta, QString* error) {
    std::error_code ec;
    const auto estado = std::filesystem::status(rutaFs(ruta), ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        if (error) *error = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    return std::filesystem::is_directory(estado);
}

} // namespace

QString limpiarNombreCarpeta(const QString& texto) {
    // One of each per thread: the count of clients without a folder works them out on a worker.
    static thread_local const QRegularExpression prohibidos(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1F]"));
    static thread_local const QRegularExpression blancos(QStringLiteral("\\s+"));
    static thread_local const QRegularExpression final(QStringLiteral("[. ]+$"));
    QString t = texto;
    t.replace(prohibidos, QStringLiteral(" "));
    t.replace(blancos, QStringLiteral(" "));
    t = t.trimmed();
    t.remove(final);
    return t;
}

QString nombreCarpetaNueva(const Registro& cliente) {
    QString nombre = limpiarNombreCarpeta(nombreCliente(cliente).toUpper());
    if (nombre.isEmpty()) nombre = QStringLiteral("CLIENTE");
    // The identifier comes from whichever computer made the client and may hold anything (a
    // "/../.." included): its last piece is cleaned like any other part of a folder name.
    const QString dni = cliente.s("dni");
    const QString identidad =
        limpiarNombreCarpeta(dni.isEmpty() ? cliente.id.split(QLatin1Char('-')).last() : dni.toUpper());
    return limpiarNombreCarpeta(nombre + QStringLiteral(" - ") + identidad);
}

QString carpetaGuardada(const Registro& cliente) {
    // "carpeta" arrives from other computers through the synchronisation and is joined to the
    // base folder: only a plain single name may be, or "..\..\Windows" or an absolute path would
    // lead out of the base folder.
    const QString limpio = limpiarNombreCarpeta(cliente.s("carpeta"));
    if (limpio.isEmpty() || limpio == QLatin1String(".") || limpio == QLatin1String("..")) return {};
#ifdef _WIN32
    // "NUL" or "CON.pdf" name a device on Windows, not a folder under the base folder.
    if (win::esNombreDeDispositivo(limpio.toStdWString())) return {};
#endif
    return limpio;
}

namespace {

// The path with every link on its way followed (for a path that does not exist yet: its nearest
// existing folder followed, the rest as it is); empty when a link leads nowhere.
QString resuelta(const QString& ruta) {
    QString actual = QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
    QStringList resto;
    for (;;) {
        const QFileInfo i(actual);
        if (i.exists() || i.isSymLink()) {
            const QString c = i.canonicalFilePath();
            if (c.isEmpty()) return {};
            resto.prepend(c);
            return resto.join(QLatin1Char('/'));
        }
        const QString arriba = i.absolutePath();
        if (arriba == actual) return QDir::cleanPath(ruta);
        resto.prepend(i.fileName());
        actual = arriba;
    }
}

} // namespace

bool dentroDeCarpetaBase(const QString& ruta, const QString& base) {
    const QString r = resuelta(ruta);
    QString b = resuelta(base);
    if (r.isEmpty() || b.isEmpty()) return false;
    if (!b.endsWith(QLatin1Char('/'))) b += QLatin1Char('/');
#ifdef _WIN32
    const Qt::CaseSensitivity mayusculas = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity mayusculas = Qt::CaseSensitive;
#endif
    return r.size() > b.size() && r.startsWith(b, mayusculas);
}

QString rutaCarpeta(const Registro& cliente) {
    return rutaCarpetaEn(Almacen::yo().carpetaBase(), cliente);
}

QString rutaCarpetaEn(const QString& base, const Registro& cliente) {
    const QString guardada = carpetaGuardada(cliente);
    return conSeparador(base, guardada.isEmpty() ? nombreCarpetaNueva(cliente) : guardada);
}

QString asegurarCarpeta(const Registro& cliente) {
    Almacen& a = Almacen::yo();
    try {
        if (carpetaGuardada(cliente).isEmpty()) {
            // An unusable stored name is replaced like a missing one, so the folder keeps its
            // name when the client is renamed later.
            json::object datos = cliente.datos;
            datos["carpeta"] = aJ(nombreCarpetaNueva(cliente));
            a.guardar(QStringLiteral("cliente"), datos, cliente.id);
        }
        const RegistroPtr actual = a.porId(cliente.id);
        const QString ruta = rutaCarpeta(actual ? *actual : cliente);
        QString error;
        if (hayCarpeta(ruta, &error)) return ruta;
        if (!error.isEmpty()) {
            qDebug().noquote() << "carpetas:" << ruta << "-" << error;
            return {};
        }
        std::error_code ec;
        std::filesystem::create_directories(rutaFs(ruta), ec);
        if (ec || !hayCarpeta(ruta, nullptr)) {
            qDebug().noquote() << "carpetas: no se puede crear" << ruta << "-"
                               << QString::fromLocal8Bit(ec.message().c_str());
            return {};
        }
        return ruta;
    } catch (const std::exception& e) {
        qDebug() << "carpetas:" << e.what();
        return {};
    }
}

CreacionCarpetas crearCarpetasQueFaltan() {
    CreacionCarpetas res;
    for (const RegistroPtr& c : Almacen::yo().lista(QStringLiteral("cliente"))) {
        QString error;
        const QString ruta = rutaCarpeta(*c);
        if (hayCarpeta(ruta, &error)) continue;
        if (!error.isEmpty()) {
            res.error = ruta + QStringLiteral(": ") + error;
            return res;
        }
        if (!asegurarCarpeta(*c).isEmpty()) ++res.creadas;
    }
    return res;
}

QString errorCarpetaCliente() {
    return QStringLiteral("No se puede crear la carpeta del cliente en ") + Almacen::yo().carpetaBase();
}

CopiaCarpeta copiarACarpeta(const Registro& cliente, const QStringList& rutas) {
    const QString carpeta = asegurarCarpeta(cliente);
    if (carpeta.isEmpty()) {
        CopiaCarpeta res;
        res.error = errorCarpetaCliente();
        return res;
    }
    return copiarArchivos(carpeta, rutas);
}

CopiaCarpeta copiarArchivos(const QString& carpeta, const QStringList& rutas,
                            const std::function<void(qint64, qint64)>& progreso) {
    CopiaCarpeta res;
    qint64 total = 0, antes = 0;
    for (const QString& origen : rutas)
        if (const QFileInfo i(origen); i.isFile()) total += i.size();
    for (const QString& origen : rutas) {
        const QFileInfo info(origen);
        if (!info.isFile()) continue;
        const QString nombre = info.fileName();
        const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
        const QString raiz = punto >= 1 ? nombre.left(punto) : nombre;
        const QString extension = punto >= 1 ? nombre.mid(punto) : QString();
        QString destino = conSeparador(carpeta, nombre);
        // A link that leads nowhere is a taken name too: a copy onto it would write where it leads.
        const auto ocupado = [](const QString& r) {
            return QFileInfo::exists(r) || QFileInfo(r).isSymLink();
        };
        for (int n = 2; ocupado(destino); ++n)
            destino = conSeparador(carpeta, raiz + QStringLiteral(" (%1)").arg(n) + extension);
        // Sparse files stay sparse, and a name taken meanwhile is never overwritten.
        const QString error = copiarFichero(origen, destino, [&](qint64 hechos, qint64) {
            if (progreso) progreso(antes + hechos, total);
        });
        antes += info.size();
        if (!error.isEmpty()) {
            res.error = error;
            qDebug().noquote() << "carpetas: copia" << origen << "->" << destino << "-" << res.error;
            return res;
        }
        res.copiados.append(destino);
    }
    return res;
}
