/*
 * Builds a focusable box with a text and an icon, followed by a clear button, and turns input on
 * them into signals. Mouse and key events arrive at the box rather than at this widget, so an
 * event filter on the box translates them into tocado or tecleado, while the button's click is
 * connected straight to borrado. No signal changes the text or the button here: the owner responds
 * through setTexto and setBorrable.
 */
#include "comun/pantallas/selector.h"

#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/caja.h"
#include "comun/pantallas/recursos.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

Selector::Selector(const QString& etiqueta, const QColor& color, char32_t glifo, QWidget* padre)
    : QWidget(padre), m_caja(new Caja(etiqueta, color, this)), m_texto(new QLabel(m_caja)),
      m_cruz(new QToolButton(this)) {
    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(2);
    capa->addWidget(m_caja, 1);
    capa->addWidget(m_cruz, 0, Qt::AlignBottom);

    auto* linea = new QHBoxLayout;
    linea->setContentsMargins(0, 0, 0, 0);
    // Values are shown literally, even when they contain markup characters.
    m_texto->setTextFormat(Qt::PlainText);
    m_texto->setFont(fuentePx(estilo::textoNormal));
    m_texto->setMinimumHeight(26);
    QPalette pal = m_texto->palette();
    pal.setColor(QPalette::WindowText, QColor(estilo::tinta));
    m_texto->setPalette(pal);
    auto* dibujo = new QLabel(m_caja);
    dibujo->setPixmap(pixmapIcono(glifo, QColor(estilo::gris), 18));
    linea->addWidget(m_texto, 1);
    linea->addWidget(dibujo);
    m_caja->capa()->addLayout(linea);
    m_caja->setCursor(Qt::PointingHandCursor);
    // Needed for the key branch of eventFilter: a box without focus gets no key events.
    m_caja->setFocusPolicy(Qt::StrongFocus);
    m_caja->installEventFilter(this);

    m_cruz->setAutoRaise(true);
    m_cruz->setIcon(icono(glifo::cerrar, QColor(estilo::gris), 16));
    m_cruz->setIconSize(QSize(16, 16));
    m_cruz->setFixedSize(26, 26);
    m_cruz->setToolTip(QStringLiteral("Vaciar"));
    m_cruz->setObjectName(QStringLiteral("vaciar"));
    // The button shows only an icon, so its spoken name includes the label to tell several
    // selectors on a form apart.
    m_cruz->setAccessibleName(QStringLiteral("Vaciar ") + etiqueta);
    m_cruz->setFocusPolicy(Qt::TabFocus);
    // The cross keeps its room when hidden, so the box does not change width.
    QSizePolicy sp = m_cruz->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    m_cruz->setSizePolicy(sp);
    // A new selector offers no clearing until setBorrable(true) is called.
    m_cruz->hide();
    connect(m_cruz, &QToolButton::clicked, this, &Selector::borrado);
}

QString Selector::texto() const {
    return m_texto->text();
}
void Selector::setTexto(const QString& texto) {
    m_texto->setText(texto);
}
bool Selector::borrable() const {
    // Asks for the button's own hidden state: isVisible would also be false whenever the selector
    // or its window is not on screen.
    return !m_cruz->isHidden();
}
void Selector::setBorrable(bool si) {
    m_cruz->setVisible(si);
}

bool Selector::eventFilter(QObject* o, QEvent* e) {
    if (o == m_caja) {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            // The position is in the box's coordinates; a release dragged outside the box does not
            // count as a click.
            if (m->button() == Qt::LeftButton && m_caja->rect().contains(m->position().toPoint())) {
                emit tocado();
                return true;
            }
        } else if (e->type() == QEvent::KeyPress) {
            const auto* tecla = static_cast<QKeyEvent*>(e);
            const int k = tecla->key();
            if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) {
                emit tocado();
                return true;
            }
            const QString t = tecla->text();
            // Ctrl and Alt combinations are left alone so that shortcuts still work. The keypad
            // modifier is not excluded, so digits from the numeric keypad count as well.
            if (t.size() == 1 && t.at(0).isDigit() &&
                !(tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                emit tecleado(t);
                // Returning true ends the event here, so the box never handles a key that was
                // already turned into a signal.
                return true;
            }
        }
    }
    // Everything else, including a release of another button, continues to the box.
    return QWidget::eventFilter(o, e);
}
