/*
 * Shows a passing message as a child of the window, with at most one action. The free functions
 * remove the message already there, build the new one, add its action if there is one and only
 * then show it. It ends by its timer, by replacement or by `ejecutarAccion`, which the button and
 * the shortcut share. `colocar` works out its place again when the window is resized or the button
 * is added.
 */
#include "comun/pantallas/aviso.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/recursos.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>

namespace {
constexpr int kMargenAbajo = 16;
constexpr int kMargenLados = 16;
constexpr quint32 kColorAccion = 0x8AB4F8; // legible on the dark message

Aviso* nuevoAviso(QWidget* cualquiera, const QString& texto) {
    QWidget* ventana = cualquiera ? cualquiera->window() : nullptr;
    if (!ventana) {
        qDebug() << "ui: aviso sin ventana:" << texto;
        return nullptr;
    }
    // Deleted at once rather than later, so its Ctrl+Z shortcut is gone before a new one is made:
    // two for the same keys would be ambiguous to Qt.
    for (Aviso* anterior : ventana->findChildren<Aviso*>(QString(), Qt::FindDirectChildrenOnly))
        delete anterior;
    return new Aviso(ventana, texto);
}

void mostrar(Aviso* a) {
    if (!a) return;
    a->show();
    a->raise();
}
} // namespace

void aviso(QWidget* cualquiera, const QString& texto) {
    mostrar(nuevoAviso(cualquiera, texto));
}

void aviso(QWidget* cualquiera, const QString& texto, const QString& accion, std::function<void()> alPulsar) {
    Aviso* a = nuevoAviso(cualquiera, texto);
    if (a) a->ponerAccion(accion, std::move(alPulsar));
    mostrar(a);
}

Aviso::Aviso(QWidget* ventana, const QString& texto)
    : QWidget(ventana), m_etiqueta(new QLabel(texto, this)),
      m_temporizador(Reloj::actual().crearTemporizador(false)) {
    setObjectName(QStringLiteral("aviso"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Markup in the text is shown as written.
    m_etiqueta->setTextFormat(Qt::PlainText);
    m_etiqueta->setWordWrap(true);
    m_etiqueta->setFont(fuentePx(estilo::textoNormal));
    QPalette pal = m_etiqueta->palette();
    pal.setColor(QPalette::WindowText, QColor(estilo::textoAviso));
    m_etiqueta->setPalette(pal);
    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(20, 12, 20, 12);
    capa->addWidget(m_etiqueta);
    ventana->installEventFilter(this);
    // `deleteLater` lets the timer finish its signal before the message that owns it goes.
    connect(m_temporizador.get(), &Temporizador::disparado, this, &QObject::deleteLater);
    m_temporizador->iniciar(estilo::msAviso);
    colocar();
}

// Defined here because `unique_ptr` needs the full `Temporizador` type, which the header only
// declares.
Aviso::~Aviso() = default;

QString Aviso::texto() const {
    return m_etiqueta->text();
}

void Aviso::ponerAccion(const QString& accion, std::function<void()> alPulsar) {
    // A second action is ignored; the first keeps its button and callback.
    if (m_boton) return;
    m_accion = std::move(alPulsar);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_boton = new BotonPapel(accion, QColor(kColorAccion), BotonPapel::Tipo::texto, 0, this);
    m_boton->setObjectName(QStringLiteral("accionAviso"));
    m_boton->setAccessibleName(accion + QStringLiteral(" (Ctrl+Z)"));
    m_boton->setToolTip(accion + QStringLiteral(" (Ctrl+Z)"));
    // Pressing it must not take the keyboard from the field being typed in.
    m_boton->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(m_boton);
    connect(m_boton, &QPushButton::clicked, this, &Aviso::ejecutarAccion);
    // While the message shows, Ctrl+Z anywhere in its window does the same (a text field with
    // the keyboard keeps Ctrl+Z for its own undo).
    auto* atajo = new QShortcut(QKeySequence::Undo, this);
    atajo->setContext(Qt::WindowShortcut);
    connect(atajo, &QShortcut::activated, this, &Aviso::ejecutarAccion);
    colocar();
}

void Aviso::ejecutarAccion() {
    if (!m_accion) return;
    // The member is emptied before the call, so a second press finds nothing to run.
    const std::function<void()> accion = std::exchange(m_accion, {});
    // Out of the window first: what the action does may show a message of its own, which
    // replaces (deletes) the ones it finds there.
    hide();
    setParent(nullptr);
    deleteLater();
    accion();
}

void Aviso::colocar() {
    QWidget* v = parentWidget();
    if (!v) return;
    const int anchoLibre = std::max(120, v->width() - 2 * kMargenLados);
    // The 40 is the layout's two side margins of 20, with 2 pixels to spare.
    const int anchoTexto = m_etiqueta->fontMetrics().horizontalAdvance(m_etiqueta->text()) + 40 + 2 +
                           (m_boton ? m_boton->sizeHint().width() + layout()->spacing() : 0);
    const int ancho = std::min({anchoTexto, estilo::anchoMaxAviso, anchoLibre});
    // A layout without height-for-width answers -1; the size hint then serves.
    const int alto =
        layout()->heightForWidth(ancho) > 0 ? layout()->heightForWidth(ancho) : sizeHint().height();
    // In a window of 800 by 400, a message of 300 by 44 lands at x = 250, y = 340.
    setGeometry((v->width() - ancho) / 2, v->height() - kMargenAbajo - alto, ancho, alto);
}

bool Aviso::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && e->type() == QEvent::Resize) colocar();
    // The resize is only watched: the base returns false, so the window still handles it.
    return QWidget::eventFilter(o, e);
}

void Aviso::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(estilo::fondoAviso));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}
