/*
 * Shows the pending appointment reminders as a card and announces new ones through the tray and to
 * screen readers. The reminders live in AvisosCitas: its cambiados signal rebuilds the lines from
 * pendientes(), and its nuevos signal sends the announcement. The buttons do not edit the lines
 * themselves; they postpone or discard in AvisosCitas. The constructor only builds the card and
 * connects the signals, so empezar has to be called to start the reminders.
 */
#include "seccion_agenda/pantallas/panel_avisos.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "seccion_agenda/pantallas/editar_cita.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

// Greatest width of the card; colocar makes it narrower when the parent has less room.
constexpr int kAncho = 440;
constexpr int kMargenDerecho = 16;
constexpr int kArriba = 8;

// The program's icon, or a plain agenda-blue square when the window has none (the tray needs one).
QIcon iconoBandeja() {
    QIcon i = QApplication::windowIcon();
    if (!i.isNull()) return i;
    QPixmap p(32, 32);
    // A new pixmap has undefined contents, so it is cleared first; the corners outside the rounded
    // square stay transparent.
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setBrush(QColor(estilo::colorAgenda));
    pintor.setPen(Qt::NoPen);
    pintor.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    pintor.setPen(QPen(Qt::white, 3));
    pintor.drawLine(QPointF(9, 12), QPointF(23, 12));
    pintor.drawLine(QPointF(9, 19), QPointF(19, 19));
    return QIcon(p);
}

// Lines repeat the same captions, so `accesible` carries the appointment's text to tell the
// buttons apart for a screen reader.
BotonPapel* boton(const QString& texto, const QString& nombre, const QString& accesible, QWidget* padre,
                  BotonPapel::Tipo tipo = BotonPapel::Tipo::texto) {
    auto* b = new BotonPapel(texto, QColor(estilo::colorAgenda), tipo, 0, padre);
    b->setObjectName(nombre);
    b->setAccessibleName(accesible);
    // Reached with Tab; showing the card or clicking it leaves the keyboard where it was.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

PanelAvisos::PanelAvisos(QWidget* padre) : QWidget(padre), m_lineas(new QVBoxLayout) {
    setObjectName(QStringLiteral("panelAvisos"));
    setAccessibleName(QStringLiteral("Avisos de citas"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(14, 10, 14, 10);
    capa->setSpacing(4);
    auto* titulo = new QLabel(QStringLiteral("Avisos"), this);
    titulo->setObjectName(QStringLiteral("tituloAvisos"));
    titulo->setFont(fuenteSerif(estilo::textoNormal + 1));
    QPalette pal = titulo->palette();
    pal.setColor(QPalette::WindowText, QColor(estilo::colorAgenda));
    titulo->setPalette(pal);
    capa->addWidget(titulo);
    m_lineas->setSpacing(2);
    // Hands m_lineas to the outer layout. rehacer empties only this inner one, so the heading
    // stays.
    capa->addLayout(m_lineas);
    hide();
    // Connected before empezar can run, so that the first reminders already find the card
    // listening.
    connect(&m_avisos, &AvisosCitas::cambiados, this, &PanelAvisos::rehacer);
    connect(&m_avisos, &AvisosCitas::nuevos, this, &PanelAvisos::notificar);
}

PanelAvisos::~PanelAvisos() = default;

// The tray icon is made before the reminders start, so the first notification can use it. A second
// call does not make a second icon.
void PanelAvisos::empezar() {
    if (!m_bandeja && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_bandeja = new QSystemTrayIcon(iconoBandeja(), this);
        m_bandeja->setToolTip(QStringLiteral("Agenda Señores Quelmar"));
        const auto traerVentana = [this] {
            QWidget* w = window();
            // Clears only the minimised flag, so a maximised window comes back maximised.
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
            w->raise();
            w->activateWindow();
        };
        connect(m_bandeja, &QSystemTrayIcon::messageClicked, this, traerVentana);
        connect(m_bandeja, &QSystemTrayIcon::activated, this, traerVentana);
        m_bandeja->show();
    }
    m_avisos.empezar();
}

// With today the 23rd, "Reunión" on the 24th at 09:30 gives "mañana 09:30 · Reunión"; if it lasts
// all day, the hour is left out. Days beyond yesterday and tomorrow show the short date.
QString PanelAvisos::textoLinea(const AvisoCita& a, const QDate& hoy) {
    const QDate d = a.inicio.date();
    QString cuando;
    if (d == hoy)
        cuando = QStringLiteral("hoy");
    else if (d == hoy.addDays(1))
        cuando = QStringLiteral("mañana");
    else if (d == hoy.addDays(-1))
        cuando = QStringLiteral("ayer");
    else
        cuando = fDiaCorto(d);
    // A subject from another computer may be of any length: a line shows its start.
    constexpr qsizetype kLargoTitulo = 120;
    // Also turns line breaks into spaces, which keeps one line per reminder in the notification. A
    // subject of blanks alone becomes "Cita".
    QString titulo = a.titulo.simplified();
    if (titulo.isEmpty()) titulo = QStringLiteral("Cita");
    // A subject of 121 characters becomes 119 plus the ellipsis, 120 in all; one of exactly 120
    // stays whole.
    if (titulo.size() > kLargoTitulo) titulo = titulo.left(kLargoTitulo - 1) + QStringLiteral("…");
    // Both values go in with one arg call, so a "%1" typed in a subject is shown as it is and not
    // filled in.
    if (a.todoElDia) return QStringLiteral("%1 · %2").arg(cuando, titulo);
    return QStringLiteral("%1 %2 · %3").arg(cuando, a.inicio.toString(QStringLiteral("HH:mm")), titulo);
}

// Rebuilds every line from the pending list instead of comparing old and new, then hides the card
// or places and shows it.
void PanelAvisos::rehacer() {
    while (QLayoutItem* item = m_lineas->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The line may hold the button whose click led here, so it disappears now but is
            // deleted only once control is back in the event loop.
            w->hide();
            w->deleteLater();
        }
        // takeAt passes the item to the caller, and deleting it does not delete its widget.
        delete item;
    }
    const QList<AvisoCita>& lista = m_avisos.pendientes();
    const QDate hoy = Reloj::actual().hoy();
    for (qsizetype k = 0; k < lista.size() && k < kLineasVisibles; ++k) {
        // A copy, because the "Abrir" button keeps it after the pending list has changed.
        const AvisoCita a = lista[k];
        auto* linea = new QWidget(this);
        linea->setObjectName(QStringLiteral("lineaAviso"));
        linea->setProperty("clave", a.clave());
        // The text on a line of its own, the buttons under it: a long subject stays readable.
        auto* columna = new QVBoxLayout(linea);
        columna->setContentsMargins(0, 4, 0, 4);
        columna->setSpacing(0);
        auto* fila = new QHBoxLayout;
        fila->setContentsMargins(0, 0, 0, 0);
        fila->setSpacing(4);
        const QString texto = textoLinea(a, hoy);
        auto* etiqueta = new QLabel(texto, linea);
        etiqueta->setObjectName(QStringLiteral("textoAviso"));
        // Markup typed in a subject is shown as written instead of being rendered.
        etiqueta->setTextFormat(Qt::PlainText);
        etiqueta->setWordWrap(true);
        etiqueta->setFont(fuentePx(estilo::textoNormal, QFont::DemiBold));
        QPalette pal = etiqueta->palette();
        pal.setColor(QPalette::WindowText, QColor(estilo::tinta));
        etiqueta->setPalette(pal);
        columna->addWidget(etiqueta);
        columna->addLayout(fila);
        fila->addStretch(1);
        auto* abrir = boton(QStringLiteral("Abrir"), QStringLiteral("abrir"),
                            QStringLiteral("Abrir la cita ") + texto, linea, BotonPapel::Tipo::relleno);
        auto* posponer = boton(QStringLiteral("Posponer 5 min"), QStringLiteral("posponer"),
                               QStringLiteral("Posponer 5 minutos el aviso de ") + texto, linea);
        auto* descartar = boton(QStringLiteral("Descartar"), QStringLiteral("descartar"),
                                QStringLiteral("Descartar el aviso de ") + texto, linea);
        fila->addWidget(abrir);
        fila->addWidget(posponer);
        fila->addWidget(descartar);
        // The buttons remember the key and not the position, which may differ after each rebuild.
        const QString clave = a.clave();
        connect(abrir, &QPushButton::clicked, this, [this, a] { this->abrir(a); });
        connect(posponer, &QPushButton::clicked, this, [this, clave] { m_avisos.posponer(clave); });
        connect(descartar, &QPushButton::clicked, this, [this, clave] { m_avisos.descartar(clave); });
        m_lineas->addWidget(linea);
        linea->show();
    }
    // Six pending reminders show four lines and "y 2 más".
    if (lista.size() > kLineasVisibles) {
        auto* mas = new QLabel(QStringLiteral("y %1 más").arg(lista.size() - kLineasVisibles), this);
        mas->setObjectName(QStringLiteral("masAvisos"));
        mas->setFont(fuentePx(estilo::textoPequeno));
        m_lineas->addWidget(mas);
        mas->show();
    }
    if (lista.isEmpty()) {
        hide();
        return;
    }
    if (parentWidget()) colocar(parentWidget()->width());
    show();
    raise();
}

// A parent 1000 wide gives a card of 440 at x = 544; one 300 wide gives 268 at x = 16, with the
// same margin on both sides.
void PanelAvisos::colocar(int ancho) {
    const int w = std::min(kAncho, std::max(0, ancho - 2 * kMargenDerecho));
    // The lines may have just changed, so the layout is brought up to date before its height is
    // asked for.
    if (layout()) layout()->activate();
    // Wrapped subjects make the height depend on the width; sizeHint serves when the layout gives
    // no such height.
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    setGeometry(ancho - kMargenDerecho - w, kArriba, w, h);
    raise();
}

// Announces all the new reminders, including those beyond the lines the card shows.
void PanelAvisos::notificar(const QList<AvisoCita>& nuevos) {
    const QDate hoy = Reloj::actual().hoy();
    const QString titulo =
        nuevos.size() == 1 ? QStringLiteral("Aviso de cita") : QStringLiteral("Avisos de citas");
    QStringList lineas;
    for (const AvisoCita& a : nuevos)
        lineas << textoLinea(a, hoy);
    const QString texto = lineas.join(QLatin1Char('\n'));
    if (m_bandeja) m_bandeja->showMessage(titulo, texto, QSystemTrayIcon::Information);
    // A screen reader says it without the keyboard moving there.
    setAccessibleDescription(texto);
    QAccessibleEvent alerta(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alerta);
    // Emitted even when there is no tray icon.
    emit notificado(titulo, texto);
}

// `a` belongs to the button's click handler and is read after the discard; the delayed deletion in
// rehacer keeps it alive until then.
void PanelAvisos::abrir(const AvisoCita& a) {
    // Seen: it does not come back, whatever the editor does.
    m_avisos.descartar(a.clave());
    // Looked up again by id, since the appointment may have been deleted after its reminder was
    // made.
    const RegistroPtr r = Almacen::yo().porId(a.id);
    if (!r || r->borrado) return;
    editarCita(window(), {.r = r, .ocurrencia = a.inicio.date()});
}

void PanelAvisos::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole border inside
    // the card.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor(estilo::colorAgenda), 2));
    p.setBrush(QColor(estilo::papel));
    p.drawRoundedRect(r, estilo::radioCaja, estilo::radioCaja);
}
