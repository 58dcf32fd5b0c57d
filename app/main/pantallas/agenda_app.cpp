#include "main/pantallas/agenda_app.h"

#include "comun/estilo.h"
#include "main/pantallas/carpeta.h"

#include <QPainter>
#include <QVBoxLayout>

const QString AgendaApp::kTitulo = QStringLiteral("Agenda Señores Quelmar");

namespace {

// The accents of every control (selection, focus, links, checked boxes) come from the seed colour.
QPalette paletaDe(QPalette base, const QColor& semilla) {
    const QColor claro = semilla.lighter(135);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        base.setColor(g, QPalette::Highlight, g == QPalette::Active ? semilla : claro);
        base.setColor(g, QPalette::HighlightedText, Qt::white);
        base.setColor(g, QPalette::Link, semilla);
        base.setColor(g, QPalette::LinkVisited, semilla.darker(120));
    }
    return base;
}

} // namespace

AgendaApp::AgendaApp(const QStringList& argumentos, QWidget* padre)
    : QWidget(padre), m_carpeta(new Carpeta(this)) {
    Q_UNUSED(argumentos);
    setObjectName(QStringLiteral("agendaApp"));
    setWindowTitle(kTitulo);
    setPalette(paletaDe(palette(), QColor(estilo::escritorioArriba)));
    auto* capas = new QVBoxLayout(this);
    capas->setContentsMargins(0, 0, 0, 0);
    capas->setSpacing(0);
    capas->addWidget(m_carpeta);
    setFocusProxy(m_carpeta);
}

void AgendaApp::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(estilo::escritorioArriba));
}
