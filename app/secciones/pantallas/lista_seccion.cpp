/*
 * Turns descriptions of lines into a painted, clickable list. fijar stores a maker and the height
 * of each row. fila then asks the maker for a row the first time it is needed and keeps the
 * result, which painting, hit testing, tooltips and accessible texts all share. zonaEn decides
 * which part of a row a point falls on, and both clicks and highlighting follow it. The rectangles
 * come from the same helpers for painting and for clicks, so what is seen and what reacts stay
 * together.
 */
#include "secciones/pantallas/lista_seccion.h"

#include "comun/estilo.h"
#include "comun/pantallas/pintura_agenda.h"
#include "comun/pantallas/recursos.h"

#include <QPainter>
#include <algorithm>

namespace {

// The height of one ruled line. Row heights and text positions are multiples of it, which keeps
// the text on the ruling.
constexpr int kPaso = estilo::renglon;
// Where the content starts, measured from the row's left edge: past the margin and its gap.
constexpr int kTexto = estilo::margen + estilo::huecoMargen;
constexpr int kBoton = 26;

struct Letras {
    QFont normal, negrita, seminegrita, pequena, pequenaNegrita, cursiva;
};

// Built at the first call and not at load, because fonts need the application object to exist. The
// order of the initialisers must match the fields of Letras.
const Letras& letras() {
    static const Letras l = [] {
        Letras x{fuentePx(estilo::textoNormal),
                 fuentePx(estilo::textoNormal, QFont::Bold),
                 fuentePx(estilo::textoNormal, QFont::DemiBold),
                 fuentePx(estilo::textoPequeno),
                 fuentePx(estilo::textoPequeno, QFont::Bold),
                 fuentePx(estilo::textoNormal)};
        x.cursiva.setItalic(true);
        return x;
    }();
    return l;
}

const QFont& fuente(Trozo::Letra l) {
    const Letras& x = letras();
    switch (l) {
    case Trozo::Letra::negrita:
        return x.negrita;
    case Trozo::Letra::seminegrita:
        return x.seminegrita;
    case Trozo::Letra::pequena:
        return x.pequena;
    case Trozo::Letra::pequenaNegrita:
        return x.pequenaNegrita;
    case Trozo::Letra::cursiva:
        return x.cursiva;
    case Trozo::Letra::normal:
        break;
    }
    return x.normal;
}

// A piece without a colour of its own is painted in the ink colour.
QColor colorDe(const Trozo& t) {
    return t.color.isValid() ? t.color : QColor(estilo::tinta);
}

// The taller side decides: two content lines and three right-end texts take 3 ruled lines. A row
// with neither still takes one.
int lineasDe(const LineaSeccion& f) {
    return std::max<int>({1, int(f.lineas.size()), int(f.extremo.size())});
}

} // namespace

// With "12" in the margin, "Ana" as content and nothing at the right end, this gives "12 | Ana |
// ". Both separators are there even when a part is empty.
QString LineaSeccion::textoPlano() const {
    QStringList contenido;
    for (const QList<Trozo>& l : lineas) {
        QString t;
        for (const Trozo& p : l)
            t += p.texto;
        contenido << t;
    }
    QStringList fin;
    for (const Trozo& p : extremo)
        fin << p.texto;
    return textoMargen + QStringLiteral(" | ") + contenido.join(QLatin1Char('\n')) + QStringLiteral(" | ") +
           fin.join(QLatin1Char('\n'));
}

ListaSeccion::ListaSeccion(QWidget* padre) : ListaPintada(padre) {
    setObjectName(QStringLiteral("listaSeccion"));
}

void ListaSeccion::fijar(std::vector<int> lineas, Hacedor hacer, bool conservar) {
    // The maker and the emptied cache are set before the heights, so a row asked for from
    // fijarAltos on already comes from the new content.
    m_hacer = std::move(hacer);
    m_filas.assign(lineas.size(), std::nullopt);
    // Turns ruled lines into pixels. A count of 0 or less is taken as 1, so no row has zero
    // height.
    for (int& n : lineas)
        n = std::max(1, n) * kPaso;
    fijarAltos(lineas, conservar);
}

void ListaSeccion::fijar(QList<LineaSeccion> filas, bool conservar) {
    std::vector<int> lineas;
    lineas.reserve(size_t(filas.size()));
    for (const LineaSeccion& f : filas)
        lineas.push_back(lineasDe(f));
    // Shared, so that copying the maker copies a pointer and not the whole list.
    auto comun = std::make_shared<QList<LineaSeccion>>(std::move(filas));
    fijar(
        std::move(lineas), [comun](int i) { return (*comun)[i]; }, conservar);
}

// Runs the maker at most once per row between two calls to fijar. The reference points into the
// cache and is invalid after the next fijar, and the index is not checked, so it must be that of
// an existing row.
const LineaSeccion& ListaSeccion::fila(int i) const {
    std::optional<LineaSeccion>& f = m_filas[size_t(i)];
    if (!f) f = m_hacer(i);
    return *f;
}

QRect ListaSeccion::casillaEnFila() {
    return QRect(0, 0, estilo::margen, kPaso);
}

// Centred in the first ruled line, even when the row is taller.
QRect ListaSeccion::botonEnFila(int ancho) const {
    return QRect(ancho - estilo::huecoExtremo - kBoton, (kPaso - kBoton) / 2, kBoton, kBoton);
}

// The box and the button are tested before the row because they lie inside it. Either one counts
// only when it has an action. Without one, a click on it falls through to the row's alTocar, if
// there is one.
ListaSeccion::Zona ListaSeccion::zonaEn(int i, const QPoint& enFila) const {
    const LineaSeccion& f = fila(i);
    if (f.margen == LineaSeccion::Margen::casilla && f.alMarcar && casillaEnFila().contains(enFila))
        return Zona::casilla;
    if (f.botonExtremo && f.alBoton && botonEnFila(viewport()->width()).contains(enFila)) return Zona::boton;
    return f.alTocar ? Zona::fila : Zona::nada;
}

QRect ListaSeccion::rectCasilla(int i) const {
    return casillaEnFila().translated(rectFila(i).topLeft());
}

QRect ListaSeccion::rectBoton(int i) const {
    return botonEnFila(viewport()->width()).translated(rectFila(i).topLeft());
}

QPoint ListaSeccion::puntoContenido(int i) const {
    const QRect r = rectFila(i);
    return QPoint(r.left() + kTexto + 20, r.top() + kPaso / 2);
}

bool ListaSeccion::tocable(int i, const QPoint& enFila) const {
    return zonaEn(i, enFila) != Zona::nada;
}

void ListaSeccion::tocar(int i, const QPoint& enFila) {
    // A copy: what a click runs may refill the list under it.
    const LineaSeccion f = fila(i);
    // The zone is worked out before the action runs, while the rows are still the ones that were
    // clicked.
    switch (zonaEn(i, enFila)) {
    case Zona::casilla:
        // Passes the state the box would change to. The row itself is not altered, so the tick
        // changes on screen once the list is filled again.
        f.alMarcar(!f.marcada);
        break;
    case Zona::boton:
        f.alBoton();
        break;
    case Zona::fila:
        f.alTocar();
        break;
    case Zona::nada:
        break;
    }
}

QString ListaSeccion::textoFila(int i) const {
    const LineaSeccion& f = fila(i);
    // What textoPlano joins, without the empty parts.
    QStringList partes;
    // "12 | Ana | " becomes "12, Ana". A text that itself contains " | " is split there too.
    for (const QString& p : f.textoPlano().split(QStringLiteral(" | ")))
        for (const QString& l : p.split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty()) partes << l.trimmed();
    if (f.margen == LineaSeccion::Margen::casilla)
        partes << (f.marcada ? QStringLiteral("hecha") : QStringLiteral("por hacer"));
    return partes.join(QStringLiteral(", "));
}

QString ListaSeccion::nombreDestino(int i, int k) const {
    const LineaSeccion& f = fila(i);
    // `k` counts the rectangles of destinos, where a box that can be ticked comes first. The
    // others are named by the base class.
    if (k == 0 && f.margen == LineaSeccion::Margen::casilla && f.alMarcar)
        return f.marcada ? QStringLiteral("Marcar como pendiente") : QStringLiteral("Marcar como hecha");
    return ListaPintada::nombreDestino(i, k);
}

int ListaSeccion::destinoPrincipal(int i) const {
    // The line itself when it opens something, rather than its check box.
    const LineaSeccion& f = fila(i);
    // Index 1 is the row itself, as destinos puts it right after the box. In the other cases the
    // first target is the main one.
    return f.margen == LineaSeccion::Margen::casilla && f.alMarcar && f.alTocar ? 1 : 0;
}

QString ListaSeccion::ayuda(int i, const QPoint& enFila) const {
    return zonaEn(i, enFila) == Zona::boton ? fila(i).ayudaBoton : QString();
}

// The order of box, row and button matters: nombreDestino and destinoPrincipal rely on these
// positions.
QList<QRect> ListaSeccion::destinos(int i, int ancho) const {
    const LineaSeccion& f = fila(i);
    QList<QRect> res;
    if (f.margen == LineaSeccion::Margen::casilla && f.alMarcar) res << casillaEnFila();
    if (f.alTocar) res << QRect(kTexto, 0, std::max(1, ancho - kTexto), lineasDe(f) * kPaso);
    if (f.botonExtremo && f.alBoton) res << botonEnFila(ancho);
    return res;
}

void ListaSeccion::pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const {
    const LineaSeccion& f = fila(i);
    if (f.tinte.isValid()) p.fillRect(r, f.tinte);
    // A negative x means the pointer is not over this row.
    const Zona bajo = encima.x() >= 0 ? zonaEn(i, encima) : Zona::nada;
    if (bajo == Zona::fila) p.fillRect(r, conAlfa(estilo::realce, estilo::alfaRealce));

    // Returns before the margin and the right end are painted. The pieces are all drawn at the
    // same place, so such a row should hold a single one.
    if (f.vacio) {
        const QRect zona(r.left() + estilo::sangria, r.top(), r.width() - estilo::sangria, kPaso);
        for (const QList<Trozo>& l : f.lineas)
            for (const Trozo& t : l)
                pintarLinea(p, zona, t.texto, letras().cursiva, QColor(estilo::gris));
        return;
    }

    const QRect margen(r.left(), r.top(), estilo::margen, kPaso);
    switch (f.margen) {
    case LineaSeccion::Margen::glifo:
        pintarGlifo(p, f.glifo, f.colorMargen, margen);
        break;
    case LineaSeccion::Margen::casilla:
        pintarGlifo(p, f.marcada ? char32_t(0xe834) : char32_t(0xe835), f.colorMargen, margen, 20);
        break;
    case LineaSeccion::Margen::texto: {
        const QFontMetrics fm(letras().negrita);
        const int w = fm.horizontalAdvance(f.textoMargen);
        // Centred by hand from the measured width. A text wider than the margin sticks out equally
        // on both sides.
        pintarLinea(p, QRect(margen.left() + (margen.width() - w) / 2, margen.top(), w + 2, kPaso),
                    f.textoMargen, letras().negrita, f.colorMargen);
        break;
    }
    case LineaSeccion::Margen::nada:
        break;
    }

    // QRect::right() is left + width - 1, so 1 is added to get the real edge: a row 300 wide
    // starting at 0 gives 300. From here on `derecha` moves left as the button and the texts take
    // their room.
    int derecha = r.right() + 1 - estilo::huecoExtremo;
    if (f.botonExtremo) {
        const QRect b = botonEnFila(r.width()).translated(r.topLeft());
        if (bajo == Zona::boton) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(conAlfa(estilo::realce, 2 * estilo::alfaRealce));
            p.drawEllipse(b);
            p.restore();
        }
        // The button's glyph takes the margin's colour, or grey when none was given.
        pintarGlifo(p, f.botonExtremo, f.colorMargen.isValid() ? f.colorMargen : QColor(estilo::gris), b, 20);
        derecha = b.left() - 4;
    }
    int anchoExtremo = 0;
    for (const Trozo& t : f.extremo)
        anchoExtremo = std::max(anchoExtremo, QFontMetrics(fuente(t.letra)).horizontalAdvance(t.texto));
    for (int k = 0; k < f.extremo.size(); ++k) {
        const Trozo& t = f.extremo[k];
        const int w = QFontMetrics(fuente(t.letra)).horizontalAdvance(t.texto);
        pintarLinea(p, QRect(derecha - w, r.top() + k * kPaso, w + 1, kPaso), t.texto, fuente(t.letra),
                    colorDe(t), t.tachado);
    }
    // The widest right-end text narrows every content line, including those with no text beside
    // them. This keeps long content from running under the right end.
    if (anchoExtremo) derecha -= anchoExtremo + 8;

    for (int k = 0; k < f.lineas.size(); ++k) {
        int x = r.left() + kTexto;
        const int y = r.top() + k * kPaso;
        for (const Trozo& t : f.lineas[k]) {
            // Pieces are laid one after another by the width each one used. Once the line is full,
            // the rest are left out.
            if (x >= derecha) break;
            const int usado = pintarLinea(p, QRect(x, y, derecha - x, kPaso), t.texto, fuente(t.letra),
                                          colorDe(t), t.tachado, true);
            x += usado;
        }
    }
}
