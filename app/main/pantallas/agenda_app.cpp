/*
 * Wraps a single Carpeta in the root view and steps in at two moments: when the view is first
 * shown and when its window is asked to close. showEvent puts the view on its window as event
 * filter and, the first time, queues the notices about damaged files. eventFilter then answers the
 * window's Close events with puedeCerrar and swallows the event when the answer is no. The state
 * of the agenda is read from the Almacen singleton when needed; this class keeps only two flags,
 * against repeated notices and nested questions.
 */
#include "main/pantallas/agenda_app.h"

#include "comun/estilo.h"
#include "comun/pantallas/rueda.h"
#include "configuracion/copia_agenda.h"
#include "datos/almacen.h"
#include "escritorio/escritorio.h"
#include "main/pantallas/carpeta.h"

#include <QEvent>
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
    // The Disabled group is left as it came in base, so disabled controls do not take the accent.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        // A selection in a window without the focus is drawn in the lighter tone; lighter(135)
        // multiplies the HSV value by 1.35.
        base.setColor(g, QPalette::Highlight, g == QPalette::Active ? semilla : claro);
        base.setColor(g, QPalette::HighlightedText, Qt::white);
        base.setColor(g, QPalette::Link, semilla);
        base.setColor(g, QPalette::LinkVisited, semilla.darker(120));
    }
    return base;
}

} // namespace

// Works from its arguments alone and never touches the store. Each set-aside file gets its own
// line, and conServidor picks the closing advice: records can come back from a server only if one
// is configured.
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
    // open() returns at once and the box outlives this method, so it lives on the heap and deletes
    // itself when closed.
    caja->setAttribute(Qt::WA_DeleteOnClose);
    caja->button(QMessageBox::Ok)->setText(QStringLiteral("Entendido"));
    // Not modal for the program: the desk is there and working behind it.
    caja->setWindowModality(Qt::WindowModal);
    caja->open();
}

QString AgendaApp::textoCopiaAbierta(const QString& danado) {
    return QStringLiteral("La agenda estaba dañada; se ha abierto la copia anterior. El fichero dañado se "
                          "ha guardado como ") +
           danado +
           QStringLiteral("\n\nLos cambios hechos después de esa copia están en ese fichero: guárdelo y pida "
                          "ayuda si los echa en falta.");
}

void AgendaApp::avisarCopiaAbierta() {
    auto* caja = new QMessageBox(QMessageBox::Warning, kTitulo,
                                 textoCopiaAbierta(Almacen::yo().danadoApartado()), QMessageBox::Ok, this);
    caja->setObjectName(QStringLiteral("copiaAbierta"));
    caja->setAttribute(Qt::WA_DeleteOnClose);
    caja->button(QMessageBox::Ok)->setText(QStringLiteral("Entendido"));
    caja->setWindowModality(Qt::WindowModal);
    caja->open();
}

// Returns true without a question when no save has failed or the store has no file. Otherwise the
// retry below decides, and only if that fails too is the user asked.
bool AgendaApp::puedeCerrar() {
    Almacen& a = Almacen::yo();
    if (a.errorGuardado().isEmpty() || a.fichero().isEmpty()) return true;
    // The disk may have room again by now.
    a.guardarYa();
    if (a.esperarGuardado()) return true;
    // Each pass builds the box again, so the message carries the current save error. A chooser
    // that fails or is cancelled, or a copy that fails, comes back to the question; the ways out
    // are quitting, staying, or a copy that was written.
    for (;;) {
        QMessageBox caja(QMessageBox::Warning, kTitulo,
                         QStringLiteral("No se puede guardar la agenda: ") + a.errorGuardado() +
                             QStringLiteral(".\n\nSi sale ahora, se perderán los cambios hechos desde "
                                            "que dejó de guardarse. Puede guardar una copia de la agenda "
                                            "en otra carpeta (otro disco, un lápiz USB) antes de salir."),
                         QMessageBox::NoButton, this);
        caja.setObjectName(QStringLiteral("cerrarSinGuardar"));
        QPushButton* copiar =
            caja.addButton(QStringLiteral("Guardar una copia en otra carpeta…"), QMessageBox::AcceptRole);
        QPushButton* salir =
            caja.addButton(QStringLiteral("Salir sin guardar"), QMessageBox::DestructiveRole);
        QPushButton* seguir = caja.addButton(QStringLiteral("No salir"), QMessageBox::RejectRole);
        copiar->setObjectName(QStringLiteral("copiarAlCerrar"));
        salir->setObjectName(QStringLiteral("salirSinGuardar"));
        seguir->setObjectName(QStringLiteral("noSalir"));
        // Enter and Escape both land on staying, so a stray key cannot discard the unsaved
        // changes.
        caja.setDefaultButton(seguir);
        caja.setEscapeButton(seguir);
        caja.exec();
        if (caja.clickedButton() == salir) return true;
        // Whatever is neither quitting nor copying counts as staying.
        if (caja.clickedButton() != copiar) return false;

        const auto elegida =
            Escritorio::elegirCarpeta(QStringLiteral("Elige dónde guardar la copia de la agenda"));
        // The chooser has three outcomes: ok false is an error to report, ok without a value is a
        // cancel, and ok with a value is the folder to copy into.
        if (!elegida.ok) {
            QMessageBox::warning(this, kTitulo,
                                 QStringLiteral("No se ha podido abrir el selector de carpetas: ") +
                                     elegida.error);
            continue;
        }
        if (!elegida.valor) continue; // the user cancelled the chooser: back to the question
        QString error;
        const QString ruta = copiaEn(*elegida.valor, &error);
        // An empty path means that the copy failed, with the reason in error.
        if (ruta.isEmpty()) {
            QMessageBox fallo(QMessageBox::Warning, kTitulo,
                              QStringLiteral("No se ha podido guardar la copia: ") + error, QMessageBox::Ok,
                              this);
            fallo.setObjectName(QStringLiteral("copiaAlCerrarFallida"));
            fallo.exec();
            continue;
        }
        QMessageBox hecha(QMessageBox::Information, kTitulo, QStringLiteral("Copia guardada en:\n") + ruta,
                          QMessageBox::Ok, this);
        hecha.setObjectName(QStringLiteral("copiaAlCerrarHecha"));
        hecha.button(QMessageBox::Ok)->setText(QStringLiteral("Salir"));
        // Once the copy exists, the program may close however this box is dismissed.
        hecha.exec();
        return true;
    }
}

bool AgendaApp::eventFilter(QObject* objeto, QEvent* e) {
    // puedeCerrar runs dialogs with their own event loop, in which another Close can arrive;
    // m_preguntando keeps a second question from opening on top of the first.
    if (e->type() == QEvent::Close && objeto == window() && !m_preguntando) {
        m_preguntando = true;
        const bool cerrar = puedeCerrar();
        m_preguntando = false;
        if (!cerrar) {
            // Both steps are needed: ignore() tells Qt that the close was refused, and returning
            // true keeps the window's own handler from seeing the event and accepting it.
            e->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(objeto, e);
}

AgendaApp::AgendaApp(const QStringList& argumentos, QWidget* padre)
    : QWidget(padre), m_carpeta(new Carpeta(this)) {
    Q_UNUSED(argumentos);
    // The wheel scrolls forms and pages; it changes a choice only once the keyboard is on it.
    FiltroRueda::instalar();
    setObjectName(QStringLiteral("agendaApp"));
    setWindowTitle(kTitulo);
    // Children inherit the palette, so setting it here gives the desk and everything in it the
    // same accents.
    setPalette(paletaDe(palette(), QColor(estilo::escritorioArriba)));
    auto* capas = new QVBoxLayout(this);
    capas->setContentsMargins(0, 0, 0, 0);
    capas->setSpacing(0);
    capas->addWidget(m_carpeta);
    // Focus given to this view goes on to the desk.
    setFocusProxy(m_carpeta);
}

void AgendaApp::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The window that holds the view (the program's, or this one in tests): closing it while
    // the agenda cannot be saved asks first.
    window()->removeEventFilter(this);
    // Done at every show, since the view may have been placed in another window meanwhile; taking
    // the filter off first keeps it installed once.
    window()->installEventFilter(this);
    // The filter is renewed at each show, but the notices below belong to the first one only.
    if (m_mostrada) return;
    m_mostrada = true;
    if (!Almacen::yo().danadoApartado().isEmpty())
        QTimer::singleShot(0, this, &AgendaApp::avisarCopiaAbierta);
    // Starting empty because the agenda could not be read is never silent; said once the window
    // is up, so that the start itself is not held (the window may be made before the agenda has
    // been read).
    if (!Almacen::yo().apartados().isEmpty()) QTimer::singleShot(0, this, &AgendaApp::avisarAgendaApartada);
}

void AgendaApp::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(estilo::escritorioArriba));
}
