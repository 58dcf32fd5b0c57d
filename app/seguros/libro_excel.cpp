#include "seguros/libro_excel.h"

#include "datos/escritura_segura.h"
#include "seguros/exportar.h"
#include "seguros/importes.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace {

// The width a column gets, in characters: enough for its longest value, within bounds that keep a
// long note from pushing the other columns out of sight.
constexpr int kAnchoMinimo = 8;
constexpr int kAnchoMaximo = 50;

// The library opens its files with the C library's fopen: the name in the system's own encoding
// (the ANSI code page of the MinGW runtime on Windows). Only the private folder's names reach it.
QByteArray nombreFichero(const QString& ruta) {
    return QFile::encodeName(QDir::toNativeSeparators(ruta));
}

// Removes the characters that XML cannot carry at all (controls other than tab and line breaks,
// lone surrogates), and cuts what a cell cannot hold.
QByteArray textoCelda(const QString& v) {
    auto prohibido = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
    };
    QString t = v;
    if (std::any_of(v.begin(), v.end(), prohibido)) t.removeIf(prohibido);
    if (t.size() > kMaximoCelda)
        t.truncate(t.at(kMaximoCelda - 1).isHighSurrogate() ? kMaximoCelda - 1 : kMaximoCelda);
    return t.toUtf8();
}

struct Formatos {
    lxw_format* cabecera = nullptr;
    lxw_format* fecha = nullptr;
    lxw_format* euros = nullptr;
    lxw_format* texto = nullptr;
};

lxw_error escribirHoja(lxw_workbook* libro, const TablaExportada& t, const Formatos& f) {
    const QByteArray nombre = t.nombre.toUtf8();
    lxw_worksheet* hoja = workbook_add_worksheet(libro, nombre.constData());
    if (!hoja) return LXW_ERROR_MEMORY_MALLOC_FAILED;
    const int columnas = int(t.titulos.size());
    if (t.filas.size() + 1 > LXW_ROW_MAX) return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;

    // Widths first: with rows streamed to the disk, the columns are described before any row.
    QList<int> anchos(columnas, kAnchoMinimo);
    for (int c = 0; c < columnas; ++c)
        anchos[c] = std::max(anchos[c], int(t.titulos[c].size()) + 3); // room for the filter button
    for (const QStringList& fila : t.filas)
        for (int c = 0; c < columnas && c < fila.size(); ++c)
            anchos[c] = std::max(anchos[c], int(std::min<qsizetype>(fila[c].size(), kAnchoMaximo)));
    for (int c = 0; c < columnas; ++c) {
        lxw_format* formato = t.tipos.value(c) == TipoColumna::texto ? f.texto : nullptr;
        worksheet_set_column(hoja, lxw_col_t(c), lxw_col_t(c), std::min(anchos[c], kAnchoMaximo) + 1,
                             formato);
    }

    for (int c = 0; c < columnas; ++c)
        if (lxw_error e = worksheet_write_string(hoja, 0, lxw_col_t(c), textoCelda(t.titulos[c]).constData(),
                                                 f.cabecera))
            return e;
    lxw_row_t fila = 0;
    for (const QStringList& valores : t.filas) {
        ++fila;
        for (int c = 0; c < columnas && c < valores.size(); ++c) {
            const QString& v = valores[c];
            if (v.isEmpty()) continue;
            const lxw_col_t col = lxw_col_t(c);
            lxw_error e = LXW_NO_ERROR;
            switch (t.tipos.value(c)) {
            case TipoColumna::fecha: {
                const QDate d = QDate::fromString(v, Qt::ISODate);
                if (d.isValid() && v.size() == 10 && d.year() >= 1900) {
                    lxw_datetime x{d.year(), d.month(), d.day(), 0, 0, 0};
                    e = worksheet_write_datetime(hoja, fila, col, &x, f.fecha);
                    break;
                }
                e = worksheet_write_string(hoja, fila, col, textoCelda(v).constData(), f.texto);
                break;
            }
            case TipoColumna::importe: {
                const std::optional<double> x = leerNumero(v);
                if (x && std::isfinite(*x) && std::abs(*x) <= kImporteMaximo) {
                    e = worksheet_write_number(hoja, fila, col, *x, f.euros);
                    break;
                }
                e = worksheet_write_string(hoja, fila, col, textoCelda(v).constData(), f.texto);
                break;
            }
            case TipoColumna::texto:
                e = worksheet_write_string(hoja, fila, col, textoCelda(v).constData(), f.texto);
                break;
            }
            if (e) return e;
        }
    }
    worksheet_freeze_panes(hoja, 1, 0);
    if (columnas > 0) worksheet_autofilter(hoja, 0, 0, fila, lxw_col_t(columnas - 1));
    return LXW_NO_ERROR;
}

} // namespace

bool escribirLibro(const QString& ruta, const QList<const TablaExportada*>& hojas, QString* error) {
    auto fallo = [error](const QString& motivo) {
        if (error) *error = motivo;
        return false;
    };
    // The library writes its file itself, with no check of a full disk worth trusting: it goes
    // to a private folder first and reaches its name through the one checked write.
    QTemporaryDir temporal;
    if (!temporal.isValid()) return fallo(QStringLiteral("no se puede crear una carpeta temporal"));
    const QByteArray carpeta = nombreFichero(temporal.path());
    const QString borrador = temporal.filePath(QStringLiteral("libro.xlsx"));
    const QByteArray nombre = nombreFichero(borrador);

    lxw_workbook_options opciones{};
    opciones.constant_memory = LXW_TRUE; // rows go to the disk as they are written
    opciones.tmpdir = const_cast<char*>(carpeta.constData());
    opciones.use_zip64 = LXW_TRUE;
    lxw_workbook* libro = workbook_new_opt(nombre.constData(), &opciones);
    if (!libro) return fallo(QStringLiteral("no se puede crear el libro"));

    Formatos f;
    f.cabecera = workbook_add_format(libro);
    format_set_bold(f.cabecera);
    format_set_num_format(f.cabecera, "@");
    f.fecha = workbook_add_format(libro);
    format_set_num_format(f.fecha, "dd/mm/yyyy");
    f.euros = workbook_add_format(libro);
    format_set_num_format(f.euros, "#,##0.00\\ \"€\"");
    f.texto = workbook_add_format(libro);
    format_set_num_format(f.texto, "@");

    lxw_error e = LXW_NO_ERROR;
    for (const TablaExportada* t : hojas)
        if (t && (e = escribirHoja(libro, *t, f))) break;
    const lxw_error cierre = workbook_close(libro); // frees it, whatever happened before
    if (!e) e = cierre;
    if (e) return fallo(QString::fromUtf8(lxw_strerror(e)));

    QFile hecho(borrador);
    if (!hecho.open(QIODevice::ReadOnly)) return fallo(QStringLiteral("no se puede leer el libro escrito"));
    const QByteArray contenido = hecho.readAll();
    if (contenido.size() != hecho.size()) return fallo(QStringLiteral("no se puede leer el libro escrito"));
    QString motivo;
    if (!escribirEntero(ruta, contenido, &motivo)) return fallo(motivo);
    return true;
}
