/*
 * Keeps a table from tab id to the function that makes its screen, and builds screens from it.
 * registrarPantalla changes the table and crearPantalla reads it, falling back to a page that
 * holds only the title when no maker gives a screen.
 */
#include "main/pantallas/pantalla_pestana.h"

#include "main/pantallas/estilo_provisional.h"

#include <QHash>
#include <QPainter>

namespace {

QHash<QString, FabricaPantalla>& fabricas() {
    // Filled by static registrations while the library loads: made on first use.
    static QHash<QString, FabricaPantalla> f;
    return f;
}

// The screen of a tab whose section is not there yet: a page with the tab's title alone.
class PantallaTitulo : public PantallaPestana {
public:
    explicit PantallaTitulo(const Pestana& p) : m_pestana(p) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(prov::kPapel);
        p.drawRoundedRect(rect(), 6, 6);
        const QColor color = QColor::fromRgb(m_pestana.color);
        QFont f(QStringLiteral("Georgia"));
        f.setStyleHint(QFont::Serif);
        f.setPixelSize(19);
        f.setBold(true);
        p.setFont(f);
        p.setPen(color);
        const QRect cabecera(16, 0, width() - 32, 54);
        p.drawText(cabecera, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(m_pestana.etiqueta, Qt::ElideRight, cabecera.width()));
        p.fillRect(QRect(0, 54, width(), 3), color);
    }

private:
    Pestana m_pestana;
};

} // namespace

// An empty `fabrica` removes the entry instead of storing it. The previous maker is returned,
// empty if there was none, so passing it back here restores the earlier state.
FabricaPantalla registrarPantalla(const QString& id, FabricaPantalla fabrica) {
    FabricaPantalla previa = fabricas().value(id);
    if (fabrica)
        fabricas().insert(id, std::move(fabrica));
    else
        fabricas().remove(id);
    return previa;
}

// Never returns null: a missing maker and a maker that returns null both end in the title page.
PantallaPestana* crearPantalla(const Pestana& p, bool ancho) {
    const FabricaPantalla f = fabricas().value(p.id);
    if (f)
        if (PantallaPestana* pantalla = f(ancho)) return pantalla;
    return new PantallaTitulo(p);
}
