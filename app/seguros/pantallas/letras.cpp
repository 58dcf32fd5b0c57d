#include "seguros/pantallas/letras.h"

#include "comun/estilo.h"
#include "comun/pantallas/recursos.h"
#include "seguros/listado_clientes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
constexpr int kAncho = 26;
constexpr int kRadio = 6;
} // namespace

class CeldasLetras : public QWidget {
public:
    explicit CeldasLetras(Letras* indice) : m_indice(indice) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    int alto() const { return std::max(1, height() / int(letrasIndice().size())); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int h = alto();
        const QColor verde(estilo::colorClientes);
        QColor tenue = verde;
        tenue.setAlpha(31); // 12 %
        const QFont f = fuentePx(h >= 16 ? 12 : 9, QFont::Bold);
        p.setFont(f);
        const QStringList& letras = letrasIndice();
        const QPainterPath& celda = forma(width(), h);
        for (int i = 0; i < letras.size(); ++i) {
            const QRectF r(0, i * h, width(), h);
            const bool elegida = letras[i] == m_indice->seleccion();
            p.fillPath(celda.translated(0, r.top()), elegida ? verde : tenue);
            p.setPen(elegida ? QColor(Qt::white) : verde);
            p.drawText(r, Qt::AlignCenter, letras[i]);
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const int i = int(e->position().y()) / alto();
        const QStringList& letras = letrasIndice();
        if (i >= 0 && i < letras.size() && rect().contains(e->position().toPoint()))
            m_indice->tocar(letras[i]);
    }

private:
    // The outline of a cell at the top, rounded on the left only (the right half is a plain
    // rectangle). Every cell has it, lower down; merging the two shapes is not cheap, so it is
    // made again only for another size.
    const QPainterPath& forma(int ancho, int alto) {
        if (m_tamForma != QSize(ancho, alto)) {
            const QRectF r(0, 0, ancho, alto);
            QPainterPath camino;
            camino.addRoundedRect(r.adjusted(0, 0.5, 0, -0.5), kRadio, kRadio);
            camino.addRect(r.adjusted(r.width() / 2, 0.5, 0, -0.5));
            camino.setFillRule(Qt::WindingFill);
            m_forma = camino.simplified();
            m_tamForma = QSize(ancho, alto);
        }
        return m_forma;
    }

    Letras* m_indice;
    QPainterPath m_forma;
    QSize m_tamForma;
};

Letras::Letras(std::function<void(const QString&)> alTocar, QWidget* padre)
    : QScrollArea(padre), m_alTocar(std::move(alTocar)) {
    setObjectName(QStringLiteral("letras"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar would take the whole width: when the cells do not fit, the wheel scrolls them.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(kAncho);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setWidget(new CeldasLetras(this));
    widget()->setAutoFillBackground(false);
}

int Letras::altoCelda(int disponible) {
    return std::clamp(disponible / int(letrasIndice().size()), 12, 26);
}

void Letras::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    const int h = altoCelda(viewport()->height());
    widget()->resize(kAncho, h * int(letrasIndice().size()));
}

void Letras::fijarSeleccion(const QString& letra) {
    if (letra == m_seleccion) return;
    m_seleccion = letra;
    widget()->update();
}

QRect Letras::rectLetra(const QString& letra) const {
    const int i = int(letrasIndice().indexOf(letra));
    if (i < 0) return {};
    const int h = static_cast<CeldasLetras*>(widget())->alto();
    return QRect(0, i * h, kAncho, h);
}

void Letras::tocar(const QString& letra) {
    if (m_alTocar) m_alTocar(letra);
}
