/*
 * Lays a page over a whole window and shows short-lived messages. HojaSuelta is a child of the
 * window, not of the widget that opened it, and watches the window's resize events to keep
 * covering it. avisoBreve shows an ordinary snack and then attaches a timer object that ends it
 * sooner.
 */
#include "secciones/pantallas/hoja_suelta.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <memory>

HojaSuelta::HojaSuelta(QWidget* sobre, Pagina* pagina) : QWidget(sobre->window()) {
    setObjectName(QStringLiteral("hojaSuelta"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(estilo::margenEscritorioEstrecho, estilo::margenEscritorioEstrecho,
                             estilo::margenEscritorioEstrecho, estilo::margenEscritorioAbajo);
    // Also places the first page: m_libro is still null then, and deleting null does nothing.
    cambiarPagina(pagina);
    parentWidget()->installEventFilter(this);
    colocar();
    show();
    raise();
}

void HojaSuelta::cambiarPagina(Pagina* pagina) {
    // Deleting the book also takes it out of the layout. Pointers to the previous page must not be
    // used after this.
    delete m_libro;
    m_pagina = pagina;
    m_libro = new Libro(false, pagina, nullptr, this);
    layout()->addWidget(m_libro);
}

void HojaSuelta::colocar() {
    if (parentWidget()) setGeometry(parentWidget()->rect());
}

bool HojaSuelta::eventFilter(QObject* o, QEvent* e) {
    // Qt does not resize a child along with its parent unless a layout does it, hence the filter.
    // The event itself is passed on.
    if (o == parentWidget() && e->type() == QEvent::Resize) colocar();
    return QWidget::eventFilter(o, e);
}

void HojaSuelta::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(estilo::escritorioArriba));
    g.setColorAt(1, QColor(estilo::escritorioAbajo));
    p.fillRect(rect(), g);
}

namespace {

// Ends the snack it belongs to after its own time.
class Breve : public QObject {
public:
    // A child of the snack that owns its timer: if the snack closes earlier, both go with it and
    // nothing fires on a deleted widget.
    Breve(QWidget* aviso, int ms) : QObject(aviso), m_t(Reloj::actual().crearTemporizador(false)) {
        connect(m_t.get(), &Temporizador::disparado, aviso, &QObject::deleteLater);
        m_t->iniciar(ms);
    }

private:
    std::unique_ptr<Temporizador> m_t;
};

} // namespace

void avisoBreve(QWidget* cualquiera, const QString& texto) {
    aviso(cualquiera, texto);
    QWidget* ventana = cualquiera ? cualquiera->window() : nullptr;
    if (!ventana) return;
    // The snack is found again by its text among the window's direct children. Another one still
    // open with the same text gets a timer too.
    for (Aviso* a : ventana->findChildren<Aviso*>(QString(), Qt::FindDirectChildrenOnly))
        if (a->texto() == texto) new Breve(a, 1000);
}
