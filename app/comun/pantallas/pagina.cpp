#include "comun/pantallas/pagina.h"

#include "comun/estilo.h"
#include "comun/pantallas/franjas.h"
#include "comun/pantallas/rayado.h"
#include "comun/pantallas/recursos.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kHueco = 4; // between header buttons

void rellenarHoja(QPainter& p, const QRect& r, bool izquierda, const QColor& c) {
    // Rounded on the outer side only: the inner half is filled square.
    p.setBrush(c);
    p.drawRoundedRect(QRectF(r), estilo::radioPagina, estilo::radioPagina);
    const int mitad = r.width() / 2;
    const QRect interior = izquierda ? QRect(r.left() + mitad, r.top(), r.width() - mitad, r.height())
                                     : QRect(r.left(), r.top(), mitad, r.height());
    p.fillRect(interior, c);
}

// Alpha of the i-th shadow sheet (1 = the closest to the paper).
int alfaSombra(int i) {
    return 10 + 4 * (estilo::sombraPagina - i);
}

// The sheet with its shadow, as a stack of translucent rounded sheets under the paper. Only the
// corners are drawn that way (antialiased paths are dear on a page thousands of pixels high);
// the straight edges and the body are flat rectangles of the same colours.
void pintarHojaExacta(QPainter& p, const QRect& h, bool izquierda, const QRect& cerca) {
    // Each sheet is cut down to the neighbourhood of the corner being drawn: the same pixels
    // there, at a fraction of the cost of rasterising the whole sheet.
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = estilo::sombraPagina; i >= 1; --i)
        rellenarHoja(p, h.adjusted(-i, -i + 2, i, i).intersected(cerca), izquierda,
                     QColor(0, 0, 0, alfaSombra(i)));
    rellenarHoja(p, h.intersected(cerca), izquierda, QColor(estilo::papel));
    p.setRenderHint(QPainter::Antialiasing, false);
}

// The straight part of the shadow on one side of the sheet: at distance d from the paper the
// sheets d..s overlap. A strip of 64 pixels along the edge, to be tiled.
const QPixmap& tiraSombra(Qt::Edge lado) {
    static const auto hacer = [](Qt::Edge l) {
        const int s = estilo::sombraPagina, largo = 64;
        const bool vertical = l != Qt::BottomEdge;
        QImage img(vertical ? QSize(s, largo) : QSize(largo, s), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        for (int d = 1; d <= s; ++d) {
            double transparencia = 1;
            for (int i = d; i <= s; ++i)
                transparencia *= 1 - alfaSombra(i) / 255.0;
            const QColor c(0, 0, 0, int(std::lround(255 * (1 - transparencia))));
            const QRect linea = l == Qt::LeftEdge    ? QRect(s - d, 0, 1, largo)
                                : l == Qt::RightEdge ? QRect(d - 1, 0, 1, largo)
                                                     : QRect(0, d - 1, largo, 1);
            QPainter p(&img);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(linea, c);
        }
        return QPixmap::fromImage(img);
    };
    static const QPixmap izquierda = hacer(Qt::LeftEdge), derecha = hacer(Qt::RightEdge),
                         abajo = hacer(Qt::BottomEdge);
    return lado == Qt::LeftEdge ? izquierda : lado == Qt::RightEdge ? derecha : abajo;
}

} // namespace

void Pagina::pintarHoja(QPainter& p, const QRect& h, const QRect& zona, bool izquierda) const {
    const int s = estilo::sombraPagina, r = estilo::radioPagina;
    const int w = width();
    // Laid out for a left page; a right page is its mirror image.
    const auto espejo = [&](QRect q) {
        return izquierda ? q : QRect(w - q.x() - q.width(), q.y(), q.width(), q.height());
    };
    const QRect hoja = espejo(h); // in left-page coordinates
    const QRect esqSup(0, 0, s + r + 1, r + 3);
    const QRect esqInf(0, hoja.bottom() - r, s + r + 1, height() - (hoja.bottom() - r));
    for (const QRect& esq : {esqSup, esqInf}) {
        const QRect real = espejo(esq);
        if (!real.intersects(zona)) continue;
        p.save();
        p.setClipRect(real.intersected(zona));
        const int margen = 3 * r + 2 * s;
        pintarHojaExacta(p, h, izquierda, real.adjusted(-margen, -margen, margen, margen));
        p.restore();
    }
    // Straight shadow edges, tiled from small prepared strips (a column of 1-pixel spans
    // thousands high costs more than the paper itself).
    const QRect lado =
        espejo(QRect(hoja.left() - s, esqSup.bottom() + 1, s, esqInf.top() - esqSup.bottom() - 1));
    const QRect abajo = espejo(QRect(esqInf.right() + 1, hoja.bottom() + 1, w - esqInf.right() - 1, s));
    if (lado.intersects(zona))
        mosaicoPorFranjas(p, lado, tiraSombra(izquierda ? Qt::LeftEdge : Qt::RightEdge));
    if (abajo.intersects(zona)) mosaicoPorFranjas(p, abajo, tiraSombra(Qt::BottomEdge));
    const QRegion cuerpo = QRegion(h) - espejo(esqSup) - espejo(esqInf);
    for (const QRect& q : cuerpo)
        if (q.intersects(zona)) rellenarPorFranjas(p, q, QColor(estilo::papel));
}

Pagina::Pagina(const QString& titulo, const QColor& color, QWidget* cuerpo, const QList<QWidget*>& acciones,
               bool izquierda, QWidget* padre)
    : QWidget(padre), m_titulo(titulo), m_color(color), m_izquierda(izquierda), m_cuerpo(cuerpo),
      m_rayado(new Rayado(this)) {
    auto* capa = new QVBoxLayout(m_rayado);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    if (m_cuerpo) capa->addWidget(m_cuerpo);
    setAcciones(acciones);
    setMinimumSize(160, estilo::cabeceraDoble + estilo::renglon);
}

void Pagina::setSola(bool sola) {
    if (sola == m_sola) return;
    m_sola = sola;
    recolocar();
    update();
}

void Pagina::setTitulo(const QString& titulo, const QStringList& cortos) {
    m_titulo = titulo;
    m_cortos = cortos;
    update(zonaTitulo());
}

QString Pagina::tituloVisible() const {
    const int ancho = zonaTitulo().width();
    if (ancho <= 0) return {};
    const QFontMetrics fm(fuenteSerif(estilo::tituloPagina, true));
    QString ultimo = m_titulo;
    for (const QString& t : QStringList{m_titulo} + m_cortos) {
        if (fm.horizontalAdvance(t) <= ancho) return t;
        ultimo = t;
    }
    return fm.elidedText(ultimo, Qt::ElideRight, ancho);
}

void Pagina::setAcciones(const QList<QWidget*>& acciones) {
    qDeleteAll(m_acciones);
    m_acciones = acciones;
    for (QWidget* a : m_acciones) {
        a->setParent(this);
        a->show();
    }
    recolocar();
    update();
}

int Pagina::altoCabecera(int ancho, int acciones) {
    return ancho < estilo::anchoCabeceraDoble && acciones >= estilo::accionesCabeceraDoble
               ? estilo::cabeceraDoble
               : estilo::cabecera;
}

QRect Pagina::papel() const {
    const int s = estilo::sombraPagina;
    if (m_sola) return rect().adjusted(s, 0, -s, -s);
    return m_izquierda ? rect().adjusted(s, 0, 0, -s) : rect().adjusted(0, 0, -s, -s);
}

QRect Pagina::zonaTitulo() const {
    const QRect h = papel();
    const int alto = altoCabecera();
    const int pad = estilo::paddingCabecera;
    if (alto == estilo::cabeceraDoble) {
        const int linea = (estilo::cabeceraDoble - estilo::reglaCabecera) / 2;
        return QRect(h.left() + pad, h.top(), h.width() - 2 * pad, linea);
    }
    int derecha = h.right() - pad;
    if (!m_acciones.isEmpty()) derecha = m_acciones.first()->geometry().left() - kHueco;
    return QRect(h.left() + pad, h.top(), std::max(0, derecha - h.left() - pad),
                 alto - estilo::reglaCabecera);
}

void Pagina::recolocar() {
    const QRect h = papel();
    const int alto = altoCabecera();
    const int pad = estilo::paddingCabecera;
    const bool doble = alto == estilo::cabeceraDoble;
    const int lineaTitulo = doble ? (alto - estilo::reglaCabecera) / 2 : alto - estilo::reglaCabecera;
    // Actions right-aligned: on the title's line, or on a line of their own under it.
    const int yFila = doble ? h.top() + lineaTitulo : h.top();
    const int altoFila = doble ? alto - estilo::reglaCabecera - lineaTitulo : lineaTitulo;
    int x = h.right() + 1 - pad + kHueco;
    for (auto it = m_acciones.rbegin(); it != m_acciones.rend(); ++it) {
        QWidget* a = *it;
        const QSize s = a->sizeHint()
                            .expandedTo(a->minimumSize())
                            .boundedTo(a->maximumSize())
                            .boundedTo(QSize(h.width(), altoFila));
        x -= s.width() + kHueco;
        a->setGeometry(x, yFila + (altoFila - s.height()) / 2, s.width(), s.height());
    }
    m_rayado->setGeometry(h.left(), h.top() + alto, h.width(), std::max(0, h.height() - alto));
    // The body must not draw over the rounded outer corner at the bottom of the sheet.
    const QSize cuerpo = m_rayado->size();
    QRegion mascara(QRect(QPoint(0, 0), cuerpo));
    const int r = estilo::radioPagina;
    for (int k = 0; k < r && k < cuerpo.height(); ++k) {
        const double dy = r - k - 0.5;
        const int dentro = int(std::lround(r - std::sqrt(double(r * r) - dy * dy)));
        if (dentro <= 0) continue;
        const int y = cuerpo.height() - 1 - k;
        if (m_izquierda || m_sola) mascara -= QRect(0, y, dentro, 1);
        if (!m_izquierda || m_sola) mascara -= QRect(cuerpo.width() - dentro, y, dentro, 1);
    }
    m_rayado->setMask(mascara);
}

void Pagina::resizeEvent(QResizeEvent*) {
    recolocar();
}

void Pagina::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setClipRect(e->rect());
    p.setPen(Qt::NoPen);
    const QRect h = papel();
    if (m_sola) {
        // Each half as the outer side of a page: the left half as a left page's, the right half
        // as a right page's.
        const int mitad = width() / 2;
        for (const bool izquierda : {true, false}) {
            const QRect parte =
                izquierda ? QRect(0, 0, mitad, height()) : QRect(mitad, 0, width() - mitad, height());
            const QRect zona = e->rect().intersected(parte);
            if (zona.isEmpty()) continue;
            p.save();
            p.setClipRect(zona);
            pintarHoja(p, h, zona, izquierda);
            p.restore();
        }
    } else {
        pintarHoja(p, h, e->rect(), m_izquierda);
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    const int alto = altoCabecera();
    p.fillRect(QRect(h.left(), h.top() + alto - estilo::reglaCabecera, h.width(), estilo::reglaCabecera),
               m_color);

    const QRect t = zonaTitulo();
    if (t.intersects(e->rect()) && t.width() > 0) {
        p.setFont(fuenteSerif(estilo::tituloPagina, true));
        p.setPen(m_color);
        p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tituloVisible());
    }
}
