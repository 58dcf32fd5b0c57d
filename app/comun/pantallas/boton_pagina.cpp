#include "comun/pantallas/boton_pagina.h"

#include "comun/estilo.h"
#include "comun/pantallas/recursos.h"

#include <QKeyEvent>
#include <QToolButton>

namespace {

// Enter presses it as well as Space: from the keyboard a button is pressed with Enter.
class BotonPagina : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
            e->accept();
            click();
            return;
        }
        QToolButton::keyPressEvent(e);
    }
};

} // namespace

QToolButton* botonPagina(char32_t glifo, const QString& tooltip, std::function<void()> accion,
                         const QColor& color, QWidget* padre) {
    auto* b = new BotonPagina(padre);
    b->setAutoRaise(true);
    b->setIcon(icono(glifo, color.isValid() ? color : QColor(estilo::gris), estilo::iconoPagina));
    b->setIconSize(QSize(estilo::iconoPagina, estilo::iconoPagina));
    b->setFixedSize(estilo::botonPagina, estilo::botonPagina);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    // Reached with Tab, the button shows a ring in its colour: without it nobody working from
    // the keyboard could tell which one Enter would press.
    b->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 8px;"
                                    " background: transparent; }"
                                    "QToolButton:hover { background: rgba(0,0,0,18); }"
                                    "QToolButton:pressed { background: rgba(0,0,0,34); }"
                                    "QToolButton:focus { border-color: %1; }")
                         .arg((color.isValid() ? color : QColor(estilo::gris)).name()));
    if (accion) QObject::connect(b, &QToolButton::clicked, b, [accion = std::move(accion)] { accion(); });
    return b;
}
