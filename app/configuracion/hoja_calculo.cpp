/*
 * Turns a spreadsheet file (.xlsx, .ods or delimited text) into sheets made of one header row and
 * text rows with their original row numbers. leerLibro picks the reader by looking at the content,
 * not at the file extension. Workbooks are opened in memory through Zip and their XML parts are
 * streamed; text goes through leerCsv. All three readers hand finished rows to anadirFila, which
 * drops blank ones and takes the first remaining row as header. From workbooks only the sheets
 * picked by hojasElegidas are returned, with client sheets first.
 */
#include "configuracion/hoja_calculo.h"

#include "base/formatos.h"
#include "comun/grupos_ramo.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <unzip.h>

namespace {

// Blank rows are not rows of the table; the header is the first one that is not blank.
bool enBlanco(const QStringList& fila) {
    for (const QString& c : fila)
        if (!c.trimmed().isEmpty()) return false;
    // A row without cells also counts as blank.
    return true;
}

// filas and numeros grow together, so the same index gives a row and the number the user sees for
// it. A numeroCabecera of 0 means no header yet, which is why callers must count rows from 1. Rows
// are not padded to the header's width.
void anadirFila(Hoja& h, QStringList&& fila, int numero) {
    if (enBlanco(fila)) return;
    if (h.numeroCabecera == 0) {
        h.cabecera = std::move(fila);
        h.numeroCabecera = numero;
        return;
    }
    h.filas.append(std::move(fila));
    h.numeros.append(numero);
}

// A number of a cell as the importer reads it: whole numbers without a point or exponent (a
// telephone or a postcode stored as a number), others with the digits that make them.
QString textoNumero(const QString& v) {
    bool ok = false;
    const double x = v.toDouble(&ok);
    if (!ok || !std::isfinite(x)) return v;
    // Below 1e15 a double holds whole numbers exactly, so "6.00123456E8" becomes "600123456"
    // without losing a digit.
    if (x == std::floor(x) && std::fabs(x) < 1e15) return QString::number(qint64(x));
    // Fifteen significant digits drop the noise of binary storage: "0.30000000000000004" becomes
    // "0.3".
    return QString::number(x, 'g', 15);
}

bool pareceHojaDeDatos(const QString& nombre) {
    const QString n = normalizar(nombre);
    return n.contains(QLatin1String("cliente")) || n.contains(QLatin1String("seguro")) ||
           n.contains(QLatin1String("poliza"));
}

// Clients first: a policies sheet then finds the clients that the same workbook brings.
QList<int> hojasElegidas(const QStringList& nombres) {
    QList<int> clientes, otras;
    for (int i = 0; i < nombres.size(); ++i) {
        if (!pareceHojaDeDatos(nombres[i])) continue;
        (normalizar(nombres[i]).contains(QLatin1String("cliente")) ? clientes : otras).append(i);
    }
    // Each group keeps the workbook's order. Sheets "seguros", "resumen" and "clientes" give 2, 0:
    // clients, then policies, with the summary left out.
    QList<int> res = clientes + otras;
    // When no name is recognised the first sheet is taken, so a workbook with default sheet names
    // can still be read.
    if (res.isEmpty() && !nombres.isEmpty()) res.append(0);
    return res;
}

// Reads the letters of a cell reference as a number in base 26 with A as 1, then makes it
// zero-based. For "AB12", A gives 1, B gives 1 * 26 + 2 = 28, the digit stops the loop and the
// result is 27. A reference without leading capitals gives -1, which ponerCelda ignores.
int columnaDeReferencia(QStringView r) {
    int col = 0;
    for (QChar c : r) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) break;
        col = col * 26 + (c.unicode() - 'A' + 1);
    }
    return col - 1;
}

// Empty values are not stored, so a row is only as long as its last cell with content. The upper
// bound keeps a wild column number from growing the row without limit.
void ponerCelda(QStringList& fila, int col, const QString& valor) {
    if (col < 0 || col > 16384 || valor.isEmpty()) return;
    while (fila.size() <= col)
        fila.append(QString());
    fila[col] = valor;
}

// --- Zip archives (.xlsx, .ods) ----------------------------------------------------------------

// A workbook is a zip archive of XML parts. It is read whole into memory and opened from there
// with minizip (the same library the program's workbook writer uses): no file name goes to the
// C library, so any folder name works on every system.
class Zip {
public:
    // minizip expects a file name and file functions. It gets the address of m_memoria as the
    // name, and the open function hands that same pointer back as the stream for the others to
    // use.
    explicit Zip(QByteArray contenido) : m_datos(std::move(contenido)) {
        zlib_filefunc64_def f{};
        f.zopen64_file = [](voidpf, const void* nombre, int) -> voidpf { return const_cast<void*>(nombre); };
        f.zread_file = [](voidpf, voidpf s, void* buf, uLong n) -> uLong {
            Memoria& m = *static_cast<Memoria*>(s);
            // Cut to what is left after the current position; at the end of the data this gives 0
            // bytes, as a file would.
            const qint64 k = std::clamp<qint64>(m.datos->size() - m.pos, 0, qint64(n));
            std::memcpy(buf, m.datos->constData() + m.pos, size_t(k));
            m.pos += k;
            return uLong(k);
        };
        // The archive is only read, so writing reports that nothing was written.
        f.zwrite_file = [](voidpf, voidpf, const void*, uLong) -> uLong { return 0; };
        f.ztell64_file = [](voidpf, voidpf s) -> ZPOS64_T { return ZPOS64_T(static_cast<Memoria*>(s)->pos); };
        f.zseek64_file = [](voidpf, voidpf s, ZPOS64_T desplazamiento, int origen) -> long {
            Memoria& m = *static_cast<Memoria*>(s);
            const qint64 base = origen == ZLIB_FILEFUNC_SEEK_SET   ? 0
                                : origen == ZLIB_FILEFUNC_SEEK_CUR ? m.pos
                                                                   : m.datos->size();
            const qint64 nueva = base + qint64(desplazamiento);
            // The position just past the last byte is valid, since minizip looks for the archive's
            // directory from the end. Anything outside is refused and the position stays where it
            // was.
            if (nueva < 0 || nueva > m.datos->size()) return -1;
            m.pos = nueva;
            return 0;
        };
        // Nothing to release here: the bytes belong to this object.
        f.zclose_file = [](voidpf, voidpf) -> int { return 0; };
        f.zerror_file = [](voidpf, voidpf) -> int { return 0; };
        m_memoria.datos = &m_datos;
        // Null when the bytes are not a readable archive. The other methods go through tiene,
        // which checks for that.
        m_z = unzOpen2_64(&m_memoria, &f);
    }
    ~Zip() {
        if (m_z) unzClose(m_z);
    }
    // minizip keeps the address of m_memoria, and m_memoria that of m_datos. A copied object would
    // carry a handle that still points into the first one.
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    bool abierto() const { return m_z != nullptr; }
    // On success this also makes the part minizip's current file, which leer depends on.
    bool tiene(const QString& nombre) {
        return m_z && unzLocateFile(m_z, nombre.toUtf8().constData(), 0) == UNZ_OK;
    }
    // The inflated part; nothing when it is missing, damaged or larger than any sheet of an office.
    std::optional<QByteArray> leer(const QString& nombre) {
        if (!tiene(nombre)) return std::nullopt;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return std::nullopt;
        constexpr qint64 kMaximo = qint64(1) << 30;
        // The declared size is checked before memory is reserved for it. The loop below checks
        // again on the real bytes, because the declaration may not match them.
        if (qint64(info.uncompressed_size) > kMaximo) return std::nullopt;
        if (unzOpenCurrentFile(m_z) != UNZ_OK) return std::nullopt;
        QByteArray res;
        res.reserve(qsizetype(info.uncompressed_size));
        char buf[1 << 16];
        int n = 0;
        while ((n = unzReadCurrentFile(m_z, buf, sizeof buf)) > 0) {
            res.append(buf, n);
            if (res.size() > kMaximo) break;
        }
        // Closing a part that was read to its end also reports a checksum mismatch, so damaged
        // content is refused here. A negative n is a read error and zero is the normal end.
        const bool bien = unzCloseCurrentFile(m_z) == UNZ_OK && n == 0 && res.size() <= kMaximo;
        if (!bien) return std::nullopt;
        return res;
    }
    // For parts whose absence is not an error by itself. A workbook without shared strings or
    // styles gives empty XML, and its reader simply finds no elements.
    QByteArray leerOVacio(const QString& nombre) { return leer(nombre).value_or(QByteArray()); }

private:
    struct Memoria {
        const QByteArray* datos = nullptr;
        qint64 pos = 0;
    };
    QByteArray m_datos;
    Memoria m_memoria;
    unzFile m_z = nullptr;
};

// --- .xlsx -------------------------------------------------------------------------------------

// Text of the element the reader stands on, its runs joined, phonetic hints left out.
QString textoRico(QXmlStreamReader& x) {
    QString t;
    // Remembered because the same code serves shared strings and inline strings, which end with
    // different element names.
    const QString fin = x.name().toString();
    int profundidad = 0;
    while (!x.atEnd()) {
        const auto tok = x.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            // Skipping also consumes the element's end, so it must not be counted in profundidad.
            // The same holds for the text element read below.
            if (x.name() == QLatin1String("rPh")) {
                x.skipCurrentElement();
                continue;
            }
            if (x.name() == QLatin1String("t"))
                t += x.readElementText();
            else
                ++profundidad;
        } else if (tok == QXmlStreamReader::EndElement) {
            // Only an end at depth 0 closes the element the caller stood on. Two formatted runs
            // "Seguro " and "hogar" give "Seguro hogar".
            if (profundidad == 0 && x.name() == fin) break;
            --profundidad;
        }
    }
    return t;
}

QStringList cadenasCompartidas(Zip& zip) {
    QStringList res;
    QXmlStreamReader x(zip.leerOVacio(QStringLiteral("xl/sharedStrings.xml")));
    // readNextStartElement gives false at an end element, so the second condition keeps the loop
    // alive until the document is over. Each item adds one string, even an empty one, because
    // cells refer to them by position.
    while (x.readNextStartElement() || !x.atEnd()) {
        if (x.isStartElement() && x.name() == QLatin1String("si"))
            res.append(textoRico(x));
        else if (!x.isStartElement())
            x.readNext();
    }
    return res;
}

// A format code shows a date when it has day or year letters outside quotes and brackets.
bool formatoDeFecha(const QString& codigo) {
    // The month letter is not tested because it also stands for minutes. So "dd/mm/yyyy" is a date
    // and "[h]:mm" is not, and the d in "[Red]0.00" is ignored because it is inside brackets.
    bool comillas = false;
    int corchetes = 0;
    for (QChar c : codigo) {
        if (c == QLatin1Char('"'))
            comillas = !comillas;
        else if (comillas)
            continue;
        else if (c == QLatin1Char('['))
            ++corchetes;
        else if (c == QLatin1Char(']'))
            --corchetes;
        else if (corchetes == 0 && (c == QLatin1Char('d') || c == QLatin1Char('y') || c == QLatin1Char('D') ||
                                    c == QLatin1Char('Y')))
            return true;
    }
    return false;
}

// For each cell style (the "s" of a cell), whether its numbers are dates.
QList<bool> estilosDeFecha(Zip& zip) {
    QHash<int, bool> propios;
    QList<bool> res;
    QXmlStreamReader x(zip.leerOVacio(QStringLiteral("xl/styles.xml")));
    // Other parts of the styles file also contain xf elements. Counting those would shift the
    // list, which cells index by position.
    bool enCeldas = false;
    while (!x.atEnd()) {
        const auto tok = x.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            if (x.name() == QLatin1String("numFmt"))
                propios.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                               formatoDeFecha(x.attributes().value(QLatin1String("formatCode")).toString()));
            else if (x.name() == QLatin1String("cellXfs"))
                enCeldas = true;
            else if (enCeldas && x.name() == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                const bool propio = propios.contains(id);
                // A format defined in the workbook decides by its own code; any other id is judged
                // by the built-in ranges listed here. Id 14 gives true and id 2 gives false.
                res.append(propio ? propios.value(id)
                                  : (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) ||
                                        (id >= 50 && id <= 58));
            }
        } else if (tok == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs")) {
            enCeldas = false;
        }
    }
    return res;
}

struct HojaLibro {
    QString nombre;
    QString ruta;
};

// The workbook lists sheet names with a relationship id, and a separate part maps ids to files, so
// the two are joined here. The result keeps the order of the workbook. An id without a target
// leaves an empty path, and xlsxDe then reports that sheet as damaged if it was chosen.
QList<HojaLibro> hojasXlsx(Zip& zip) {
    QHash<QString, QString> destinos;
    QXmlStreamReader rel(zip.leerOVacio(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rel.atEnd()) {
        if (rel.readNext() == QXmlStreamReader::StartElement && rel.name() == QLatin1String("Relationship")) {
            QString destino = rel.attributes().value(QLatin1String("Target")).toString();
            // A target with a leading slash starts at the archive's root; others are relative to
            // "xl/". Both "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" end up as
            // "xl/worksheets/sheet1.xml".
            destino = destino.startsWith(QLatin1Char('/')) ? destino.mid(1) : QStringLiteral("xl/") + destino;
            destinos.insert(rel.attributes().value(QLatin1String("Id")).toString(), destino);
        }
    }
    QList<HojaLibro> res;
    QXmlStreamReader x(zip.leerOVacio(QStringLiteral("xl/workbook.xml")));
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet")) {
            QString id;
            // The attribute carries a namespace prefix that may vary, so it is found by its local
            // name. "sheetId" has another local name and does not match.
            for (const QXmlStreamAttribute& a : x.attributes())
                if (a.name() == QLatin1String("id")) id = a.value().toString();
            res.append({x.attributes().value(QLatin1String("name")).toString(), destinos.value(id)});
        }
    }
    return res;
}

// Streams one sheet and builds its rows cell by cell. `cadenas` and `fechas` are the workbook's
// shared strings and date styles, indexed by the numbers the cells carry. `hechoAntes` is the size
// of the sheets already read, so progress runs over all of them. Gives false when the XML is
// malformed.
bool leerHojaXlsx(const QByteArray& xml, const HojaLibro& hoja, const QStringList& cadenas,
                  const QList<bool>& fechas, Hoja& h, const AvanceLectura& avance, qint64 hechoAntes,
                  qint64 total) {
    h.nombre = hoja.nombre;
    QXmlStreamReader x(xml);
    QStringList fila;
    int numeroFila = 0, col = 0;
    qint64 ultimoAviso = 0;
    while (!x.atEnd()) {
        const auto tok = x.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            if (x.name() == QLatin1String("row")) {
                const int r = x.attributes().value(QLatin1String("r")).toInt();
                // The row number is optional in the file; without it the row follows the previous
                // one. Files leave out empty rows, so counting elements would give wrong numbers.
                numeroFila = r > 0 ? r : numeroFila + 1;
                fila.clear();
                col = 0;
            } else if (x.name() == QLatin1String("c")) {
                const QXmlStreamAttributes a = x.attributes();
                const QStringView ref = a.value(QLatin1String("r"));
                // Empty cells are usually absent, so the reference decides the column. A cell
                // without one goes right after the previous cell.
                if (!ref.isEmpty()) col = columnaDeReferencia(ref);
                const QString tipo = a.value(QLatin1String("t")).toString();
                const int estilo = a.value(QLatin1String("s")).toInt();
                QString v;
                bool hayV = false;
                while (x.readNextStartElement()) {
                    if (x.name() == QLatin1String("v")) {
                        v = x.readElementText();
                        hayV = true;
                    } else if (x.name() == QLatin1String("is")) {
                        v = textoRico(x);
                        hayV = true;
                    } else {
                        // A formula is passed over here, so the value used is the result stored
                        // beside it.
                        x.skipCurrentElement();
                    }
                }
                QString valor;
                if (hayV) {
                    if (tipo == QLatin1String("s")) {
                        const int i = v.toInt();
                        // An index outside the shared list gives an empty cell and does not fail
                        // the sheet.
                        valor = i >= 0 && i < cadenas.size() ? cadenas[i] : QString();
                    } else if (tipo == QLatin1String("b")) {
                        valor = v == QLatin1String("1") ? QStringLiteral("Sí") : QStringLiteral("No");
                    } else if (tipo == QLatin1String("inlineStr") || tipo == QLatin1String("str") ||
                               tipo == QLatin1String("e")) {
                        valor = v;
                    } else if (estilo >= 0 && estilo < fechas.size() && fechas[estilo]) {
                        // A serial number outside the calendar's range keeps its raw text, so the
                        // value is not lost.
                        const QDate d = fechaDeSerie(v.toDouble());
                        valor = d.isValid() ? fIso(d) : v;
                    } else {
                        valor = textoNumero(v);
                    }
                }
                ponerCelda(fila, col, valor);
                ++col;
            }
        } else if (tok == QXmlStreamReader::EndElement && x.name() == QLatin1String("row")) {
            anadirFila(h, std::move(fila), numeroFila);
            // anadirFila leaves a blank row unmoved, so the row is emptied explicitly.
            fila = QStringList();
            if (avance && x.characterOffset() - ultimoAviso > (1 << 18)) {
                ultimoAviso = x.characterOffset();
                // Reported about every 262,144 characters. The offset counts characters while the
                // total counts bytes, so the proportion is approximate when the text has accents.
                avance(hechoAntes + x.characterOffset(), total);
            }
        }
    }
    return !x.hasError();
}

// --- .ods --------------------------------------------------------------------------------------

QString textoCeldaOds(QXmlStreamReader& x) {
    // Reads up to the cell's own end element, so the caller continues after the cell. profundidad
    // is the number of elements open inside it, and only paragraphs directly under the cell are
    // collected.
    QStringList parrafos;
    int profundidad = 0;
    QString actual;
    bool enParrafo = false;
    while (!x.atEnd()) {
        const auto tok = x.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            ++profundidad;
            if (x.name() == QLatin1String("p") && profundidad == 1) {
                enParrafo = true;
                actual.clear();
            } else if (x.name() == QLatin1String("s")) {
                // The format stores runs of spaces as an element with a count. A missing count
                // reads as 0 and means one space.
                const int n = std::max(1, x.attributes().value(QLatin1String("c")).toInt());
                actual += QString(n, QLatin1Char(' '));
            } else if (x.name() == QLatin1String("tab")) {
                actual += QLatin1Char('\t');
            } else if (x.name() == QLatin1String("line-break")) {
                actual += QLatin1Char('\n');
            } else if (x.name() == QLatin1String("annotation")) {
                x.skipCurrentElement();
                // The skip has consumed the note's end element, so the depth added above is taken
                // back. The user's note on a cell is not part of its value.
                --profundidad;
            }
        } else if (tok == QXmlStreamReader::Characters) {
            // Text between paragraphs is only layout of the XML and is dropped. Text in nested
            // spans counts, because the paragraph is still open.
            if (enParrafo) actual += x.text();
        } else if (tok == QXmlStreamReader::EndElement) {
            if (profundidad == 0) break; // the cell's own end
            if (x.name() == QLatin1String("p") && profundidad == 1) {
                parrafos.append(actual);
                enParrafo = false;
            }
            --profundidad;
        }
    }
    return parrafos.join(QLatin1Char('\n'));
}

bool leerContenidoOds(const QByteArray& xml, const AvanceLectura& avance, QList<Hoja>& hojas) {
    QXmlStreamReader x(xml);
    Hoja* h = nullptr;
    QStringList fila;
    int numeroFila = 0, col = 0, repetirFila = 1;
    qint64 ultimoAviso = 0;
    while (!x.atEnd()) {
        const auto tok = x.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            // Elements below are matched by local name, but attributes by their full prefixed
            // name.
            const QXmlStreamAttributes a = x.attributes();
            if (x.name() == QLatin1String("table")) {
                hojas.append(Hoja{});
                // Points into the list, so it is taken again after each append, which may move the
                // sheets. Nothing else is added while a sheet is being read.
                h = &hojas.last();
                h->nombre = a.value(QLatin1String("table:name")).toString();
                numeroFila = 0;
            } else if (h && x.name() == QLatin1String("table-row")) {
                fila.clear();
                col = 0;
                repetirFila = std::max(1, a.value(QLatin1String("table:number-rows-repeated")).toInt());
            } else if (h && (x.name() == QLatin1String("table-cell") ||
                             x.name() == QLatin1String("covered-table-cell"))) {
                // A missing attribute reads as 0 and is raised to 1. The upper limit bounds the
                // work for one cell.
                const int repetir =
                    std::clamp(a.value(QLatin1String("table:number-columns-repeated")).toInt(), 1, 16384);
                const QString tipo = a.value(QLatin1String("office:value-type")).toString();
                QString valor;
                // Typed cells take the stored value and not the displayed text, which may be
                // rounded or formatted: a cell showing "1.234,50 €" gives "1234.5".
                if (tipo == QLatin1String("float") || tipo == QLatin1String("percentage") ||
                    tipo == QLatin1String("currency"))
                    valor = textoNumero(a.value(QLatin1String("office:value")).toString());
                else if (tipo == QLatin1String("date"))
                    valor = a.value(QLatin1String("office:date-value")).left(10).toString();
                else if (tipo == QLatin1String("boolean"))
                    valor = a.value(QLatin1String("office:boolean-value")) == QLatin1String("true")
                                ? QStringLiteral("Sí")
                                : QStringLiteral("No");
                // Called even when the value is already known, because it moves the reader past
                // the cell.
                const QString texto = textoCeldaOds(x);
                if (valor.isEmpty()) valor = texto;
                if (!valor.isEmpty())
                    for (int k = 0; k < repetir; ++k)
                        ponerCelda(fila, col + k, valor);
                // An empty cell repeated, as at the right edge of a sheet, only moves the column
                // and stores nothing.
                col += repetir;
            }
        } else if (tok == QXmlStreamReader::EndElement && h && x.name() == QLatin1String("table-row")) {
            // A blank row repeated (the rest of the sheet, often a million times) is skipped at once.
            const int veces = enBlanco(fila) ? 1 : std::min(repetirFila, 100000);
            for (int k = 0; k < veces; ++k)
                anadirFila(*h, QStringList(fila), numeroFila + k + 1);
            // numeroFila is the count of rows already passed. After row 4, a row repeated 3 times
            // is added as 5, 6 and 7 and the count becomes 7. It advances by the full repetition
            // even when fewer rows were added, so later numbers stay right.
            numeroFila += repetirFila;
            if (avance && x.characterOffset() - ultimoAviso > (1 << 18)) {
                ultimoAviso = x.characterOffset();
                avance(x.characterOffset(), xml.size());
            }
        }
    }
    return !x.hasError();
}

std::optional<QByteArray> leerFichero(const QString& ruta, QString* error) {
    QFile f(ruta);
    if (!QFileInfo(ruta).isFile()) {
        if (error) *error = QStringLiteral("no existe el fichero");
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("no se puede leer el fichero: ") + f.errorString();
        return std::nullopt;
    }
    return f.readAll();
}

// Looks at the signature with which a zip archive's first entry begins, whatever the file is
// called.
bool esZip(const QByteArray& contenido) {
    return contenido.startsWith(QByteArray("PK\x03\x04", 4));
}

std::optional<LibroHojas> xlsxDe(QByteArray contenido, QString* error, const AvanceLectura& avance) {
    Zip zip(std::move(contenido));
    // An archive that does not open and one without a workbook part both end as an empty list, so
    // one message covers them.
    const QList<HojaLibro> hojas = zip.abierto() ? hojasXlsx(zip) : QList<HojaLibro>();
    if (hojas.isEmpty()) {
        if (error) *error = QStringLiteral("no es un libro de Excel (.xlsx) que se pueda abrir");
        return std::nullopt;
    }
    QStringList nombres;
    for (const HojaLibro& h : hojas)
        nombres << h.nombre;
    const QStringList cadenas = cadenasCompartidas(zip);
    const QList<bool> fechas = estilosDeFecha(zip);
    QList<QByteArray> partes;
    qint64 total = 0;
    QList<HojaLibro> elegidas;
    for (int i : hojasElegidas(nombres)) {
        // All chosen sheets are inflated before the first is parsed, because the progress total
        // needs their sizes. One unreadable sheet fails the whole workbook, so a partial import is
        // not offered.
        std::optional<QByteArray> xml = zip.leer(hojas[i].ruta);
        if (!xml) {
            if (error) *error = QStringLiteral("la hoja «%1» del libro está dañada").arg(hojas[i].nombre);
            return std::nullopt;
        }
        total += xml->size();
        partes.append(std::move(*xml));
        elegidas.append(hojas[i]);
    }
    LibroHojas libro;
    qint64 hecho = 0;
    for (qsizetype k = 0; k < partes.size(); ++k) {
        Hoja h;
        if (!leerHojaXlsx(partes[k], elegidas[k], cadenas, fechas, h, avance, hecho, total)) {
            if (error) *error = QStringLiteral("la hoja «%1» del libro está dañada").arg(elegidas[k].nombre);
            return std::nullopt;
        }
        hecho += partes[k].size();
        libro.hojas.append(std::move(h));
    }
    return libro;
}

std::optional<LibroHojas> odsDe(QByteArray contenido, QString* error, const AvanceLectura& avance) {
    Zip zip(std::move(contenido));
    const std::optional<QByteArray> xml =
        zip.abierto() ? zip.leer(QStringLiteral("content.xml")) : std::nullopt;
    QList<Hoja> todas;
    // All sheets share one XML part, so everything is parsed first and the choice by name comes
    // afterwards.
    if (!xml || !leerContenidoOds(*xml, avance, todas)) {
        if (error)
            *error = QStringLiteral("no es una hoja de cálculo de LibreOffice (.ods) que se pueda abrir");
        return std::nullopt;
    }
    QStringList nombres;
    for (const Hoja& h : todas)
        nombres << h.nombre;
    LibroHojas libro;
    for (int i : hojasElegidas(nombres))
        libro.hojas.append(todas[i]);
    // Happens only when the document has no sheet at all, since hojasElegidas otherwise falls back
    // to the first.
    if (libro.hojas.isEmpty()) {
        if (error) *error = QStringLiteral("la hoja de cálculo no tiene hojas");
        return std::nullopt;
    }
    return libro;
}

} // namespace

QDate fechaDeSerie(double serie) {
    // Below 1 there is only a time of day, and 2958465 is the last day of the year 9999. Such
    // values give an invalid date, which callers must check.
    if (!std::isfinite(serie) || serie < 1 || serie > 2958465) return {};
    // Day 60 is the 29th of February 1900 that spreadsheets count and the calendar does not.
    const qint64 dia = qint64(std::floor(serie));
    if (dia == 60) return QDate(1900, 2, 28);
    // Serial 1 is 1 January 1900 and 59 is 28 February. From 61 on, one day is taken off for the
    // day that never existed, so 61 is 1 March 1900 and 45000 is 15 March 2023. The time of day
    // was dropped by the rounding above.
    return QDate(1899, 12, 31).addDays(dia < 60 ? dia : dia - 1);
}

QString desdeWindows1252(const QByteArray& bytes) {
    // 0x80..0x9F are printable characters in Windows-1252 (0 where the code page has none).
    static const char16_t alto[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    QString res;
    // One byte gives exactly one character, so the size is fixed beforehand and the loop fills it
    // without further checks. Bytes outside the table keep their number in Unicode: 0xF1 is "ñ".
    res.resize(bytes.size());
    QChar* d = res.data();
    for (const char c : bytes) {
        const uchar b = uchar(c);
        *d++ = b >= 0x80 && b < 0xA0 ? QChar(alto[b - 0x80]) : QChar(char16_t(b));
    }
    return res;
}

// Decodes the bytes, guesses the separator from the first line, and then walks the text once,
// character by character. Quoted fields may hold separators, line breaks and doubled quotes. There
// is no failure result: an odd file still gives rows.
Hoja leerCsv(const QByteArray& contenido, const AvanceLectura& avance) {
    QString texto;
    if (contenido.startsWith("\xEF\xBB\xBF")) {
        texto = QString::fromUtf8(contenido.mid(3));
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        texto = utf8.decode(contenido);
        // Asked after the assignment, which is what runs the decoding. One bad sequence, such as
        // "ñ" stored as a single byte, makes the whole file be read again as Windows-1252.
        if (utf8.hasError()) texto = desdeWindows1252(contenido);
    }
    // The separator: the one the first line (outside quotes) has most of.
    QChar sep = QLatin1Char(';');
    {
        int cuentas[3] = {0, 0, 0};
        const QChar candidatos[3] = {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')};
        bool comillas = false;
        for (QChar c : texto) {
            if (c == QLatin1Char('"'))
                comillas = !comillas;
            else if (!comillas && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
                break;
            else if (!comillas)
                for (int k = 0; k < 3; ++k)
                    cuentas[k] += c == candidatos[k];
        }
        int mejor = 0;
        // Only a strictly greater count wins, so ties go to the earlier candidate: a first line
        // "a;b,c" is split at the semicolon. A line with none of them also gives the semicolon.
        for (int k = 1; k < 3; ++k)
            if (cuentas[k] > cuentas[mejor]) mejor = k;
        sep = candidatos[mejor];
    }
    Hoja h;
    QStringList fila;
    QString campo;
    // comillas means the reader is inside quotes now; citado means the current field was quoted,
    // so its outer spaces are kept when it closes.
    bool comillas = false, citado = false;
    int linea = 1, numero = 1; // the line the reader is on, the one the row began on
    // What the export leaves unprotected: a number as it is written, with its sign.
    static const QRegularExpression numeroLlano(QStringLiteral("^[+-]?[0-9]+([.,][0-9]+)?$"));
    const auto cerrarCampo = [&] {
        // An apostrophe that kept a spreadsheet from reading the value as a formula.
        if (campo.size() > 1 && campo[0] == QLatin1Char('\'')) {
            const QChar c = campo[1];
            // The apostrophe goes only where the export would have added it. "'=A1" becomes "=A1",
            // but "'-12,50" keeps its apostrophe, because a plain number is exported without one
            // and so this one belongs to the value.
            if ((c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
                 c == QLatin1Char('@') || c == QLatin1Char('\t') || c == QLatin1Char('\r')) &&
                !numeroLlano.match(QStringView(campo).mid(1)).hasMatch())
                campo.remove(0, 1);
        }
        fila.append(citado ? campo : campo.trimmed());
        campo.clear();
        citado = false;
    };
    const qsizetype n = texto.size();
    qsizetype ultimoAviso = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        if (comillas) {
            if (c == QLatin1Char('"')) {
                // Two quotes inside a quoted field stand for one, and the second is skipped so
                // that it does not close the field.
                if (i + 1 < n && texto[i + 1] == QLatin1Char('"')) {
                    campo += c;
                    ++i;
                } else {
                    comillas = false;
                }
            } else {
                // A line break inside quotes belongs to the value but still moves the line count,
                // so later rows keep the number a text editor shows.
                if (c == QLatin1Char('\n')) ++linea;
                campo += c;
            }
        } else if (c == QLatin1Char('"') && campo.trimmed().isEmpty()) {
            comillas = true;
            citado = true;
            campo.clear();
        } else if (c == sep) {
            cerrarCampo();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // A carriage return followed by a line feed is one line end, not two.
            if (c == QLatin1Char('\r') && i + 1 < n && texto[i + 1] == QLatin1Char('\n')) ++i;
            cerrarCampo();
            anadirFila(h, std::move(fila), numero);
            fila = QStringList();
            numero = ++linea;
            if (avance && i - ultimoAviso > (1 << 16)) {
                ultimoAviso = i;
                avance(i, n);
            }
        } else {
            campo += c;
        }
    }
    // Adds a last row that has no line end. After a final line break both are empty and no extra
    // row appears.
    if (!campo.isEmpty() || !fila.isEmpty()) {
        cerrarCampo();
        anadirFila(h, std::move(fila), numero);
    }
    return h;
}

std::optional<LibroHojas> leerXlsx(const QString& ruta, QString* error, const AvanceLectura& avance) {
    std::optional<QByteArray> b = leerFichero(ruta, error);
    return b ? xlsxDe(std::move(*b), error, avance) : std::nullopt;
}

std::optional<LibroHojas> leerOds(const QString& ruta, QString* error, const AvanceLectura& avance) {
    std::optional<QByteArray> b = leerFichero(ruta, error);
    return b ? odsDe(std::move(*b), error, avance) : std::nullopt;
}

// The error text is set by whichever step fails, and nothing is returned in that case. Text files
// give a workbook of a single sheet.
std::optional<LibroHojas> leerLibro(const QString& ruta, QString* error, const AvanceLectura& avance) {
    std::optional<QByteArray> contenido = leerFichero(ruta, error);
    if (!contenido) return std::nullopt;
    if (esZip(*contenido)) {
        bool ods = false;
        {
            Zip zip(*contenido);
            // Both formats are zip archives, told apart by the parts they hold. An archive that is
            // neither goes to xlsxDe, which refuses it with its own message.
            ods = zip.tiene(QStringLiteral("content.xml")) && !zip.tiene(QStringLiteral("xl/workbook.xml"));
        }
        // The archive opened for the test is closed by now, so the bytes can be handed over to the
        // reader.
        return ods ? odsDe(std::move(*contenido), error, avance)
                   : xlsxDe(std::move(*contenido), error, avance);
    }
    // A text file of values holds no NUL bytes; a document, a picture or an old .xls does.
    if (contenido->contains('\0')) {
        if (error)
            *error = QStringLiteral(
                "no es una hoja de cálculo que se pueda leer (se leen .xlsx, .ods, .csv y .txt)");
        return std::nullopt;
    }
    LibroHojas libro;
    libro.hojas.append(leerCsv(*contenido, avance));
    // Text has no sheet name, so the file's name without its last extension is used:
    // "clientes.2025.csv" gives "clientes.2025".
    libro.hojas.first().nombre = QFileInfo(ruta).completeBaseName();
    return libro;
}
