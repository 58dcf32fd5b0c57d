/*
 * Shows one client's policies as painted cards, followed by the premium total and a limited number
 * of appointments. A refresh turns the stored records into cards and a flat list of rows, then
 * gives each row its height; painting, touch, help and spoken text all find their content through
 * the row's index. A single function places the parts of a card, so measuring, drawing and
 * touching agree. Card texts come from a cache shared by all clients, and their line breaks are
 * redone only for another width. Before a policy is edited or deleted, its record is looked up
 * again in the store.
 */
#include "seguros/pantallas/seguros_cliente.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/grupos_ramo.h"
#include "comun/pantallas/confirmar.h"
#include "comun/pantallas/pintura_agenda.h"
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "datos/config_defecto.h"
#include "marco/pantallas/acciones.h"
#include "seguros/datos_ficha.h"
#include "seguros/pantallas/editar_poliza.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 kTinta = 0x1F2A36;
constexpr quint32 kRojo = 0xC0392B;
constexpr quint32 kAzulVerdoso = 0x1F7A8C;
constexpr quint32 kGrisAnulada = 0x9AA3AD;
constexpr char32_t kAbrirFuera = 0xe89e; // open_in_new
constexpr int kMaxCitas = 15;

// The column: the margin line on the left, a gap on the right, a gap above every card.
constexpr int kDerecha = 10;
constexpr int kHueco = 8;
constexpr int kAbajo = 12;
// Inside a card: its margins, the gap between its parts, the branch icon.
constexpr int kDentroIzquierda = 12;
constexpr int kDentroArriba = 8;
constexpr int kDentroDerecha = 6;
constexpr int kDentroAbajo = 10;
constexpr int kEntre = 8;
constexpr int kIcono = 24;
constexpr int kBoton = estilo::botonPagina;

struct Fuentes {
    QFont titulo = fuentePx(estilo::textoNormal, QFont::Bold);
    QFont normal = fuentePx(estilo::textoNormal);
    QFont estado = fuentePx(11, QFont::Bold);
    QFont pequena = fuentePx(12);
    QFont pequenaNegrita = fuentePx(12, QFont::Bold);
    QFont cita = fuentePx(estilo::textoPequeno + 1);
    QFont vacio = [] {
        QFont f = fuentePx(estilo::textoNormal);
        f.setItalic(true);
        return f;
    }();
};

// Built at the first call and not with the program's statics, because Qt wants its application
// object to exist before fonts are made.
const Fuentes& fuentes() {
    static const Fuentes f;
    return f;
}

// Rounds up to the next ruled line, for y of zero or more. With a ruling of 30, 31 gives 60 while
// 30 stays 30.
int redondearAlRenglon(int y) {
    return (y + estilo::renglon - 1) / estilo::renglon * estilo::renglon;
}

QString textoVacio() {
    return QStringLiteral("Este cliente todavía no tiene seguros. Pulsa + para añadir uno.");
}

} // namespace

// --- TextoTarjeta -----------------------------------------------------------------------------

TextoTarjeta::TextoTarjeta(QList<QList<Trozo>> parrafos) : m_parrafos(std::move(parrafos)) {}

// Defined here, where QTextLayout is a complete type, as deleting the layouts held by unique_ptr
// requires.
TextoTarjeta::~TextoTarjeta() = default;

// An index out of range yields an empty paragraph from value, and so an empty string.
QString TextoTarjeta::texto(int i) const {
    QString t;
    for (const Trozo& x : m_parrafos.value(i))
        t += x.texto;
    return t;
}

// Breaks every paragraph into lines at this width and notes the total height. The layouts are left
// broken at that width, which is what pintar then draws; a repeated call with the same width costs
// nothing.
void TextoTarjeta::disponer(int ancho) const {
    ancho = std::max(1, ancho);
    if (ancho == m_anchoDispuesto) return;
    if (m_capas.empty()) {
        QTextOption opcion;
        opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (const QList<Trozo>& parrafo : m_parrafos) {
            QString texto;
            QList<QTextLayout::FormatRange> formatos;
            for (const Trozo& x : parrafo) {
                QTextLayout::FormatRange f;
                // Each run starts where the text gathered so far ends: runs of 5 and 2 characters
                // get start 0, length 5 and start 5, length 2. The append to texto must therefore
                // come after.
                f.start = int(texto.size());
                f.length = int(x.texto.size());
                f.format.setFont(x.fuente);
                f.format.setForeground(x.color);
                formatos.append(f);
                texto += x.texto;
            }
            // The layout's own font is that of the first run; an empty paragraph has none, so it
            // takes the normal font.
            auto capa = std::make_unique<QTextLayout>(texto, parrafo.isEmpty() ? fuentes().normal
                                                                               : parrafo.first().fuente);
            capa->setFormats(formatos);
            capa->setTextOption(opcion);
            m_capas.push_back(std::move(capa));
        }
    }
    // The same layouts broken again: the glyphs shaped the first time are kept.
    qreal y = 0;
    for (const auto& capa : m_capas) {
        capa->beginLayout();
        for (QTextLine linea = capa->createLine(); linea.isValid(); linea = capa->createLine()) {
            // The width has to be set before the height is read, since it decides what fits on the
            // line. y is not reset between paragraphs, so they stack up and can all be drawn from
            // one origin.
            linea.setLineWidth(ancho);
            linea.setPosition(QPointF(0, y));
            y += linea.height();
        }
        capa->endLayout();
    }
    m_anchoDispuesto = ancho;
    // Rounded up so that a fractional last line is not cut: 40.2 becomes 41.
    m_altos.insert(ancho, int(std::ceil(y)));
}

// A width measured before is answered from m_altos without touching the layouts, which may at that
// moment be broken for another width. That is why pintar calls disponer itself and does not count
// on an earlier call here.
int TextoTarjeta::alto(int ancho) const {
    ancho = std::max(1, ancho);
    const auto it = m_altos.constFind(ancho);
    if (it != m_altos.cend()) return *it;
    disponer(ancho);
    return m_altos.value(ancho);
}

void TextoTarjeta::pintar(QPainter& p, const QPointF& origen, int ancho) const {
    disponer(ancho);
    for (const auto& capa : m_capas)
        capa->draw(&p, origen);
}

// --- Tarjeta ----------------------------------------------------------------------------------

namespace {

// Gives two or three paragraphs: the title with its state, the detail if there is one, and the
// renewal.
QList<QList<TextoTarjeta::Trozo>> parrafosTarjeta(const TextosTarjeta& t) {
    const Fuentes& f = fuentes();
    // A copy, since the shared fonts must not keep the strike-out of a cancelled policy.
    QFont titulo = f.titulo;
    titulo.setStrikeOut(t.anulada);
    QList<TextoTarjeta::Trozo> primera{{t.titulo, titulo, QColor(t.anulada ? kGrisAnulada : kTinta)}};
    if (!t.estado.isEmpty()) {
        // No-break spaces hold the state to the last word of the title, so the two wrap together
        // where they fit on a line.
        primera.append({QStringLiteral("\u00a0\u00a0"), f.normal, QColor(kTinta)});
        primera.append({t.estado, f.estado, QColor(kRojo)});
    }
    QList<QList<TextoTarjeta::Trozo>> parrafos{primera};
    if (!t.detalle.isEmpty()) parrafos.append({{t.detalle, f.pequena, QColor(estilo::gris)}});
    parrafos.append({{t.renovacion, t.pronto ? f.pequenaNegrita : f.pequena,
                      QColor(t.pronto ? estilo::naranjaRenovaciones : estilo::gris)}});
    return parrafos;
}

} // namespace

namespace {

// What the cards of the policies lately shown were made from, by policy record. Records are
// replaced, never changed, so an entry holds while its record, the day, the warning days and the
// settings (which may move a branch to another group) are those it was made with.
struct HechoTarjeta {
    RegistroPtr poliza; // keeps the key's record alive
    QDate hoy;
    int diasAviso = 0;
    RegistroPtr config;
    TextosTarjeta textos;
    // Shared with the cards, so emptying the cache leaves the texts of cards still on show alive.
    std::shared_ptr<const TextoTarjeta> texto;
};

// Finds the texts of a policy, or makes them when there is no entry or it no longer holds. The
// reference is good only until the next call, which may clear or rearrange the table; the caller
// copies what it needs at once.
const HechoTarjeta& hechoTarjeta(const RegistroPtr& poliza, const QDate& hoy, int diasAviso) {
    static QHash<const Registro*, HechoTarjeta> hechos;
    const RegistroPtr config = Almacen::yo().porId(QString::fromLatin1(kIdConfig));
    const auto it = hechos.constFind(poliza.get());
    if (it != hechos.cend() && it->hoy == hoy && it->diasAviso == diasAviso && it->config == config)
        return *it;
    // Bounded: a few hundred cards; emptied whole rather than kept in order of use.
    if (it == hechos.cend() && hechos.size() >= 512) hechos.clear();
    HechoTarjeta h{poliza, hoy, diasAviso, config, textosTarjeta(*poliza, hoy, diasAviso), nullptr};
    h.texto = std::make_shared<const TextoTarjeta>(parrafosTarjeta(h.textos));
    // An outdated entry has the same key and is overwritten, so only records not yet in the table
    // make it grow.
    return *hechos.insert(poliza.get(), std::move(h));
}

} // namespace

Tarjeta::Tarjeta(RegistroPtr poliza, const QDate& hoy, int diasAviso) : m_poliza(std::move(poliza)) {
    const HechoTarjeta& h = hechoTarjeta(m_poliza, hoy, diasAviso);
    const TextosTarjeta& t = h.textos;
    m_anulada = t.anulada;
    m_borde = t.anulada ? QColor(kGrisAnulada) : QColor(grupoPorId(t.grupo).color);
    m_icono = iconoRamo(m_poliza->s("ramo")).codigo;
    m_texto = h.texto;
    // The order is a rule shared with piezas, pintarFila and tocar: 0 opens the link, 1 edits, 2
    // deletes.
    m_acciones = {t.ayudaEnlace, QStringLiteral("Modificar el seguro"), QStringLiteral("Eliminar el seguro")};
}

// --- SegurosCliente ---------------------------------------------------------------------------

SegurosCliente::SegurosCliente(RegistroPtr cliente, QWidget* padre) : ListaPintada(padre), m_id(cliente->id) {
    setObjectName(QStringLiteral("segurosCliente"));
    // The list takes the keyboard focus by Tab, not by a click.
    setFocusPolicy(Qt::TabFocus);
    refrescar();
}

QString SegurosCliente::sinSeguros() const {
    return m_tarjetas.isEmpty() ? textoVacio() : QString();
}

QStringList SegurosCliente::lineasCitas() const {
    return m_textosCitas;
}

// Rebuilds cards, texts and rows from the store, but returns early when the policies,
// appointments, settings and day are those of the last time. Records are replaced and not altered,
// so comparing the pointers is enough to notice an edit.
void SegurosCliente::refrescar() {
    const QDate hoy = soloDia(Reloj::actual().ahoraLocal()).date();
    const QList<RegistroPtr> polizas = polizasOrdenadas(m_id);
    const QList<RegistroPtr> citas = citasCliente(m_id, kMaxCitas);
    const RegistroPtr config = Almacen::yo().porId(QString::fromLatin1(kIdConfig));
    if (m_hecho && polizas == m_polizasVistas && citas == m_citas && config == m_configVista &&
        hoy == m_diaVisto)
        return;
    m_hecho = true;
    m_polizasVistas = polizas;
    m_configVista = config;
    m_diaVisto = hoy;

    const int diasAviso = polizas.isEmpty() ? 0 : Almacen::yo().diasAviso();
    m_tarjetas.clear();
    for (const RegistroPtr& p : polizas)
        m_tarjetas.append(std::make_shared<const Tarjeta>(p, hoy, diasAviso));
    const std::optional<double> total = totalPrimas(polizas);
    // Without a total the text stays empty, and that later keeps the total row out of the list.
    m_total = total ? textoTotalPrimas(*total) : QString();
    m_citas = citas;
    m_textosCitas.clear();
    for (const RegistroPtr& c : citas)
        m_textosCitas << lineaCita(*c);

    // The rows in the order shown. The index points into m_tarjetas for a card, and into both
    // m_citas and m_textosCitas for an appointment, so those two must be filled in the same order;
    // for the other kinds it is 0 and unused.
    m_filas.clear();
    for (int i = 0; i < m_tarjetas.size(); ++i)
        m_filas.push_back({Tipo::tarjeta, i});
    if (m_tarjetas.isEmpty()) m_filas.push_back({Tipo::vacio, 0});
    if (!m_total.isEmpty()) m_filas.push_back({Tipo::total, 0});
    if (!m_citas.isEmpty()) m_filas.push_back({Tipo::titulo, 0});
    for (int i = 0; i < m_citas.size(); ++i)
        m_filas.push_back({Tipo::cita, i});
    // Forced, because the rows are new even though the width may be the same.
    colocar(true);
}

// Gives every row its height. Unless forced, it does nothing when the width has not changed.
void SegurosCliente::colocar(bool siempre) {
    // Until the column has its width, the lines are only counted: laying the cards out at a width
    // they will never have would be wasted.
    const bool conAncho = viewport()->testAttribute(Qt::WA_Resized);
    // -1 stands for "no width yet"; it differs from any real width, so the first true one sets off
    // a proper layout.
    const int ancho = conAncho ? viewport()->width() : -1;
    if (!siempre && ancho == m_anchoColocado) return;
    m_anchoColocado = ancho;
    std::vector<int> altos;
    altos.reserve(m_filas.size());
    int y = 0;
    for (const Fila& f : m_filas) {
        int alto = 1;
        if (conAncho) {
            switch (f.tipo) {
            case Tipo::tarjeta:
                // bottom() is the last pixel inside the box, hence the one more. A box starting at
                // 8 and 60 high has its bottom at 67, and the row is 68 high, gap above included.
                alto = piezas(*m_tarjetas[f.indice], ancho).caja.bottom() + 1;
                break;
            case Tipo::vacio:
                // Measured with the font, width and wrapping that pintarFila draws with; change
                // both together. The height of 10000 just leaves the text room to wrap freely.
                alto = kHueco +
                       QFontMetrics(fuentes().vacio)
                           .boundingRect(QRect(0, 0, std::max(1, ancho - estilo::sangria - kDerecha), 10000),
                                         Qt::TextWordWrap, textoVacio())
                           .height() +
                       kHueco;
                break;
            case Tipo::total:
                // Down to a ruled line, so that the appointments below sit on the ruling.
                alto = redondearAlRenglon(y + kHueco + estilo::renglon - kHueco) - y;
                break;
            case Tipo::titulo:
                // One ruled line for the heading, after a gap of at least kHueco. With a ruling of
                // 30 and y at 120, 128 rounds up to 150; adding 30 puts the end at 180, so the row
                // is 60 high.
                alto = redondearAlRenglon(y + kHueco) + estilo::renglon - y;
                break;
            case Tipo::cita:
                alto = estilo::renglon;
                break;
            }
        }
        altos.push_back(alto);
        y += alto;
    }
    // A list ending in a card or in the empty message gets some room below. Total and appointment
    // rows already end on the ruling and are left alone.
    if (conAncho && !altos.empty() &&
        (m_filas.back().tipo == Tipo::tarjeta || m_filas.back().tipo == Tipo::vacio))
        altos.back() += kAbajo;
    fijarAltos(altos, true, false);
}

void SegurosCliente::resizeEvent(QResizeEvent* e) {
    ListaPintada::resizeEvent(e);
    // The width is read from the viewport, and a change of height alone stops at the early return
    // in colocar.
    colocar(false);
}

// Places the parts of a card for a row of this width, in coordinates relative to the row's top
// left corner. Callers that need list coordinates shift the result by the row's position.
SegurosCliente::Piezas SegurosCliente::piezas(const Tarjeta& t, int ancho) const {
    Piezas r;
    const int izquierda = estilo::sangria;
    // The card is never narrower than 200; in a column tighter than that it runs past the edge.
    const int derecha = std::max(izquierda + 200, ancho - kDerecha);
    const int arriba = kHueco + kDentroArriba;
    // The buttons are set from the right inwards, the last one first, and x ends one gap to the
    // left of button 0, where the text must stop. With a right edge of 390 and buttons of 32, they
    // start at 352, 312 and 272, and x ends at 264.
    int x = derecha - kDentroDerecha;
    for (int k = 2; k >= 0; --k) {
        x -= kBoton;
        r.acciones[k] = QRect(x, arriba, kBoton, kBoton);
        x -= kEntre;
    }
    r.icono = QRect(izquierda + kDentroIzquierda, arriba, kIcono, kIcono);
    const int texto = r.icono.right() + 1 + kEntre;
    const int anchoTexto = std::max(40, x - texto);
    r.texto = QRect(texto, arriba, anchoTexto, t.texto()->alto(anchoTexto));
    // The tallest of text, button and icon sets the height, so a card with a single short line
    // still has room for its buttons.
    const int alto = std::max({r.texto.height(), kBoton, kIcono}) + kDentroArriba + kDentroAbajo;
    r.caja = QRect(izquierda, kHueco, derecha - izquierda, alto);
    return r;
}

// Gives -1 when no row is of that kind and index.
int SegurosCliente::filaDe(Tipo tipo, int indice) const {
    for (size_t i = 0; i < m_filas.size(); ++i)
        if (m_filas[i].tipo == tipo && m_filas[i].indice == indice) return int(i);
    return -1;
}

QRect SegurosCliente::rectTexto(int tarjeta) const {
    const QRect fila = rectFila(filaDe(Tipo::tarjeta, tarjeta));
    // Tested before m_tarjetas is indexed, so that a card without a row does not reach the list.
    if (fila.isNull()) return {};
    return piezas(*m_tarjetas[tarjeta], fila.width()).texto.translated(fila.topLeft());
}

QRect SegurosCliente::rectAccion(int tarjeta, const QString& ayuda) const {
    const QRect fila = rectFila(filaDe(Tipo::tarjeta, tarjeta));
    if (fila.isNull()) return {};
    // The button is found by its help text, the same one the card holds in acciones; a text that
    // matches none gives an empty rectangle.
    const int k = int(m_tarjetas[tarjeta]->acciones().indexOf(ayuda));
    if (k < 0) return {};
    return piezas(*m_tarjetas[tarjeta], fila.width()).acciones[k].translated(fila.topLeft());
}

QRect SegurosCliente::rectCita(int cita) const {
    return rectFila(filaDe(Tipo::cita, cita));
}

// encima is relative to the row, like the rectangles of piezas, so the two are compared directly.
// A negative x lies on no part and lights up nothing.
void SegurosCliente::pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const {
    const Fila& f = m_filas[size_t(i)];
    const Fuentes& fu = fuentes();
    const int izquierda = r.left() + estilo::sangria;
    const int ancho = std::max(0, r.width() - estilo::sangria - kDerecha);
    switch (f.tipo) {
    case Tipo::tarjeta: {
        const Tarjeta& t = *m_tarjetas[f.indice];
        const Piezas z = piezas(t, r.width());
        p.save();
        p.translate(r.topLeft());
        p.setRenderHint(QPainter::Antialiasing);
        // Drawn a little smaller than its box: the 3 pixels free below leave room for the shadow,
        // which is shifted down by up to 2.
        const QRectF caja = QRectF(z.caja).adjusted(1, 0, -2, -3);
        QPainterPath carta;
        carta.addRoundedRect(caja, 6, 6);
        // A light shadow: two offset sheets, only where the translucent card does not cover them.
        QPainterPath fuera;
        fuera.addRect(QRectF(z.caja));
        p.save();
        p.setClipPath(fuera.subtracted(carta), Qt::IntersectClip);
        p.setPen(Qt::NoPen);
        for (int k = 2; k >= 1; --k) {
            // The farther sheet goes first with an alpha of 14, then the nearer one with 28; they
            // add up where they overlap, so the shadow fades outwards.
            p.setBrush(QColor(0, 0, 0, 14 * (3 - k)));
            p.drawRoundedRect(caja.translated(0, k), 6, 6);
        }
        p.restore();
        p.setPen(Qt::NoPen);
        p.setBrush(t.anulada() ? QColor(0x80, 0x80, 0x80, 31) : QColor(255, 255, 255, 179));
        p.drawPath(carta);
        p.save();
        // Clipped to the card's outline so that the 4 pixel band on the left follows the rounded
        // corners.
        p.setClipPath(carta, Qt::IntersectClip);
        p.fillRect(QRectF(caja.left(), caja.top(), 4, caja.height()), t.colorBorde());
        p.restore();
        // What the pointer or the keyboard is on.
        const QColor marca = conAlfa(estilo::realce, 2 * estilo::alfaRealce);
        if (z.texto.adjusted(-4, -3, 4, 3).contains(encima)) {
            p.setBrush(marca);
            p.drawRoundedRect(QRectF(z.texto).adjusted(-4, -3, 4, 3), 4, 4);
        }
        // Both arrays follow the order of acciones: open, edit, delete.
        const QColor colores[3] = {QColor(kAzulVerdoso), QColor(estilo::gris), QColor(kRojo)};
        const char32_t glifos[3] = {kAbrirFuera, glifo::editar, glifo::borrar};
        for (int k = 0; k < 3; ++k) {
            if (!z.acciones[k].contains(encima)) continue;
            p.setBrush(marca);
            p.drawRoundedRect(QRectF(z.acciones[k]).adjusted(2, 2, -2, -2), 4, 4);
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        pintarGlifo(p, t.icono(), t.anulada() ? QColor(kGrisAnulada) : QColor(estilo::colorClientes), z.icono,
                    kIcono);
        for (int k = 0; k < 3; ++k)
            pintarGlifo(p, glifos[k], colores[k], z.acciones[k], estilo::iconoPagina);
        // The width is the one piezas measured with, so the lines break as they did when the row
        // got its height.
        t.texto()->pintar(p, z.texto.topLeft(), z.texto.width());
        p.restore();
        break;
    }
    case Tipo::vacio:
        p.setFont(fu.vacio);
        p.setPen(QColor(estilo::gris));
        p.drawText(QRect(izquierda, r.top() + kHueco, ancho, r.height() - kHueco), Qt::TextWordWrap,
                   textoVacio());
        break;
    case Tipo::total:
        p.setFont(fu.titulo);
        p.setPen(QColor(estilo::tinta));
        // Written on the last ruled line of the row; whatever the rounding added stays as a gap
        // above. The heading below does the same.
        p.drawText(QRect(izquierda, r.bottom() + 1 - estilo::renglon, ancho, estilo::renglon),
                   Qt::AlignRight | Qt::AlignVCenter, m_total);
        break;
    case Tipo::titulo:
        pintarLinea(p, QRect(izquierda, r.bottom() + 1 - estilo::renglon, ancho, estilo::renglon),
                    QStringLiteral("CITAS"), fu.titulo, QColor(estilo::colorAgenda));
        break;
    case Tipo::cita:
        // An appointment is a single target, so the whole row lights up wherever the pointer is on
        // it.
        if (encima.x() >= 0) p.fillRect(r, conAlfa(estilo::realce, estilo::alfaRealce));
        pintarLinea(p, QRect(izquierda, r.top(), ancho, estilo::renglon), m_textosCitas[f.indice], fu.cita,
                    QColor(estilo::tinta));
        break;
    }
}

// The row as words, for a reader. The paragraphs of a card are joined by commas, and simplified
// turns the no-break spaces before the state into one plain space. A detail "A · B" is read as "A,
// B".
QString SegurosCliente::textoFila(int i) const {
    const Fila& f = m_filas[size_t(i)];
    switch (f.tipo) {
    case Tipo::tarjeta: {
        const TextoTarjeta& t = *m_tarjetas[f.indice]->texto();
        QStringList partes;
        for (int k = 0; k < t.parrafos().size(); ++k)
            // The dots between the parts are drawn; a reader pauses at a comma instead.
            if (const QString p = t.texto(k).simplified(); !p.isEmpty())
                partes << QString(p).replace(QStringLiteral(" · "), QStringLiteral(", "));
        return partes.join(QStringLiteral(", "));
    }
    case Tipo::vacio:
        return textoVacio();
    case Tipo::total:
        return m_total;
    case Tipo::titulo:
        return QStringLiteral("Citas");
    case Tipo::cita:
        return m_textosCitas[f.indice];
    }
    return {};
}

// k counts the rectangles of destinos: 0 is the card's text and has no name here, 1 to 3 are the
// buttons, hence k - 1.
QString SegurosCliente::nombreDestino(int i, int k) const {
    const Fila& f = m_filas[size_t(i)];
    if (f.tipo != Tipo::tarjeta || k < 1 || k > 3) return {};
    return m_tarjetas[f.indice]->acciones()[k - 1];
}

// Row i must be a card: its index is used in m_tarjetas without looking at the kind of row.
void SegurosCliente::eliminarFila(int i) {
    eliminar(m_tarjetas[m_filas[size_t(i)].indice]);
}

// The parts of a row that react, relative to the row. For a card the text comes first and the
// buttons after it, an order nombreDestino relies on; the message, total and heading rows have
// none.
QList<QRect> SegurosCliente::destinos(int i, int ancho) const {
    const Fila& f = m_filas[size_t(i)];
    if (f.tipo == Tipo::cita) return {QRect(0, 0, ancho, estilo::renglon)};
    if (f.tipo != Tipo::tarjeta) return {};
    const Piezas z = piezas(*m_tarjetas[f.indice], ancho);
    return {z.texto, z.acciones[0], z.acciones[1], z.acciones[2]};
}

// The icon and the gaps between the parts of a card do not react.
bool SegurosCliente::tocable(int i, const QPoint& enFila) const {
    for (const QRect& r : destinos(i, viewport()->width()))
        if (r.contains(enFila)) return true;
    return false;
}

QString SegurosCliente::ayuda(int i, const QPoint& enFila) const {
    const Fila& f = m_filas[size_t(i)];
    if (f.tipo != Tipo::tarjeta) return {};
    const Tarjeta& t = *m_tarjetas[f.indice];
    const Piezas z = piezas(t, viewport()->width());
    for (int k = 0; k < 3; ++k)
        if (z.acciones[k].contains(enFila)) return t.acciones()[k];
    return {};
}

void SegurosCliente::tocar(int i, const QPoint& enFila) {
    // A copy, since an action below can lead to a refresh that rebuilds m_filas.
    const Fila f = m_filas[size_t(i)];
    if (f.tipo == Tipo::cita) {
        // Held here: the list may be made again while the editor is open.
        const RegistroPtr c = m_citas[f.indice];
        ejecutarAccion(accion::editarCita, this, c);
        return;
    }
    if (f.tipo != Tipo::tarjeta) return;
    // Sharing ownership keeps the card alive while an editor or a question is open, even if a
    // refresh empties m_tarjetas.
    const std::shared_ptr<const Tarjeta> t = m_tarjetas[f.indice];
    const Piezas z = piezas(*t, viewport()->width());
    if (z.acciones[0].contains(enFila))
        abrirEnlacePoliza(this, t->poliza());
    else if (z.acciones[1].contains(enFila) || z.texto.contains(enFila))
        editar(t);
    else if (z.acciones[2].contains(enFila))
        eliminar(t);
}

void SegurosCliente::editar(const std::shared_ptr<const Tarjeta>& t) {
    // The card may show an older record, so the current one is fetched by its id; if it is gone or
    // marked as deleted, nothing opens.
    const RegistroPtr actual = Almacen::yo().porId(t->poliza()->id);
    if (!actual || actual->borrado) return;
    editarPoliza(this, actual->s("clienteId"), actual);
}

void SegurosCliente::eliminar(const std::shared_ptr<const Tarjeta>& t) {
    // Copied before the question is asked: t may refer to an element of m_tarjetas, which a
    // refresh could clear while the dialog is open.
    const RegistroPtr poliza = t->poliza();
    const TextosTarjeta textos = textosTarjeta(*poliza, Reloj::actual().hoy(), 0);
    if (!confirmar(this, textos.preguntaBorrar)) return;
    // Looked up after the answer, because the policy may have been deleted while the question was
    // on screen.
    const RegistroPtr actual = Almacen::yo().porId(poliza->id);
    if (actual && !actual->borrado) borrarPoliza(this, poliza->id);
}
