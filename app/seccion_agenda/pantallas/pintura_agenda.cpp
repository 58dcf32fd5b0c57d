/*
 * Draws icon glyphs and single lines of text for the agenda. pintarLinea swaps a leading shield or
 * cake emoji for a glyph drawn by pintarGlifo, then cuts the rest to the room left.
 */
#include "seccion_agenda/pantallas/pintura_agenda.h"

#include "comun/glifos.h"
#include "comun/pantallas/recursos.h"

#include <QPainter>

namespace {
const QString kEscudo = QStringLiteral("🛡 ");
const QString kTarta = QStringLiteral("🎂 ");
} // namespace

void pintarGlifo(QPainter& p, char32_t glifo, const QColor& color, const QRect& r, int tam) {
    // Zero means no glyph and draws nothing.
    if (!glifo) return;
    const QPixmap pm = pixmapIcono(glifo, color, tam);
    p.drawPixmap(r.left() + (r.width() - tam) / 2, r.top() + (r.height() - tam) / 2, pm);
}

int pintarLinea(QPainter& p, const QRect& r, const QString& texto, const QFont& f, const QColor& color,
                bool tachado) {
    QRect zona = r;
    QString resto = texto;
    char32_t glifo = 0;
    if (texto.startsWith(kEscudo)) {
        glifo = glifo::escudo;
        resto = texto.mid(kEscudo.size());
    } else if (texto.startsWith(kTarta)) {
        glifo = glifo::tarta;
        resto = texto.mid(kTarta.size());
    }
    // The glyph takes the height of the font, so it grows with the text beside it.
    const int tamGlifo = QFontMetrics(f).height();
    if (glifo) {
        pintarGlifo(p, glifo, color, QRect(zona.left(), zona.top(), tamGlifo, zona.height()), tamGlifo);
        zona.setLeft(zona.left() + tamGlifo + 3);
    }
    QFont fuente = f;
    fuente.setStrikeOut(tachado);
    p.setFont(fuente);
    p.setPen(color);
    const QFontMetrics fm(fuente);
    const QString visible = fm.elidedText(resto, Qt::ElideRight, std::max(0, zona.width()));
    p.drawText(zona, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, visible);
    // Counts the glyph and its gap too: a glyph of 16, the gap of 3 and text of 50 give 69.
    return zona.left() - r.left() + fm.horizontalAdvance(visible);
}

QColor conAlfa(quint32 rgb, int alfa) {
    QColor c(rgb);
    c.setAlpha(alfa);
    return c;
}
