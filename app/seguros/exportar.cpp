/*
 * Exports the clients and their policies as two CSV files and, on request, a workbook with both
 * tables. The work has two stages: prepararExportacion reads the clock, the folder and the store
 * into plain tables, and escribirExportacion turns those tables into files without going back to
 * the store. Both formats start from the same tables, so a column added there reaches both.
 * Quoting and protection against formulas belong to the CSV stage alone.
 */
#include "seguros/exportar.h"

#include "base/formatos.h"
#include "datos/almacen.h"
#include "datos/escritura_segura.h"
#include "seguros/clientes.h"
#include "seguros/detalle_poliza.h"
#include "seguros/importes.h"
#include "seguros/libro_excel.h"
#include "seguros/renovaciones.h"

#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>

#ifdef _WIN32
#include "plataforma/windows/ficheros_win.h"
#endif

namespace {

// The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding and show accents
// correctly.
const char kBom[] = "\xEF\xBB\xBF";

// Joins the fields as they come, without quoting. Values must have passed through campoCsv, and a
// column title must not contain a semicolon.
void linea(QByteArray& out, const QStringList& campos) {
    out += campos.join(QLatin1Char(';')).toUtf8();
    out += "\r\n";
}

// The order of the keys is the order of the columns.
QStringList valores(const Registro& r, std::initializer_list<const char*> claves) {
    QStringList res;
    for (const char* c : claves)
        res << r.s(c);
    return res;
}

// Each file whole or not at all: a full disk or a file held open by the spreadsheet program leaves
// the earlier export of that name as it was, and says so.
QString escribir(const QString& ruta, const QByteArray& contenido) {
    QString motivo;
    if (escribirEntero(ruta, contenido, &motivo)) return {};
    return QDir::toNativeSeparators(ruta) + QStringLiteral(": ") + motivo;
}

} // namespace

QString primaCsv(const QString& prima) {
    // An amount read as 1234.5 leaves as "1234,5": the shortest form that gives back the same
    // number, without padding zeros.
    const std::optional<double> x = leerNumero(prima);
    // What cannot be read as an amount goes out as it was typed, but with the decimal comma.
    if (!x || !std::isfinite(*x)) return QString(prima).replace(QLatin1Char('.'), QLatin1Char(','));
    // The amount that the program reads, with a decimal comma and no thousands mark: a Spanish
    // spreadsheet takes "1200" and "1234,5" as numbers, where "1,200" or "1,234,50" would be
    // other numbers or text.
    return QString::number(*x, 'f', QLocale::FloatingPointShortest)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

bool pareceFormula(const QString& valor) {
    if (valor.isEmpty()) return false;
    const QChar c = valor.front();
    // These first characters can make a spreadsheet treat the cell as a formula. "=A1" and "-1+2"
    // count as formulas, while "-12,5" is let through by the number pattern below.
    if (c != u'=' && c != u'+' && c != u'-' && c != u'@' && c != u'\t' && c != u'\r') return false;
    // A signed number ("-12,5", "+3") is read as that number by every spreadsheet: it stays.
    static const QRegularExpression numero(QStringLiteral("^[+-][0-9]+([.,][0-9]+)?$"));
    return !numero.match(valor).hasMatch();
}

QString campoCsv(const QString& valor) {
    // The apostrophe goes in before the quoting, so it ends up inside the quotes: =A1 becomes
    // "'=A1", and a"b becomes "a""b". Semicolons need no change within quotes, and line feeds
    // become spaces to keep a record on one line.
    QString v = pareceFormula(valor) ? QLatin1Char('\'') + valor : valor;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\"")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString carpetaDocumentos() {
    const QString perfil = qEnvironmentVariable("USERPROFILE");
#ifdef _WIN32
    return QString::fromStdWString(win::carpetaDocumentos(QDir::toNativeSeparators(perfil).toStdWString()));
#else
    // A USERPROFILE that is set wins on this platform too; the standard documents folder is only
    // the fallback.
    if (!perfil.isEmpty()) return perfil + QDir::separator() + QStringLiteral("Documents");
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
#endif
}

TablaExportada tablaClientes() {
    using enum TipoColumna;
    TablaExportada t;
    t.nombre = QStringLiteral("Clientes");
    // The titles, the types and the keys read below are parallel lists of 16 columns matched by
    // position alone. A new column must go into all three at the same place.
    t.titulos = {QStringLiteral("Nombre"),       QStringLiteral("Apellidos"), QStringLiteral("Tipo"),
                 QStringLiteral("DNI"),          QStringLiteral("Teléfono"),  QStringLiteral("Móvil"),
                 QStringLiteral("Email"),        QStringLiteral("Dirección"), QStringLiteral("CP"),
                 QStringLiteral("Población"),    QStringLiteral("Provincia"), QStringLiteral("Nacimiento"),
                 QStringLiteral("Carné"),        QStringLiteral("IBAN"),      QStringLiteral("Profesión"),
                 QStringLiteral("Observaciones")};
    t.tipos = {texto, texto, texto, texto, texto, texto, texto, texto,
               texto, texto, texto, fecha, fecha, texto, texto, texto};
    const QList<RegistroPtr> clientes = Almacen::yo().lista(QStringLiteral("cliente"));
    t.filas.reserve(clientes.size());
    for (const RegistroPtr& c : clientes)
        t.filas.append(valores(*c, {"nombre", "apellidos", "tipoCliente", "dni", "telefono", "movil", "email",
                                    "direccion", "cp", "poblacion", "provincia", "fechaNacimiento",
                                    "fechaCarnet", "iban", "profesion", "notas"}));
    return t;
}

TablaExportada tablaSeguros(const QDate& hoy) {
    using enum TipoColumna;
    const Almacen& a = Almacen::yo();
    TablaExportada t;
    t.nombre = QStringLiteral("Seguros");
    // There are 19 columns, and each row below is put together piece by piece in this same order:
    // 2 from the client, 6 from the policy, the next renewal, the renewal kind, the premium, 5
    // more fields, the details and the last 2.
    t.titulos = {QStringLiteral("Cliente"),
                 QStringLiteral("DNI"),
                 QStringLiteral("Ramo"),
                 QStringLiteral("Compañía"),
                 QStringLiteral("Póliza"),
                 QStringLiteral("Estado"),
                 QStringLiteral("Efecto"),
                 QStringLiteral("Vencimiento"),
                 QStringLiteral("Próxima renovación"),
                 QStringLiteral("Renovación"),
                 QStringLiteral("Prima"),
                 QStringLiteral("Forma de pago"),
                 QStringLiteral("Matrícula"),
                 QStringLiteral("Vehículo"),
                 QStringLiteral("Conductor"),
                 QStringLiteral("Riesgo"),
                 QStringLiteral("Detalles (capitales, garantías, asegurados…)"),
                 QStringLiteral("Enlace"),
                 QStringLiteral("Observaciones")};
    t.tipos = {texto,   texto, texto, texto, texto, texto, fecha, fecha, fecha, texto,
               importe, texto, texto, texto, texto, texto, texto, texto, texto};
    for (const RegistroPtr& p : a.lista(QStringLiteral("poliza"))) {
        const RegistroPtr c = a.porId(p->s("clienteId"));
        // A policy whose client is missing or marked as deleted is left out of the export.
        if (!c || c->borrado) continue;
        QStringList f = {nombreCliente(*c), c->s("dni")};
        f += valores(*p, {"ramo", "compania", "numero", "estado", "efecto", "vencimiento"});
        // Counted from the day passed in, so that all the rows of one export share the same
        // reference date.
        f << fIso(proximoVencimientoDesde(*p, hoy));
        f += valores(*p, {"renovacion"});
        // The premium is already in its exported form in the table, so the workbook receives the
        // decimal comma as well, not the text as typed.
        f << primaCsv(p->s("prima"));
        f += valores(*p, {"formaPago", "matricula", "vehiculo", "conductor", "riesgo"});
        f << detalleGrupo(*p).join(QStringLiteral(" · "));
        f += valores(*p, {"enlace", "notas"});
        t.filas.append(std::move(f));
    }
    return t;
}

QByteArray csvDe(const TablaExportada& tabla) {
    QByteArray out(kBom);
    // Titles are written bare and values always quoted, even empty ones.
    linea(out, tabla.titulos);
    QStringList campos;
    for (const QStringList& fila : tabla.filas) {
        campos.clear();
        for (const QString& v : fila)
            campos << campoCsv(v);
        linea(out, campos);
    }
    return out;
}

QByteArray csvClientes() {
    return csvDe(tablaClientes());
}

QByteArray csvSeguros(const QDate& hoy) {
    return csvDe(tablaSeguros(hoy));
}

DatosExportacion prepararExportacion() {
    DatosExportacion d;
    // The clock is read once, so the renewal dates and the file names refer to the same day even
    // if midnight passes during the export.
    d.hoy = Reloj::actual().hoy();
    d.carpeta = carpetaDocumentos();
    d.clientes = tablaClientes();
    d.seguros = tablaSeguros(d.hoy);
    return d;
}

ResultadoExportacion escribirExportacion(const DatosExportacion& datos, bool libro) {
    ResultadoExportacion res;
    if (datos.carpeta.isEmpty()) {
        res.error =
            QStringLiteral("no se conoce la carpeta Documentos del usuario (USERPROFILE no está definido)");
        return res;
    }
    // The day is part of each file name: repeating the export on the same day replaces the files,
    // and another day leaves them alone.
    const QString d = fIso(datos.hoy);
    const QString base = datos.carpeta + QDir::separator();
    const QString clientes = base + QStringLiteral("clientes_") + d + QStringLiteral(".csv");
    const QString seguros = base + QStringLiteral("seguros_") + d + QStringLiteral(".csv");
    res.error = escribir(clientes, csvDe(datos.clientes));
    // Each step runs only if the earlier ones worked, so the error is that of the first failure.
    // Files already written are not withdrawn.
    if (res.error.isEmpty()) res.error = escribir(seguros, csvDe(datos.seguros));
    if (res.error.isEmpty() && libro) {
        const QString cartera = base + QStringLiteral("cartera_") + d + QStringLiteral(".xlsx");
        QString motivo;
        if (escribirLibro(cartera, {&datos.clientes, &datos.seguros}, &motivo))
            res.rutaLibro = cartera;
        else
            res.error = QDir::toNativeSeparators(cartera) + QStringLiteral(": ") + motivo;
    }
    // The CSV paths are handed over only when everything asked for was written; a failed workbook
    // leaves them empty although both files are on the disk.
    if (res.error.isEmpty()) {
        res.ruta = clientes;
        res.rutaSeguros = seguros;
    } else {
        qDebug().noquote() << "exportar:" << res.error;
    }
    return res;
}

ResultadoExportacion exportarCsv() {
    // Both stages in one go, without the workbook.
    return escribirExportacion(prepararExportacion(), false);
}
