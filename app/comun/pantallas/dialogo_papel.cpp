/*
 * Shows a modal card of paper, either over a visible window or as a plain dialog. The constructor
 * picks the mode once, and m_anfitrion records it: when set, the dialog is a frameless translucent
 * window kept to the host's geometry, which paints the veil and shadow and rejects on a press
 * outside the card. When null, those steps are skipped and the dialog is an ordinary
 * paper-coloured window. pieDialogo adds the usual pair of buttons to a card.
 */
#include "comun/pantallas/dialogo_papel.h"

#include "comun/estilo.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/franjas.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The sheet itself: paper with rounded corners and a soft shadow around it.
class Tarjeta : public QWidget {
public:
    explicit Tarjeta(QWidget* padre) : QWidget(padre) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(estilo::papel));
        p.drawRoundedRect(QRectF(rect()), estilo::radioDialogo, estilo::radioDialogo);
    }
};

} // namespace

// The parent is the top-level window of the context, not the context itself, so the veil covers
// the whole window even when a small inner widget asks.
DialogoPapel::DialogoPapel(QWidget* contexto) : QDialog(contexto ? contexto->window() : nullptr) {
    QWidget* ventana = contexto ? contexto->window() : nullptr;
    m_tarjeta = new Tarjeta(this);
    // Everything on the card sits on paper: scroll areas, lists and editors included.
    QPalette pal = m_tarjeta->palette();
    // Set on the card, from which its children inherit the colours unless they set their own.
    for (auto rol : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
        pal.setColor(rol, QColor(estilo::papel));
    pal.setColor(QPalette::WindowText, QColor(estilo::tinta));
    pal.setColor(QPalette::Text, QColor(estilo::tinta));
    pal.setColor(QPalette::ButtonText, QColor(estilo::tinta));
    m_tarjeta->setPalette(pal);
    auto* capa = new QVBoxLayout(this);
    if (ventana && ventana->isVisible()) {
        // Only a visible window becomes the host; a hidden one is still the parent, but there is
        // nothing on screen to cover.
        m_anfitrion = ventana;
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
        capa->setContentsMargins(estilo::margenBarrera, estilo::margenBarrera, estilo::margenBarrera,
                                 estilo::margenBarrera);
        // Centred, the card keeps its preferred size instead of stretching over the veil; the
        // space left around it is what a press can dismiss.
        capa->addWidget(m_tarjeta, 0, Qt::AlignCenter);
        // The host's moves and resizes reach eventFilter through this, so the veil can follow it.
        ventana->installEventFilter(this);
        cubrirAnfitrion();
    } else {
        capa->setContentsMargins(0, 0, 0, 0);
        capa->addWidget(m_tarjeta);
        QPalette fondo = palette();
        fondo.setColor(QPalette::Window, QColor(estilo::papel));
        setPalette(fondo);
    }
    setModal(true);
}

// The room is measured on the host if there is one, else on the primary screen, else on a fixed
// 1024 by 768. The margin comes off both sides, and the result never falls below 200 by 160, so on
// a very small window the card may be given more than really fits.
QSize DialogoPapel::espacioMaximo() const {
    QSize s;
    if (m_anfitrion)
        s = m_anfitrion->size();
    else if (const QScreen* pantalla = QGuiApplication::primaryScreen())
        s = pantalla->availableSize();
    else
        s = QSize(1024, 768);
    return (s - QSize(2 * estilo::margenBarrera, 2 * estilo::margenBarrera)).expandedTo(QSize(200, 160));
}

// Converts the host's corner to global coordinates because the dialog is a window of its own, not
// placed inside the host.
void DialogoPapel::cubrirAnfitrion() {
    if (!m_anfitrion) return;
    setGeometry(QRect(m_anfitrion->mapToGlobal(QPoint(0, 0)), m_anfitrion->size()));
}

void DialogoPapel::showEvent(QShowEvent* e) {
    // Repeated at showing, since the host may have moved between construction and exec.
    cubrirAnfitrion();
    QDialog::showEvent(e);
}

bool DialogoPapel::eventFilter(QObject* o, QEvent* e) {
    // Only watches: the event still goes on to the host, as the base filter's result is returned.
    if (o == m_anfitrion && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) cubrirAnfitrion();
    return QDialog::eventFilter(o, e);
}

namespace {

// Room the card's shadow takes around it: left and right, above, below.
constexpr int kSombraLado = 6, kSombraArriba = 3, kSombraAbajo = 9;

// The card's shadow on the veil: six translucent rounded sheets, each a little larger and lower.
// Drawn once per size of card and kept: rasterised at every paint, sheets the height of a form
// cost more than everything else the dialog paints.
QPixmap sombraTarjeta(const QSize& tarjeta, qreal escala) {
    static QHash<QString, QPixmap> hechas;
    // The scale is part of the key, so the same card on a screen with another pixel ratio gets its
    // own sharp pixmap.
    const QString clave = QStringLiteral("%1x%2@%3").arg(tarjeta.width()).arg(tarjeta.height()).arg(escala);
    if (auto it = hechas.constFind(clave); it != hechas.cend()) return *it;
    // A card that changes size leaves one entry per size; at eight the cache is emptied whole,
    // which bounds memory at the cost of a few redraws.
    if (hechas.size() >= 8) hechas.clear();
    // In logical pixels: a card of 300 by 200 needs 312 by 212. The pixmap itself is larger by the
    // scale.
    const QSize tam = tarjeta + QSize(2 * kSombraLado, kSombraArriba + kSombraAbajo);
    QPixmap pm(tam * escala);
    pm.setDevicePixelRatio(escala);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRect t(QPoint(kSombraLado, kSombraArriba), tarjeta);
    // From the largest and faintest to the smallest and darkest: at i = 6 the alpha is 8 and the
    // sheet reaches 6 to the sides, 3 above and 9 below, which is just the room the constants
    // give; at i = 1 the alpha is 23. Being translucent they add up, so the shadow darkens towards
    // the card. Changing the reach here means changing the constants.
    for (int i = 6; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 8 + 3 * (6 - i)));
        p.drawRoundedRect(QRectF(t.adjusted(-i, -i + 3, i, i + 3)), estilo::radioDialogo + i,
                          estilo::radioDialogo + i);
    }
    p.end();
    hechas.insert(clave, pm);
    return pm;
}

} // namespace

void DialogoPapel::paintEvent(QPaintEvent*) {
    if (!m_anfitrion) return;
    QPainter p(this);
    QColor velo(estilo::barrera);
    velo.setAlpha(estilo::alfaBarrera);
    rellenarPorFranjas(p, rect(), velo);
    const QRect t = m_tarjeta->geometry();
    // The pixmap starts above and to the left of the card by the shadow's room, so that the sheets
    // line up with it.
    pixmapPorFranjas(p, t.topLeft() - QPoint(kSombraLado, kSombraArriba),
                     sombraTarjeta(t.size(), p.device()->devicePixelRatioF()));
}

void DialogoPapel::mousePressEvent(QMouseEvent* e) {
    // The position and the card's geometry are both in the dialog's coordinates. Without a veil
    // there is no outside to press, so the press goes to the base class.
    if (m_anfitrion && !m_tarjeta->geometry().contains(e->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(e);
}

PieDialogo pieDialogo(DialogoPapel& d, QBoxLayout* capa, const QColor& color, const QString& textoSi,
                      const QString& nombreSi) {
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    auto* cancelar =
        new BotonPapel(QStringLiteral("Cancelar"), color, BotonPapel::Tipo::texto, 0, d.tarjeta());
    auto* si = new BotonPapel(textoSi, color, BotonPapel::Tipo::relleno, 0, d.tarjeta());
    cancelar->setObjectName(QStringLiteral("cancelar"));
    si->setObjectName(nombreSi);
    fila->addWidget(cancelar);
    fila->addWidget(si);
    capa->addLayout(fila);
    QObject::connect(cancelar, &QPushButton::clicked, &d, &QDialog::reject);
    return {cancelar, si};
}
