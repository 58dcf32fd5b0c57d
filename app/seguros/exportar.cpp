#include "seguros/exportar.h"

#include "base/formatos.h"
#include "datos/almacen.h"
#include "datos/escritura_segura.h"
#include "seguros/clientes.h"
#include "seguros/detalle_poliza.h"
#include "seguros/importes.h"
#include "seguros/renovaciones.h"

#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <cmath>

#ifdef _WIN32
#include "plataforma/windows/ficheros_win.h"
#endif

namespace {

const char kBom[] = "\xEF\xBB\xBF";

void linea(QByteArray& out, const QStringList& campos) {
    out += campos.join(QLatin1Char(';')).toUtf8();
    out += "\r\n";
}

QStringList datos(const Registro& r, std::initializer_list<const char*> claves) {
    QStringList res;
    for (const char* c : claves)
        res << campoCsv(r.s(c));
    return res;
}

// Each file whole or not at all: a full disk or a file held open by the spreadsheet program leaves
// the earlier export of that name as it was, and says so.
QString escribir(const QString& ruta, const QByteArray& contenido) {
    QString motivo;
    if (escribirEntero(ruta, contenido, &motivo)) return {};
    const QString error = QDir::toNativeSeparators(ruta) + QStringLiteral(": ") + motivo;
    qDebug().noquote() << "exportar:" << error;
    return error;
}

} // namespace

QString primaCsv(const QString& prima) {
    const std::optional<double> x = leerNumero(prima);
    // What cannot be read as an amount goes out as it was typed, but with the decimal comma.
    if (!x || !std::isfinite(*x)) return QString(prima).replace(QLatin1Char('.'), QLatin1Char(','));
    // The amount that the program reads, with a decimal comma and no thousands mark: a Spanish
    // spreadsheet takes "1200" and "1234,5" as numbers, where "1,200" or "1,234,50" would be
    // other numbers or text.
    return QString::number(*x, 'f', QLocale::FloatingPointShortest)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

QString campoCsv(const QString& valor) {
    QString v = valor;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\"")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString carpetaDocumentos() {
    const QString perfil = qEnvironmentVariable("USERPROFILE");
#ifdef _WIN32
    return QString::fromStdWString(win::carpetaDocumentos(QDir::toNativeSeparators(perfil).toStdWString()));
#else
    if (!perfil.isEmpty()) return perfil + QDir::separator() + QStringLiteral("Documents");
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
#endif
}

QByteArray csvClientes() {
    QByteArray out(kBom);
    linea(out, {QStringLiteral("Nombre"), QStringLiteral("Apellidos"), QStringLiteral("Tipo"),
                QStringLiteral("DNI"), QStringLiteral("Teléfono"), QStringLiteral("Móvil"),
                QStringLiteral("Email"), QStringLiteral("Dirección"), QStringLiteral("CP"),
                QStringLiteral("Población"), QStringLiteral("Provincia"), QStringLiteral("Nacimiento"),
                QStringLiteral("Carné"), QStringLiteral("IBAN"), QStringLiteral("Profesión"),
                QStringLiteral("Observaciones")});
    for (const RegistroPtr& c : Almacen::yo().lista(QStringLiteral("cliente")))
        linea(out, datos(*c, {"nombre", "apellidos", "tipoCliente", "dni", "telefono", "movil", "email",
                              "direccion", "cp", "poblacion", "provincia", "fechaNacimiento", "fechaCarnet",
                              "iban", "profesion", "notas"}));
    return out;
}

QByteArray csvSeguros(const QDate& hoy) {
    const Almacen& a = Almacen::yo();
    QByteArray out(kBom);
    linea(out, {QStringLiteral("Cliente"), QStringLiteral("DNI"), QStringLiteral("Ramo"),
                QStringLiteral("Compañía"), QStringLiteral("Póliza"), QStringLiteral("Estado"),
                QStringLiteral("Efecto"), QStringLiteral("Vencimiento"), QStringLiteral("Próxima renovación"),
                QStringLiteral("Renovación"), QStringLiteral("Prima"), QStringLiteral("Forma de pago"),
                QStringLiteral("Matrícula"), QStringLiteral("Vehículo"), QStringLiteral("Conductor"),
                QStringLiteral("Riesgo"), QStringLiteral("Detalles (capitales, garantías, asegurados…)"),
                QStringLiteral("Enlace"), QStringLiteral("Observaciones")});
    for (const RegistroPtr& p : a.lista(QStringLiteral("poliza"))) {
        const RegistroPtr c = a.porId(p->s("clienteId"));
        if (!c || c->borrado) continue;
        QStringList f = {campoCsv(nombreCliente(*c)), campoCsv(c->s("dni"))};
        f += datos(*p, {"ramo", "compania", "numero", "estado", "efecto", "vencimiento"});
        f << campoCsv(fIso(proximoVencimientoDesde(*p, hoy)));
        f += datos(*p, {"renovacion"});
        f << campoCsv(primaCsv(p->s("prima")));
        f += datos(*p, {"formaPago", "matricula", "vehiculo", "conductor", "riesgo"});
        f << campoCsv(detalleGrupo(*p).join(QStringLiteral(" · ")));
        f += datos(*p, {"enlace", "notas"});
        linea(out, f);
    }
    return out;
}

ResultadoExportacion exportarCsv() {
    ResultadoExportacion res;
    const QDate hoy = Reloj::actual().hoy();
    const QString carpeta = carpetaDocumentos();
    if (carpeta.isEmpty()) {
        res.error =
            QStringLiteral("no se conoce la carpeta Documentos del usuario (USERPROFILE no está definido)");
        return res;
    }
    const QString d = fIso(hoy);
    const QString clientes =
        carpeta + QDir::separator() + QStringLiteral("clientes_") + d + QStringLiteral(".csv");
    const QString seguros =
        carpeta + QDir::separator() + QStringLiteral("seguros_") + d + QStringLiteral(".csv");
    const QByteArray textoClientes = csvClientes();
    const QByteArray textoSeguros = csvSeguros(hoy);
    res.error = escribir(clientes, textoClientes);
    if (res.error.isEmpty()) res.error = escribir(seguros, textoSeguros);
    if (res.error.isEmpty()) {
        res.ruta = clientes;
        res.rutaSeguros = seguros;
    }
    return res;
}
