/*
 * Lays out one page line from up to three widgets and, when it was given an action, makes the
 * whole line behave like a button. Mouse and key handlers run the action, while hover and keyboard
 * focus set flags that paintEvent turns into a wash over the line. Without an action, mouse and
 * key events pass to the base class and nothing is painted.
 */
#include "comun/pantallas/renglon.h"

#include "comun/estilo.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextDocumentFragment>

Renglon::Renglon(QWidget* margen, QWidget* contenido, std::function<void()> alTocar, QWidget* extremo,
                 QWidget* padre)
    : QWidget(padre), m_margen(margen), m_contenido(contenido), m_extremo(extremo),
      m_alTocar(std::move(alTocar)) {
    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(0, 0, estilo::huecoExtremo, 0);
    capa->setSpacing(0);
    auto* columna = new QWidget(this);
    columna->setFixedWidth(estilo::margen);
    auto* capaMargen = new QHBoxLayout(columna);
    capaMargen->setContentsMargins(0, 0, 0, 0);
    // Adding a widget to a layout gives it the layout's widget as parent, so the margin widget
    // ends up owned by this column, and the content and right end by the line itself. Each of the
    // three may be null.
    if (m_margen) capaMargen->addWidget(m_margen, 0, Qt::AlignCenter);
    capa->addWidget(columna);
    capa->addSpacing(estilo::huecoMargen);
    if (m_contenido)
        capa->addWidget(m_contenido, 1);
    else
        capa->addStretch(1);
    if (m_extremo) capa->addWidget(m_extremo);
    setMinimumHeight(estilo::renglon);
    if (m_alTocar) {
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab but not by click, so clicking a line does not take the keyboard from the
        // control that has it.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
    }
}

bool Renglon::event(QEvent* e) {
    // Polish comes before the first showing, when the labels added after construction can be read;
    // a name set by then is respected. The name is built once, so labels changed later do not
    // alter it.
    if (e->type() == QEvent::Polish && accessibleName().isEmpty() && (focusPolicy() & Qt::TabFocus) &&
        m_contenido) {
        QStringList textos;
        for (QLabel* l : m_contenido->findChildren<QLabel*>()) {
            // Rich text is reduced to its plain words, so that no tags are read out.
            const QString t = l->textFormat() == Qt::PlainText || !Qt::mightBeRichText(l->text())
                                  ? l->text()
                                  : QTextDocumentFragment::fromHtml(l->text()).toPlainText();
            if (!t.trimmed().isEmpty()) textos << t.simplified();
        }
        // findChildren gives descendants only, so content that is itself a label is added here.
        if (auto* l = qobject_cast<QLabel*>(m_contenido); l && !l->text().trimmed().isEmpty())
            textos.prepend(l->text().simplified());
        setAccessibleName(textos.join(QStringLiteral(", ")));
    }
    return QWidget::event(e);
}

void Renglon::mousePressEvent(QMouseEvent* e) {
    if (m_alTocar && e->button() == Qt::LeftButton) {
        m_pulsado = true;
        // The base class would ignore the press and let it travel on to the parent.
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void Renglon::mouseReleaseEvent(QMouseEvent* e) {
    // Cleared on every release, so a press dragged off the line is cancelled and cannot pair with
    // a later release.
    const bool era = m_pulsado;
    m_pulsado = false;
    if (m_alTocar && era && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        // The action may well remove this line: copy it first.
        auto accion = m_alTocar;
        // This object may be gone once the call returns, so no member may be used after it.
        accion();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void Renglon::keyPressEvent(QKeyEvent* e) {
    if (m_alTocar && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        // Copied for the same reason as in mouseReleaseEvent: the action may destroy this line
        // while it runs.
        auto accion = m_alTocar;
        accion();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Renglon::enterEvent(QEnterEvent* e) {
    m_encima = true;
    if (m_alTocar) update();
    QWidget::enterEvent(e);
}

void Renglon::leaveEvent(QEvent* e) {
    m_encima = false;
    if (m_alTocar) update();
    QWidget::leaveEvent(e);
}

void Renglon::focusInEvent(QFocusEvent* e) {
    // Only a line reached with the keyboard is marked; a window opening gives focus too.
    m_focoTeclado = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(e);
}

void Renglon::focusOutEvent(QFocusEvent* e) {
    m_focoTeclado = false;
    update();
    QWidget::focusOutEvent(e);
}

void Renglon::paintEvent(QPaintEvent*) {
    if (!m_alTocar || (!m_encima && !m_focoTeclado)) return;
    // A faint wash under the pointer (or the keyboard focus) shows that the line answers.
    QPainter p(this);
    QColor c(estilo::realce);
    c.setAlpha(estilo::alfaRealce);
    p.fillRect(rect(), c);
}
