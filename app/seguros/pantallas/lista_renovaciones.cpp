/*
 * Builds, measures and paints a ruled list that mixes titles, notes, figures and renewals. The
 * content is a sequence of runs that know their first line, so a line index is resolved by binary
 * search and the line of a renewal inside a run is made on demand. Setting new content clears the
 * caches of lines and texts and measures the heights, which are measured again when the viewport
 * changes width. Painting, taps, targets and help share the same rectangles for the check box and
 * the title button, so what is drawn and what responds stay together.
 */
#include "seguros/pantallas/lista_renovaciones.h"

#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/recursos.h"
#include "marco/nav.h"
#include "seguros/pantallas/glifos_seguros.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr int kCasilla = 22;
constexpr int kIcono = 18;
constexpr int kAltoPrimera = 28;
constexpr quint32 kTintaRenovacion = 0x1F2A36;

} // namespace

LineaRenovaciones filaRenovacion(const Renovacion& r, bool conCheck) {
    LineaRenovaciones l;
    l.tipo = LineaRenovaciones::Tipo::renovacion;
    l.renovacion = r;
    l.conCheck = conCheck;
    return l;
}

// The run starts at the count so far and adds one to it. Runs therefore lie in order with no gaps,
// which the search in linea depends on.
void ContenidoRenovaciones::poner(LineaRenovaciones l) {
    ContenidoRenovaciones::Tramo t;
    t.inicio = m_total;
    t.linea = std::move(l);
    m_tramos.push_back(std::move(t));
    ++m_total;
}

// Stores the renewals as they are, with one sample line that carries the type and the check box
// setting for the whole run. An empty list adds nothing, so a run covers at least one line and the
// starts strictly increase.
void ContenidoRenovaciones::poner(QList<Renovacion> renovaciones, bool conCheck) {
    if (renovaciones.isEmpty()) return;
    ContenidoRenovaciones::Tramo t;
    t.inicio = m_total;
    t.linea = filaRenovacion(Renovacion(), conCheck);
    t.seguidas = true;
    // Counted before the move below, which takes the contents of the list away.
    m_total += renovaciones.size();
    t.renovaciones = std::move(renovaciones);
    m_tramos.push_back(std::move(t));
}

ListaRenovaciones::ListaRenovaciones(QWidget* padre) : ListaPintada(padre) {}

void ListaRenovaciones::fijar(ContenidoRenovaciones contenido, const QDate& hoy, bool conservar) {
    m_contenido = std::move(contenido);
    m_hoy = hoy;
    // Both caches go by line index, and the texts depend on today's date too, so neither can
    // outlive a change of content or date.
    m_hechas.clear();
    m_textos.clear();
    medir(conservar);
}

// Makes a run of one for each line, so a renewal given this way is held as a finished line with
// its own check box setting.
void ListaRenovaciones::fijar(const QList<LineaRenovaciones>& lineas, const QDate& hoy, bool conservar) {
    ContenidoRenovaciones c;
    for (const LineaRenovaciones& l : lineas)
        c.poner(l);
    fijar(std::move(c), hoy, conservar);
}

const LineaRenovaciones& ListaRenovaciones::linea(int i) const {
    const auto& tramos = m_contenido.tramos();
    // The last run starting at or before i.
    const auto t = std::prev(
        std::upper_bound(tramos.begin(), tramos.end(), qsizetype(i),
                         [](qsizetype x, const ContenidoRenovaciones::Tramo& y) { return x < y.inicio; }));
    if (!t->seguidas) return t->linea;
    auto it = m_hechas.find(i);
    if (it != m_hechas.end()) return *it;
    return *m_hechas.insert(i, filaRenovacion(t->renovaciones[i - t->inicio], t->linea.conCheck));
}

// The width matters just for a note with text. The other heights are fixed, which lets medir use
// one height for a whole run.
int ListaRenovaciones::alto(const LineaRenovaciones& l, int ancho) const {
    if (l.tipo == LineaRenovaciones::Tipo::renovacion) return 2 * estilo::renglon;
    if (l.tipo != LineaRenovaciones::Tipo::nota || l.texto.isEmpty()) return estilo::renglon;
    // A note wraps onto the next ruled lines rather than losing its end.
    const QFontMetrics fm(fuentePx(estilo::textoPequeno));
    // This is the text column that pintarFila writes notes in; a change to the margins there has
    // to be made here too, or wrapped text will not match its height.
    const int texto = std::max(1, ancho - estilo::margen - estilo::huecoMargen - estilo::huecoExtremo);
    const QRect r = fm.boundingRect(QRect(0, 0, texto, 10000), Qt::TextWordWrap, l.texto);
    // Rounds up to whole rulings after adding 10 px, which cover the 7 px pintarFila leaves above
    // wrapped text and a little below. If a ruling were 30 px, text 45 px high would take (45 + 10
    // + 29) / 30 = 2 rulings, and text 15 px high just one.
    return std::max(1, (r.height() + 10 + estilo::renglon - 1) / estilo::renglon) * estilo::renglon;
}

void ListaRenovaciones::medir(bool conservar) {
    // Remembered so that resizeEvent can tell a change of width, which may wrap the notes
    // differently, from a change of height, which cannot.
    m_anchoMedido = viewport()->width();
    std::vector<int> altos;
    altos.reserve(size_t(m_contenido.cuantas()));
    for (const ContenidoRenovaciones::Tramo& t : m_contenido.tramos()) {
        // The sample line is measured once and its height repeated, so a long run is laid out
        // without building its lines.
        if (t.seguidas)
            altos.insert(altos.end(), size_t(t.renovaciones.size()), alto(t.linea, m_anchoMedido));
        else
            altos.push_back(alto(t.linea, m_anchoMedido));
    }
    fijarAltos(altos, conservar);
}

void ListaRenovaciones::resizeEvent(QResizeEvent* e) {
    ListaPintada::resizeEvent(e);
    if (viewport()->width() != m_anchoMedido) medir(true);
}

// Meant for renewal lines. The handled state is part of the cached texts, so a renewal that has
// just been marked shows its new state after the next fijar.
const TextoFilaRenovacion& ListaRenovaciones::texto(int i) const {
    auto it = m_textos.find(i);
    if (it != m_textos.end()) return *it;
    return *m_textos.insert(i, textoFilaRenovacion(linea(i).renovacion, m_hoy));
}

// The 22 px icon gets 4 px more on each side, a target of 30 px that is easier to hit. Its top is
// (28 - 22) / 2 + 2 = 5, and pintarRenovacion takes the 4 px off again, so the icon is drawn from
// 9 px down.
QRect ListaRenovaciones::rectCasilla() {
    return QRect((estilo::margen - kCasilla) / 2 - 4, (kAltoPrimera - kCasilla) / 2 + 2, kCasilla + 8,
                 kCasilla + 8);
}

// Empty for other types and for a title without a value, and an empty rectangle contains no point.
// The font must be the one pintarFila writes the label in, since the width is that of the text
// plus 10 px on each side.
QRect ListaRenovaciones::rectBoton(int i, int ancho) const {
    const LineaRenovaciones& l = linea(i);
    if (l.tipo != LineaRenovaciones::Tipo::titulo || l.valor.isEmpty()) return {};
    const QFontMetrics fm(fuentePx(estilo::textoNormal, QFont::DemiBold));
    const int w = fm.horizontalAdvance(l.valor) + 20;
    return QRect(ancho - estilo::huecoExtremo - w, 0, w, estilo::renglon);
}

void ListaRenovaciones::pintarRenovacion(QPainter& p, int i, const QRect& r, bool encima) const {
    const LineaRenovaciones& l = linea(i);
    const TextoFilaRenovacion& t = texto(i);
    const QColor naranja(estilo::naranja);
    // Highlighted when a tap can do something: open the client or change the check box.
    if (encima && (t.conCliente || l.conCheck)) {
        QColor realce(estilo::realce);
        realce.setAlpha(estilo::alfaRealce);
        p.fillRect(r, realce);
    }
    const qreal dpr = p.device()->devicePixelRatioF();
    if (l.conCheck) {
        const QRect c = rectCasilla().translated(r.topLeft()).adjusted(4, 4, -4, -4);
        p.drawPixmap(c.topLeft(),
                     t.gestionada ? pixmapIcono(glifoSeguros::casilla, naranja, kCasilla, dpr)
                                  : pixmapIcono(glifo::casillaVacia, QColor(estilo::gris), kCasilla, dpr));
    } else {
        p.drawPixmap(r.left() + (estilo::margen - kIcono) / 2, r.top() + (kAltoPrimera - kIcono) / 2 + 2,
                     pixmapIcono(t.icono.codigo, naranja, kIcono, dpr));
    }
    // End: date and days, right-aligned, size 11.
    QFont fin = fuentePx(11, t.negrita ? QFont::Bold : QFont::Normal);
    p.setFont(fin);
    const QFontMetrics fm = p.fontMetrics();
    // Date and days share a column as wide as the wider of the two, so the name and the detail are
    // cut at the same place. With 60 and 75 px, 75 are reserved for both.
    const int anchoFin = std::max(fm.horizontalAdvance(t.fecha), fm.horizontalAdvance(t.cuando));
    const int derecha = r.right() - estilo::huecoExtremo;
    p.setPen(QColor(t.color));
    p.drawText(QRect(derecha - anchoFin, r.top() + 8, anchoFin, 16), Qt::AlignRight | Qt::AlignVCenter,
               t.fecha);
    p.drawText(QRect(derecha - anchoFin, r.top() + 24, anchoFin, 16), Qt::AlignRight | Qt::AlignVCenter,
               t.cuando);

    const int x = r.left() + estilo::margen + estilo::huecoMargen;
    const int ancho = std::max(0, derecha - anchoFin - 10 - x);
    QFont nombre = fuentePx(estilo::textoNormal + 1, QFont::DemiBold);
    nombre.setStrikeOut(t.gestionada);
    p.setFont(nombre);
    p.setPen(QColor(kTintaRenovacion));
    const QRect l1(x, r.top() + 2, ancho, kAltoPrimera);
    p.drawText(l1, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(t.cliente, Qt::ElideRight, ancho));
    p.setFont(fuentePx(estilo::textoPequeno));
    p.setPen(QColor(estilo::gris));
    const QRect l2(x, r.top() + 2 + kAltoPrimera, ancho, 18);
    p.drawText(l2, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(t.detalle, Qt::ElideRight, ancho));
}

// The cases change font, pen, brush and render hints freely; the save and restore around the
// switch keep those changes from reaching the next line.
void ListaRenovaciones::pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const {
    const LineaRenovaciones& l = linea(i);
    p.save();
    const int x = r.left() + estilo::margen + estilo::huecoMargen;
    const int ancho = std::max(0, r.right() - estilo::huecoExtremo - x);
    switch (l.tipo) {
    case LineaRenovaciones::Tipo::renovacion:
        pintarRenovacion(p, i, r, encima.x() >= 0);
        break;
    case LineaRenovaciones::Tipo::nota: {
        p.setFont(fuentePx(estilo::textoPequeno));
        p.setPen(QColor(estilo::gris));
        // One line on its ruling, or wrapped from the top of the first one.
        const bool una = r.height() <= estilo::renglon;
        p.drawText(QRect(x, r.top() + (una ? 0 : 7), ancho, r.height() - (una ? 0 : 7)),
                   Qt::AlignLeft | (una ? Qt::AlignVCenter : Qt::AlignTop) | Qt::TextWordWrap, l.texto);
        break;
    }
    case LineaRenovaciones::Tipo::vacio: {
        QFont f = fuentePx(estilo::textoNormal);
        f.setItalic(true);
        p.setFont(f);
        p.setPen(QColor(estilo::gris));
        p.drawText(QRect(x, r.top(), ancho, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(l.texto, Qt::ElideRight, ancho));
        break;
    }
    case LineaRenovaciones::Tipo::titulo: {
        // Moved from line to viewport coordinates. Moving a null rectangle leaves it null, so the
        // tests below still tell a title without a button, whose text may then use the full
        // column.
        const QRect boton = rectBoton(i, r.width()).translated(r.topLeft());
        const int hasta = boton.isNull() ? x + ancho : boton.left() - 6;
        p.setFont(fuentePx(estilo::textoPequeno + 1, QFont::Bold));
        p.setPen(l.color);
        p.drawText(QRect(x, r.top(), std::max(0, hasta - x), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   elidirConCuenta(p.fontMetrics(), l.texto, std::max(0, hasta - x)));
        if (!boton.isNull()) {
            // The pointer position is relative to the line, so it is moved the same way as the
            // button before comparing them.
            if (boton.contains(encima + r.topLeft())) {
                QColor fondo = l.color;
                fondo.setAlpha(30);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(fondo);
                p.drawRoundedRect(boton.adjusted(0, 3, 0, -3), 12, 12);
            }
            p.setFont(fuentePx(estilo::textoNormal, QFont::DemiBold));
            p.setPen(l.color);
            p.drawText(boton, Qt::AlignCenter, l.valor);
        }
        break;
    }
    case LineaRenovaciones::Tipo::cifra: {
        if (encima.x() >= 0 && l.accion) {
            QColor realce(estilo::realce);
            realce.setAlpha(estilo::alfaRealce);
            p.fillRect(r, realce);
        }
        if (l.glifo)
            p.drawPixmap(r.left() + (estilo::margen - l.tamGlifo) / 2,
                         r.top() + (r.height() - l.tamGlifo) / 2,
                         pixmapIcono(l.glifo, l.color, l.tamGlifo, p.device()->devicePixelRatioF()));
        // The value is measured in its own font first and is never shortened; the label gives way.
        // In a column of 300 px, a value of 80 leaves the label 210.
        p.setFont(fuentePx(l.tamValor, l.pesoValor));
        const int anchoValor = p.fontMetrics().horizontalAdvance(l.valor);
        p.setPen(QColor(estilo::tinta));
        p.drawText(QRect(x, r.top(), ancho, r.height()), Qt::AlignRight | Qt::AlignVCenter, l.valor);
        p.setFont(fuentePx(estilo::textoNormal));
        // A colour that was never set is invalid in Qt, which here stands for the normal ink.
        p.setPen(l.colorTexto.isValid() ? l.colorTexto : QColor(estilo::tinta));
        const int w = std::max(0, ancho - anchoValor - 10);
        p.drawText(QRect(x, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(l.texto, Qt::ElideRight, w));
        break;
    }
    }
    p.restore();
}

// Decides by type which points respond: a figure anywhere if it has an action, a title just on its
// button, a renewal on its check box or, when its client exists, anywhere. Notes and placeholders
// do not respond.
bool ListaRenovaciones::tocable(int i, const QPoint& enFila) const {
    const LineaRenovaciones& l = linea(i);
    switch (l.tipo) {
    case LineaRenovaciones::Tipo::renovacion:
        return (l.conCheck && rectCasilla().contains(enFila)) || texto(i).conCliente;
    case LineaRenovaciones::Tipo::cifra:
        return bool(l.accion);
    case LineaRenovaciones::Tipo::titulo:
        return bool(l.accion) && rectBoton(i, viewport()->width()).contains(enFila);
    default:
        return false;
    }
}

void ListaRenovaciones::tocar(int i, const QPoint& enFila) {
    // The index is tested first because tocable looks the line up, which needs a valid one.
    if (i < 0 || i >= numeroFilas() || !tocable(i, enFila)) return;
    // The action may replace these lines: work on copies.
    const LineaRenovaciones l = linea(i);
    if (l.tipo != LineaRenovaciones::Tipo::renovacion) {
        if (l.accion) l.accion();
        return;
    }
    // The check box goes before the client, so a tap on it does not also open the file. The new
    // state is the opposite of the one in the cached texts, that is, of what the line shows.
    if (l.conCheck && rectCasilla().contains(enFila)) {
        marcarGestionada(l.renovacion, !texto(i).gestionada);
        return;
    }
    const QString clienteId = l.renovacion.poliza ? l.renovacion.poliza->s("clienteId") : QString();
    if (texto(i).conCliente) Nav::yo().abrirCliente(clienteId);
}

// The order counts: destinoPrincipal takes the last target, so the client's file must come after
// the check box. With no targets it gives -1.
QList<QRect> ListaRenovaciones::destinos(int i, int ancho) const {
    const LineaRenovaciones& l = linea(i);
    const int h = rectFila(i).height();
    switch (l.tipo) {
    case LineaRenovaciones::Tipo::renovacion: {
        QList<QRect> d;
        if (l.conCheck) d << rectCasilla();
        if (texto(i).conCliente) d << QRect(estilo::margen, 0, ancho - estilo::margen, h);
        return d;
    }
    case LineaRenovaciones::Tipo::cifra:
        return l.accion ? QList<QRect>{QRect(0, 0, ancho, h)} : QList<QRect>{};
    case LineaRenovaciones::Tipo::titulo:
        return l.accion ? QList<QRect>{rectBoton(i, ancho)} : QList<QRect>{};
    default:
        return {};
    }
}

// Puts the line into plain text, its parts joined by commas. Blank parts are left out, so a label
// without a value has no trailing comma, and a detail such as \"A · B\" becomes \"A, B\". The
// handled state is added as a word because on screen it shows just as a ticked box and a
// struck-out name.
QString ListaRenovaciones::textoFila(int i) const {
    const LineaRenovaciones& l = linea(i);
    if (l.tipo != LineaRenovaciones::Tipo::renovacion) {
        QStringList partes;
        for (const QString& t : {l.texto, l.valor})
            if (!t.trimmed().isEmpty()) partes << t.trimmed();
        return partes.join(QStringLiteral(", "));
    }
    const TextoFilaRenovacion& t = texto(i);
    QStringList partes{t.cliente};
    partes << t.detalle.split(QStringLiteral(" · "), Qt::SkipEmptyParts) << t.fecha << t.cuando;
    if (t.gestionada) partes << QStringLiteral("gestionada");
    return partes.join(QStringLiteral(", "));
}

// Over the check box, names the state of a handled renewal, or the action a tap would take on one
// still pending. Elsewhere there is no help.
QString ListaRenovaciones::ayuda(int i, const QPoint& enFila) const {
    const LineaRenovaciones& l = linea(i);
    if (l.tipo == LineaRenovaciones::Tipo::renovacion && l.conCheck && rectCasilla().contains(enFila))
        return texto(i).gestionada ? QStringLiteral("Gestionada") : QStringLiteral("Marcar como gestionada");
    return {};
}
