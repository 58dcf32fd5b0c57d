#include "comun/pantallas/pintura_agenda.h"

#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/recursos.h"

#include <QPainter>

namespace {
const QString kEscudo = QStringLiteral("🛡 ");
const QString kTarta = QStringLiteral("🎂 ");
} // namespace

void pintarGlifo(QPainter& p, char32_t glifo, const QColor& color, const QRect& r, int tam) {
    if (!glifo) return;
    const QPixmap pm = pixmapIcono(glifo, color, tam);
    p.drawPixmap(r.left() + (r.width() - tam) / 2, r.top() + (r.height() - tam) / 2, pm);
}

int pintarLinea(QPainter& p, const QRect& r, const QString& texto, const QFont& f, const QColor& color,
                bool tachado, bool medir) {
    QRect zona = r;
    QStringView resto = texto;
    char32_t glifo = 0;
    if (texto.startsWith(kEscudo)) {
        glifo = glifo::escudo;
        resto = resto.mid(kEscudo.size());
    } else if (texto.startsWith(kTarta)) {
        glifo = glifo::tarta;
        resto = resto.mid(kTarta.size());
    }
    // Fonts are shared, not copied: a copy changed here would be a new font to resolve every time.
    const QFont* fuente = &f;
    QFont tachada;
    if (tachado) {
        tachada = f;
        tachada.setStrikeOut(true);
        fuente = &tachada;
    }
    const QFontMetrics fm(*fuente);
    if (glifo) {
        const int tam = fm.height();
        pintarGlifo(p, glifo, color, QRect(zona.left(), zona.top(), tam, zona.height()), tam);
        zona.setLeft(zona.left() + tam + 3);
    }
    if (zona.width() <= 0) return zona.left() - r.left();
    // Every measure shapes the text again, and a month of cells has hundreds of lines: the
    // ellipsis alone (the text itself when it fits), and the width only when asked for.
    const QString visible = fm.elidedText(resto.toString(), Qt::ElideRight, zona.width());
    p.setFont(*fuente);
    p.setPen(color);
    // Drawn at its baseline: the rectangle form lays the text out again for every line.
    const int base = zona.top() + (zona.height() - fm.height()) / 2 + fm.ascent();
    p.drawText(QPoint(zona.left(), base), visible);
    return medir ? zona.left() - r.left() + fm.horizontalAdvance(visible) : 0;
}

const FuentesAgenda& fuentesAgenda() {
    static const FuentesAgenda f{fuentePx(estilo::textoNormal),
                                 fuentePx(estilo::textoNormal, QFont::Bold),
                                 fuentePx(estilo::textoPequeno),
                                 fuentePx(estilo::textoNormal + 1, QFont::Bold),
                                 fuentePx(estilo::textoCelda),
                                 fuentePx(estilo::textoCelda, QFont::Bold),
                                 fuentePx(estilo::textoPequeno + 1, QFont::Bold),
                                 fuentePx(estilo::textoPequeno, QFont::Bold)};
    return f;
}

QColor conAlfa(quint32 rgb, int alfa) {
    QColor c(rgb);
    c.setAlpha(alfa);
    return c;
}
