#include "comun/pantallas/pagina.h"

#include "comun/estilo.h"
#include "comun/pantallas/rayado.h"
#include "comun/pantallas/recursos.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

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

} // namespace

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

void Pagina::setTitulo(const QString& titulo) {
    m_titulo = titulo;
    update(zonaTitulo());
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
}

void Pagina::resizeEvent(QResizeEvent*) {
    recolocar();
}

void Pagina::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setClipRect(e->rect());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRect h = papel();
    // Soft shadow: a few translucent sheets, each a little larger and lower.
    for (int i = estilo::sombraPagina; i >= 1; --i)
        rellenarHoja(p, h.adjusted(-i, -i + 2, i, i), m_izquierda,
                     QColor(0, 0, 0, 10 + 4 * (estilo::sombraPagina - i)));
    rellenarHoja(p, h, m_izquierda, QColor(estilo::papel));

    const int alto = altoCabecera();
    p.fillRect(QRect(h.left(), h.top() + alto - estilo::reglaCabecera, h.width(), estilo::reglaCabecera),
               m_color);

    const QRect t = zonaTitulo();
    if (t.intersects(e->rect()) && t.width() > 0) {
        const QFont f = fuenteSerif(estilo::tituloPagina, true);
        p.setFont(f);
        p.setPen(m_color);
        const QString visible = QFontMetrics(f).elidedText(m_titulo, Qt::ElideRight, t.width());
        p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, visible);
    }
}
