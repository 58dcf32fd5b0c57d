/*
 * Collects headings, paragraphs and tables as blocks and paints them on a paged device or into a
 * PDF. The building methods append to `bloques`, so the order of the calls is the order on paper.
 * `maquetar` measures the blocks with the fonts of the target device and gives each piece its
 * page, top and height; `pintar` then draws that plan and adds head and footer. The layout is
 * finished before the first stroke because the footer of page one already prints the total. The
 * device's page size, margins and resolution must be set beforehand, as the measures come from
 * them.
 */
#include "impresion/documento_impreso.h"

#include "base/formatos.h"
#include "datos/escritura_segura.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

void DocumentoImpreso::apartado(const QString& t, const QColor& c) {
    BloqueImpreso b;
    b.tipo = BloqueImpreso::Tipo::apartado;
    b.texto = t;
    // The document's colour is read here, at the call, so it has to be set before the headings are
    // added; a later change does not reach them.
    b.color = c.isValid() ? c : color;
    bloques.append(std::move(b));
}

void DocumentoImpreso::texto(const QString& t, const QColor& banda, bool apagado) {
    BloqueImpreso b;
    b.tipo = BloqueImpreso::Tipo::texto;
    b.texto = t;
    // Unlike a heading, a paragraph keeps an invalid colour as it is: `pintar` takes it as "no
    // band".
    b.color = banda;
    b.apagado = apagado;
    bloques.append(std::move(b));
}

void DocumentoImpreso::tabla(const QList<ColumnaImpresa>& columnas) {
    BloqueImpreso b;
    b.tipo = BloqueImpreso::Tipo::tabla;
    b.columnas = columnas;
    bloques.append(std::move(b));
}

void DocumentoImpreso::fila(const FilaImpresa& f) {
    // Rows join the last block only while it is a table. After a paragraph or a heading, or in an
    // empty document, a table without columns is opened: tabla, fila, texto, fila gives two
    // tables, the second with no heads and with widths of its own.
    if (bloques.isEmpty() || bloques.last().tipo != BloqueImpreso::Tipo::tabla) tabla({});
    bloques.last().filas.append(f);
}

int DocumentoImpreso::filas() const {
    int n = 0;
    for (const BloqueImpreso& b : bloques)
        n += int(b.filas.size());
    return n;
}

QString textoImpreso(const QDateTime& cuando) {
    return QStringLiteral("Impreso el %1 a las %2")
        .arg(fFecha(cuando.date()), cuando.time().toString(QStringLiteral("HH:mm")));
}

QString textoPagina(int pagina, int total) {
    return QStringLiteral("Página %1 de %2").arg(pagina).arg(total);
}

namespace {

// Sizes in points (1/72 inch), turned into device units by `k`.
constexpr double kTitulo = 15, kSubtitulo = 9.5, kApartado = 10.5, kCuerpo = 8.5, kPie = 7.5;
// Also in points: the width of the colour band at the left, and the blank kept at each side of a
// cell's text. Text and tables start at twice `kBanda`, 6 points from the edge.
constexpr double kBanda = 3, kHuecoCelda = 4;
const QColor kGris(0x77, 0x77, 0x77);
const QColor kTinta(0x22, 0x22, 0x22);

// Layout and painting both take their fonts from here. A font built another way on one side would
// make the measured widths and heights differ from the painted ones.
QFont fuente(double puntos, bool negrita = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    // No ligatures: the text read out of the PDF (searched, copied) is the text written.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// One piece of a page: what it paints, where (y from the top of the page's body) and how tall.
struct Pieza {
    enum class Tipo { apartado, linea, cabeza, fila };
    Tipo tipo;
    // An index into the document's `bloques`, not a copy, so the document must stay unchanged
    // between layout and painting.
    int bloque = 0;
    int fila = 0;  // fila: the row in the block
    QString texto; // linea: the line of the wrapped paragraph
    double y = 0;
    double alto = 0;
};

// The plan of the whole document, in device units. It is valid just for the device it was measured
// on, with the same resolution and margins.
struct Maqueta {
    double k = 1;
    QRectF pagina;        // the painting area of a page, in device units
    double cuerpoArriba;  // top of the body on the first page
    double cuerpoSeguido; // on the other pages
    double cuerpoAbajo;   // bottom of the body
    QList<QList<Pieza>> paginas;
    QHash<int, QList<std::pair<double, double>>> columnas; // by table block: left edge, width
};

// A paragraph split at blanks into lines that fit `ancho`; a word longer than that is cut with "…".
QStringList partir(const QString& texto, const QFontMetricsF& fm, double ancho) {
    QStringList lineas;
    // Line breaks in the text are kept and runs of blanks collapse to one. An empty paragraph, or
    // an empty text, still gives one empty line.
    for (const QString& parrafo : texto.split(QLatin1Char('\n'))) {
        QString actual;
        for (const QString& palabra : parrafo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString prueba = actual.isEmpty() ? palabra : actual + QLatin1Char(' ') + palabra;
            // Words are added while the line fits. With a width of 100, blanks of 5 and words of
            // 60, 30 and 40, the first two make 95 and stay together; the third would make 140 and
            // starts the next line.
            if (fm.horizontalAdvance(prueba) <= ancho) {
                actual = prueba;
                continue;
            }
            if (!actual.isEmpty()) lineas.append(actual);
            actual = fm.horizontalAdvance(palabra) <= ancho ? palabra
                                                            : fm.elidedText(palabra, Qt::ElideRight, ancho);
        }
        lineas.append(actual);
    }
    return lineas;
}

// The left edge and width of each column of a table across `ancho`. A column gets the room its
// widest text needs when the table has it (the rest shared by the columns' weights); when it has
// not, the columns that need less than their weighted share keep what they need and the others
// share what is left by weight, cutting their longest texts.
QList<std::pair<double, double>> columnasDe(const BloqueImpreso& b, const QFontMetricsF& fm,
                                            const QFontMetricsF& fmNegrita, double hueco, double x0,
                                            double ancho) {
    qsizetype n = b.columnas.size();
    // A row may have more cells than there are declared columns; the extra ones become columns of
    // weight 1 without a title.
    for (const FilaImpresa& f : b.filas)
        n = std::max(n, f.celdas.size());
    QList<double> peso(n, 1), natural(n, 0);
    for (qsizetype i = 0; i < n; ++i) {
        if (i < b.columnas.size()) {
            // The floor keeps the weights above zero, so the divisions by their sum below are
            // always defined.
            peso[i] = std::max(b.columnas[i].peso, 0.01);
            natural[i] = fmNegrita.horizontalAdvance(b.columnas[i].titulo);
        }
    }
    // Each text is measured in the font its row is painted with, as bold text is usually wider.
    for (const FilaImpresa& f : b.filas)
        for (qsizetype i = 0; i < f.celdas.size(); ++i)
            natural[i] = std::max(natural[i], (f.negrita ? fmNegrita : fm).horizontalAdvance(f.celdas[i]));
    // The blank at both sides, plus one unit because `celda` cuts the inner width down to a whole
    // number; without it a text that just fits could be elided.
    for (double& x : natural)
        x += 2 * hueco + 1;
    // -1 marks a column whose width is still open.
    QList<double> w(n, -1);
    double resto = ancho;
    // Settling a narrow column frees room for the others, so passes repeat until one settles
    // nothing. Width 100, weights 1, 1, 2 and needs 10, 40, 70: the first column needs 10 of its
    // 25 and is settled; the other two then have shares of 30 and 60, still too little, and get
    // exactly those. Within a pass `pesos` is not updated, which only makes the test stricter; the
    // next pass computes it again.
    for (bool cambio = true; cambio;) {
        cambio = false;
        double pesos = 0;
        for (qsizetype i = 0; i < n; ++i)
            if (w[i] < 0) pesos += peso[i];
        for (qsizetype i = 0; i < n && pesos > 0; ++i) {
            if (w[i] < 0 && natural[i] <= resto * peso[i] / pesos) {
                w[i] = natural[i];
                resto -= natural[i];
                cambio = true;
            }
        }
    }
    double pesos = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (w[i] < 0) pesos += peso[i];
    if (pesos > 0) {
        for (qsizetype i = 0; i < n; ++i)
            if (w[i] < 0) w[i] = resto * peso[i] / pesos;
    } else if (n > 0) {
        // Everything fits: what is left goes to the columns by weight.
        double todos = 0;
        // With width 100, weights 1 and 3 and needs 20 and 40, the 40 left over are split 10 and
        // 30, giving columns of 30 and 70.
        for (double x : peso)
            todos += x;
        for (qsizetype i = 0; i < n; ++i)
            w[i] += resto * peso[i] / todos;
    }
    QList<std::pair<double, double>> r;
    double x = x0;
    for (qsizetype i = 0; i < n; ++i) {
        r.append({x, w[i]});
        x += w[i];
    }
    return r;
}

Maqueta maquetar(const DocumentoImpreso& d, QPagedPaintDevice* dispositivo) {
    Maqueta m;
    // Device units per point: a PDF at 600 dpi has 600 / 72, about 8.33.
    m.k = dispositivo->logicalDpiY() / 72.0;
    const double k = m.k;
    m.pagina = QRectF(0, 0, dispositivo->width(), dispositivo->height());
    const QFontMetricsF fmTitulo(fuente(kTitulo, true), dispositivo);
    const QFontMetricsF fmSub(fuente(kSubtitulo), dispositivo);
    const QFontMetricsF fmCuerpo(fuente(kCuerpo), dispositivo);
    const QFontMetricsF fmApartado(fuente(kApartado, true), dispositivo);
    const QFontMetricsF fmPie(fuente(kPie), dispositivo);
    // The 10 points under the title hold the coloured rule that `pintar` draws 3 points below the
    // text and 1.5 thick, which leaves 5.5 before the body. The heights here and the offsets there
    // must change together.
    m.cuerpoArriba = fmTitulo.height() + (d.subtitulo.isEmpty() ? 0 : fmSub.height()) + 10 * k;
    m.cuerpoSeguido = fmPie.height() + 8 * k;
    // Room for the footer line and 8 points above it; the footer's rule is drawn 3 points above
    // its text.
    m.cuerpoAbajo = m.pagina.height() - fmPie.height() - 8 * k;

    const double altoLinea = fmCuerpo.height() + 3 * k;
    const double altoApartado = fmApartado.height() + 8 * k;
    // The first page exists before any block, so an empty document still prints one page with its
    // title and footer.
    m.paginas.append(QList<Pieza>());
    double y = m.cuerpoArriba;
    const auto nuevaPagina = [&] {
        m.paginas.append(QList<Pieza>());
        y = m.cuerpoSeguido;
    };
    const auto poner = [&](Pieza p) {
        // `y` counts from the top of the painting area, with the page's head included, so `pintar`
        // uses it as it stands.
        p.y = y;
        y += p.alto;
        m.paginas.last().append(std::move(p));
    };
    // The small tolerance absorbs the rounding that builds up in `y` when many heights are added.
    const auto cabe = [&](double alto) { return y + alto <= m.cuerpoAbajo + 0.01; };
    const double anchoTexto = m.pagina.width() - 2 * kBanda * k;

    for (int b = 0; b < d.bloques.size(); ++b) {
        const BloqueImpreso& bloque = d.bloques[b];
        switch (bloque.tipo) {
        case BloqueImpreso::Tipo::apartado: {
            // Never the last thing of a page: with room for one line under it, or on the next.
            if (!cabe(altoApartado + 2 * altoLinea) && !m.paginas.last().isEmpty()) nuevaPagina();
            poner({Pieza::Tipo::apartado, b, 0, {}, 0, altoApartado});
            break;
        }
        case BloqueImpreso::Tipo::texto:
            for (const QString& l : partir(bloque.texto, fmCuerpo, anchoTexto)) {
                if (!cabe(altoLinea)) nuevaPagina();
                poner({Pieza::Tipo::linea, b, 0, l, 0, altoLinea});
            }
            break;
        case BloqueImpreso::Tipo::tabla: {
            // Widths are worked out once from all the rows of the block, so the columns keep their
            // places on every page the table runs over.
            m.columnas.insert(b,
                              columnasDe(bloque, fmCuerpo, QFontMetricsF(fuente(kCuerpo, true), dispositivo),
                                         kHuecoCelda * k, kBanda * k * 2, m.pagina.width() - kBanda * k * 2));
            const bool conCabeza = !bloque.columnas.isEmpty() &&
                                   std::any_of(bloque.columnas.begin(), bloque.columnas.end(),
                                               [](const ColumnaImpresa& c) { return !c.titulo.isEmpty(); });
            const double altoCabeza = conCabeza ? altoLinea + 2 * k : 0;
            // The head is placed along with a row, so a table without rows takes no space and
            // prints nothing.
            for (int f = 0; f < bloque.filas.size(); ++f) {
                const bool primera = f == 0;
                // The first row asks for room for the head too, so that both go to the next page
                // together.
                if (!cabe(altoLinea + (primera ? altoCabeza : 0))) nuevaPagina();
                // Comparing doubles for equality works because `y` is set to these very values
                // when a page starts and only grows afterwards.
                const bool arriba = y == (m.paginas.size() == 1 ? m.cuerpoArriba : m.cuerpoSeguido);
                if (conCabeza && (primera || arriba)) poner({Pieza::Tipo::cabeza, b, 0, {}, 0, altoCabeza});
                poner({Pieza::Tipo::fila, b, f, {}, 0, altoLinea});
            }
            break;
        }
        }
    }
    return m;
}

// Measures and draws with the painter's current font and pen, so both must be set before the call.
// A text too long for the cell ends in "…".
void celda(QPainter& p, const QRectF& r, const QString& texto, bool derecha, double hueco) {
    const QRectF dentro = r.adjusted(hueco, 0, -hueco, 0);
    const QString t = p.fontMetrics().elidedText(texto, Qt::ElideRight, int(dentro.width()));
    p.drawText(dentro, Qt::AlignVCenter | (derecha ? Qt::AlignRight : Qt::AlignLeft), t);
}

} // namespace

void prepararPagina(QPagedPaintDevice* dispositivo, bool apaisado) {
    // On upright A4, 210 by 297 mm, the margins leave a painting area of 180 by 267 mm, whose
    // corner is the painter's origin.
    dispositivo->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                           apaisado ? QPageLayout::Landscape : QPageLayout::Portrait,
                                           QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
}

namespace {

// Paints the document; the number of pages, 0 when the device could not be painted on.
int pintar(const DocumentoImpreso& d, QPagedPaintDevice* dispositivo) {
    const Maqueta m = maquetar(d, dispositivo);
    QPainter p;
    if (!p.begin(dispositivo)) return 0;
    p.setRenderHint(QPainter::Antialiasing);
    const double k = m.k;
    const double ancho = m.pagina.width();
    const QFont fCuerpo = fuente(kCuerpo), fNegrita = fuente(kCuerpo, true);
    // Taken once, so the pages carry the same time even if painting runs over a minute.
    const QString impreso = textoImpreso(d.impreso.isValid() ? d.impreso : QDateTime::currentDateTime());
    const int total = int(m.paginas.size());
    const double xTabla = kBanda * k * 2;

    for (int n = 0; n < total; ++n) {
        // `begin` has already opened the first page; asking for another before it would leave a
        // blank sheet.
        if (n > 0 && !dispositivo->newPage()) return 0;
        // Head: the title and the subtitle on the first page, the title small on the others.
        if (n == 0) {
            p.setFont(fuente(kTitulo, true));
            p.setPen(d.color);
            const double hT = p.fontMetrics().height();
            p.drawText(QRectF(0, 0, ancho, hT), Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(d.titulo, Qt::ElideRight, int(ancho)));
            double y = hT;
            if (!d.subtitulo.isEmpty()) {
                p.setFont(fuente(kSubtitulo));
                p.setPen(kGris);
                const double hS = p.fontMetrics().height();
                p.drawText(QRectF(0, y, ancho, hS), Qt::AlignLeft | Qt::AlignVCenter,
                           p.fontMetrics().elidedText(d.subtitulo, Qt::ElideRight, int(ancho)));
                y += hS;
            }
            p.fillRect(QRectF(0, y + 3 * k, ancho, 1.5 * k), d.color);
        } else {
            p.setFont(fuente(kPie));
            p.setPen(kGris);
            p.drawText(
                QRectF(0, 0, ancho, m.cuerpoSeguido - 6 * k), Qt::AlignLeft | Qt::AlignVCenter,
                p.fontMetrics().elidedText(
                    d.titulo + (d.subtitulo.isEmpty() ? QString() : QStringLiteral(" · ") + d.subtitulo),
                    Qt::ElideRight, int(ancho)));
            p.fillRect(QRectF(0, m.cuerpoSeguido - 5 * k, ancho, 0.5 * k), kGris);
        }

        for (const Pieza& pz : m.paginas[n]) {
            const BloqueImpreso& b = d.bloques[pz.bloque];
            const QRectF r(0, pz.y, ancho, pz.alto);
            switch (pz.tipo) {
            case Pieza::Tipo::apartado: {
                p.setFont(fuente(kApartado, true));
                p.setPen(b.color);
                const QRectF t = r.adjusted(0, 4 * k, 0, -2 * k);
                p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter,
                           p.fontMetrics().elidedText(b.texto, Qt::ElideRight, int(ancho)));
                p.fillRect(QRectF(0, r.bottom() - 1.5 * k, ancho, 0.75 * k), b.color);
                break;
            }
            case Pieza::Tipo::linea:
                if (b.color.isValid())
                    p.fillRect(QRectF(0, r.top() + 1 * k, kBanda * k, r.height() - 2 * k), b.color);
                p.setFont(fCuerpo);
                p.setPen(b.apagado ? kGris : kTinta);
                p.drawText(r.adjusted(xTabla, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, pz.texto);
                break;
            case Pieza::Tipo::cabeza: {
                p.setFont(fNegrita);
                p.setPen(kGris);
                const auto cols = m.columnas.value(pz.bloque);
                // The column list can be longer than the titles when some row has more cells than
                // declared columns; those columns get no head.
                for (int c = 0; c < cols.size() && c < b.columnas.size(); ++c)
                    celda(p, QRectF(cols[c].first, r.top(), cols[c].second, r.height() - 2 * k),
                          b.columnas[c].titulo, b.columnas[c].derecha, kHuecoCelda * k);
                p.fillRect(QRectF(xTabla, r.bottom() - 1.5 * k, ancho - xTabla, 0.5 * k), kGris);
                break;
            }
            case Pieza::Tipo::fila: {
                const FilaImpresa& f = b.filas[pz.fila];
                if (f.color.isValid()) {
                    // The tint is made on a copy, so the band at the left keeps the full colour.
                    QColor fondo = f.color;
                    fondo.setAlphaF(0.10);
                    p.fillRect(QRectF(xTabla, r.top() + 0.5 * k, ancho - xTabla, r.height() - 1 * k), fondo);
                    p.fillRect(QRectF(0, r.top() + 0.5 * k, kBanda * k, r.height() - 1 * k), f.color);
                }
                p.setFont(f.negrita ? fNegrita : fCuerpo);
                p.setPen(f.apagada ? kGris : kTinta);
                const auto cols = m.columnas.value(pz.bloque);
                // A short row leaves its last columns blank, and a cell beyond the declared
                // columns is aligned left.
                for (int c = 0; c < cols.size() && c < f.celdas.size(); ++c)
                    celda(p, QRectF(cols[c].first, r.top(), cols[c].second, r.height()), f.celdas[c],
                          c < b.columnas.size() && b.columnas[c].derecha, kHuecoCelda * k);
                break;
            }
            }
        }

        // Footer: the date of printing, and the page.
        p.setFont(fuente(kPie));
        p.setPen(kGris);
        const QRectF pie(0, m.pagina.height() - p.fontMetrics().height(), ancho, p.fontMetrics().height());
        p.fillRect(QRectF(0, pie.top() - 3 * k, ancho, 0.5 * k), kGris);
        p.drawText(pie, Qt::AlignLeft | Qt::AlignVCenter, impreso);
        p.drawText(pie, Qt::AlignRight | Qt::AlignVCenter, textoPagina(n + 1, total));
    }
    // The plan has at least one page, so 0 can only mean failure, including one reported when the
    // painter closes.
    return p.end() ? total : 0;
}

} // namespace

bool pintarDocumento(const DocumentoImpreso& d, QPagedPaintDevice* dispositivo) {
    return pintar(d, dispositivo) > 0;
}

QByteArray pdfDe(const DocumentoImpreso& d, int* paginas) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(d.titulo);
        pdf.setCreator(QStringLiteral("Agenda Señores Quelmar"));
        // Set before the layout is made, as the scale and the font metrics depend on it.
        pdf.setResolution(600);
        prepararPagina(&pdf, d.apaisado);
        const int n = pintar(d, &pdf);
        // The caller's count is written on failure too, as 0, and the bytes produced so far are
        // dropped.
        if (paginas) *paginas = n;
        if (n == 0) return {};
    }
    return bytes;
}

bool escribirPdf(const DocumentoImpreso& d, const QString& ruta, QString* error) {
    // The PDF is composed in memory first, so a failure to compose leaves the file at `ruta`
    // untouched. Errors of the writing itself are reported by `escribirEntero`.
    const QByteArray bytes = pdfDe(d);
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("no se ha podido componer el PDF");
        return false;
    }
    return escribirEntero(ruta, bytes, error);
}
