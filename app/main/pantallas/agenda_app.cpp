#include "main/pantallas/agenda_app.h"

#include "comun/estilo.h"
#include "comun/pantallas/rueda.h"
#include "datos/almacen.h"
#include "main/arranque.h"
#include "main/pantallas/carpeta.h"

#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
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

QString AgendaApp::textoAgendaApartada(const QStringList& apartados, bool conServidor) {
    QString t =
        QStringLiteral("No se ha podido leer la agenda de este equipo. Los ficheros dañados no se han "
                       "borrado; se han apartado como:\n\n") +
        apartados.join(QLatin1Char('\n')) + QStringLiteral("\n\nLa agenda empieza vacía. ");
    t += conServidor ? QStringLiteral("Con la sincronización volverán los registros que tenga el servidor.")
                     : QStringLiteral("Guarde esos ficheros y pida ayuda para recuperarlos.");
    return t;
}

void AgendaApp::avisarAgendaApartada() {
    auto* caja =
        new QMessageBox(QMessageBox::Warning, kTitulo,
                        textoAgendaApartada(Almacen::yo().apartados(), !Almacen::yo().servidor().isEmpty()),
                        QMessageBox::Ok, this);
    caja->setObjectName(QStringLiteral("agendaApartada"));
    caja->setAttribute(Qt::WA_DeleteOnClose);
    caja->button(QMessageBox::Ok)->setText(QStringLiteral("Entendido"));
    // Not modal for the program: the desk is there and working behind it.
    caja->setWindowModality(Qt::WindowModal);
    caja->open();
}

AgendaApp::AgendaApp(const QStringList& argumentos, QWidget* padre)
    : QWidget(padre), m_carpeta(new Carpeta(this)) {
    Q_UNUSED(argumentos);
    // The wheel scrolls forms and pages; it changes a choice only once the keyboard is on it.
    FiltroRueda::instalar();
    setObjectName(QStringLiteral("agendaApp"));
    setWindowTitle(kTitulo);
    setPalette(paletaDe(palette(), QColor(estilo::escritorioArriba)));
    auto* capas = new QVBoxLayout(this);
    capas->setContentsMargins(0, 0, 0, 0);
    capas->setSpacing(0);
    capas->addWidget(m_carpeta);
    setFocusProxy(m_carpeta);
}

void AgendaApp::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_mostrada) return;
    m_mostrada = true;
    // Starting empty because the agenda could not be read is never silent; said once the window
    // is up, so that the start itself is not held (the window may be made before the agenda has
    // been read).
    if (!Almacen::yo().apartados().isEmpty()) QTimer::singleShot(0, this, &AgendaApp::avisarAgendaApartada);
    // Shown only once its first frame is drawn: the start-up is over.
    QTimer::singleShot(0, this, [] { terminarArranque(); });
}

void AgendaApp::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(estilo::escritorioArriba));
}
