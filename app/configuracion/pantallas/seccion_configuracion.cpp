/*
 * Builds the settings screen as a book of one or two pages, each a scroll area over a ruled sheet
 * that stacks blocks from top to bottom. The general and companies blocks are created once in the
 * constructor, while the book, its pages, the dividers and the shortcut list are made again
 * whenever the width mode changes. That rebuild has to take both blocks out of the old sheets
 * before the book goes, since Qt deletes children with their parent. Refreshing goes straight to
 * the two blocks, and showing the synchronisation panel searches the current pages for the one
 * that contains it.
 */
#include "configuracion/pantallas/seccion_configuracion.h"

#include "comun/estilo.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/rayado.h"
#include "comun/pantallas/recursos.h"
#include "configuracion/pantallas/bloque_companias.h"
#include "configuracion/pantallas/bloque_general.h"
#include "configuracion/pantallas/panel_sincronizacion.h"
#include "configuracion/pantallas/piezas_configuracion.h"
#include "marco/pantallas/acciones.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The factory gives the screen no parent, so whoever calls it takes charge of its lifetime.
const RegistroPantalla kRegistro(QStringLiteral("configuracion"), [](bool ancho) -> PantallaPestana* {
    return new SeccionConfiguracion(ancho);
});

// The content of a page's list: ruled paper that scrolls with what is written on it.
class Hoja : public QWidget {
public:
    // Adding the pieces to the layout makes them children of the sheet, which then owns them.
    explicit Hoja(const QList<QWidget*>& piezas) {
        setObjectName(QStringLiteral("hoja"));
        auto* capa = new QVBoxLayout(this);
        capa->setContentsMargins(0, 4, 0, estilo::renglon);
        capa->setSpacing(0);
        for (QWidget* w : piezas)
            capa->addWidget(w);
        // The stretch takes any spare height, so short content stays at the top instead of
        // spreading over the page.
        capa->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(e->rect(), QColor(estilo::papel));
        pintarRayado(p, rect(), e->rect());
    }
};

// The keyboard shortcuts of the window, one per ruled line: the keys, then what they do.
QWidget* bloqueAtajos() {
    auto* bloque = new QWidget;
    bloque->setObjectName(QStringLiteral("atajos"));
    auto* capa = new QVBoxLayout(bloque);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    auto* sangria = new QWidget;
    auto* capaSangria = new QHBoxLayout(sangria);
    capaSangria->setContentsMargins(estilo::sangria, 0, estilo::huecoExtremo + 4, 0);
    capaSangria->addWidget(piezas::titulo(QStringLiteral("ATAJOS DE TECLADO")));
    capa->addWidget(sangria);
    const QFont negrita = fuentePx(estilo::textoNormal, QFont::DemiBold);
    // Measured in the same bold font as the key labels and fixed for every row, so the
    // descriptions start in one column; a wider key text would be cut.
    const int anchoTeclas =
        QFontMetrics(negrita).horizontalAdvance(QStringLiteral("Ctrl+Mayús+Tab, Ctrl+Re Pág")) + 8;
    for (const Atajo& a : atajosTeclado()) {
        auto* linea = new QWidget;
        linea->setObjectName(QStringLiteral("atajo"));
        linea->setFixedHeight(estilo::renglon);
        auto* h = new QHBoxLayout(linea);
        h->setContentsMargins(estilo::sangria, 0, estilo::huecoExtremo + 4, 0);
        h->setSpacing(12);
        auto* teclas = new QLabel(a.teclas);
        teclas->setObjectName(QStringLiteral("teclas"));
        teclas->setFont(negrita);
        teclas->setFixedWidth(anchoTeclas);
        auto* que = new QLabel(a.que);
        que->setObjectName(QStringLiteral("que"));
        que->setFont(fuentePx(estilo::textoNormal));
        // On a narrow page the description is cut rather than the page made wider.
        que->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(teclas);
        h->addWidget(que, 1);
        capa->addWidget(linea);
    }
    return bloque;
}

QScrollArea* desplazableCon(const QList<QWidget*>& piezas) {
    auto* s = new QScrollArea;
    s->setObjectName(QStringLiteral("desplazable"));
    s->setAccessibleName(QStringLiteral("Configuración"));
    s->setFrameShape(QFrame::NoFrame);
    // The sheet follows the width of the viewport, which matters because the horizontal bar is off
    // and anything wider could not be scrolled to with it.
    s->setWidgetResizable(true);
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s->setWidget(new Hoja(piezas));
    // One step of the wheel or arrow unit is one ruled line.
    s->verticalScrollBar()->setSingleStep(estilo::renglon);
    return s;
}

} // namespace

SeccionConfiguracion::SeccionConfiguracion(bool ancho, QWidget* padre)
    : PantallaPestana(padre), m_ancho(ancho), m_general(new BloqueGeneral), m_companias(new BloqueCompanias) {
    setObjectName(QStringLiteral("seccionConfiguracion"));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    // Must come after the layout is set, because the build adds the book through layout().
    construir();
}

SeccionConfiguracion::~SeccionConfiguracion() = default;

Libro* SeccionConfiguracion::libro() const {
    return m_libro;
}

PanelSincronizacion* SeccionConfiguracion::panel() const {
    return m_general->panel();
}

QScrollArea* SeccionConfiguracion::desplazable(int pagina) const {
    // In the one-page mode the list holds a single area, so page 1 fails 1 < 1 and gives null.
    return pagina >= 0 && pagina < m_desplazables.size() ? m_desplazables[pagina].data() : nullptr;
}

void SeccionConfiguracion::construir() {
    // The blocks move to the new pages; the old book goes without them.
    if (m_libro) {
        // Without a parent the blocks escape the deletion of the old sheet; left inside, they
        // would be destroyed and both member pointers would dangle.
        m_general->setParent(nullptr);
        m_companias->setParent(nullptr);
        // Deletion waits for the event loop, so the old book is hidden now to keep it from sharing
        // the layout with the new one.
        m_libro->hide();
        m_libro->deleteLater();
    }
    m_desplazables.clear();
    const QColor color = piezas::color();
    Pagina* izquierda = nullptr;
    Pagina* derecha = nullptr;
    if (m_ancho) {
        auto* s1 = desplazableCon({m_general});
        auto* s2 = desplazableCon({m_companias, piezas::divisoria(), bloqueAtajos()});
        m_desplazables << s1 << s2;
        izquierda = new Pagina(QStringLiteral("Configuración"), color, s1, {}, true);
        derecha = new Pagina(QStringLiteral("Compañías y ramos"), color, s2, {}, false);
    } else {
        auto* s = desplazableCon(
            {m_general, piezas::divisoria(), m_companias, piezas::divisoria(), bloqueAtajos()});
        m_desplazables << s;
        izquierda = new Pagina(QStringLiteral("Configuración"), color, s, {}, true);
    }
    // In the one-page mode the right page is passed as null.
    m_libro = new Libro(m_ancho, izquierda, derecha, this);
    layout()->addWidget(m_libro);
    m_libro->show();
    // Changing a widget's parent hides it, so blocks moved from an earlier book must be shown
    // again.
    m_general->show();
    m_companias->show();
}

void SeccionConfiguracion::refrescar() {
    m_general->refrescar();
    m_companias->refrescar();
}

// Rebuilds only on a real change; the new scroll areas start at the top, so the scroll position is
// not kept.
bool SeccionConfiguracion::fijarAncho(bool ancho) {
    if (ancho != m_ancho) {
        m_ancho = ancho;
        construir();
    }
    return true;
}

void SeccionConfiguracion::mostrarPanel() {
    for (QScrollArea* s : m_desplazables)
        if (s && s->widget() && s->widget()->isAncestorOf(panel())) {
            // Brings the sheet to its current size hint first, so that scrolling does not work
            // from a height that predates a change in the panel.
            s->widget()->adjustSize();
            s->ensureWidgetVisible(panel(), 0, 0);
        }
}
