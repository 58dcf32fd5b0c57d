/*
 * Builds the top bar and keeps it in step with the navigation, the store and its own width. Typing
 * goes out through alEditar to Nav, and seguirBusqueda brings the current search back without
 * starting another one. The indicator and the save warning are worked out afresh from the store
 * whenever they are updated. Switching between wide and narrow goes through fijarEstrecho to
 * aplicarEstrecho, which redoes the parts that depend on it; ajustarTitulo decides after each
 * resize whether the title still fits.
 */
#include "main/pantallas/barra.h"

#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "main/indicador_sync.h"
#include "marco/nav.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

constexpr int kAlto = 64, kAltoEstrecho = 50;
// Below this the search field would show only a few letters of what is typed: the title gives
// way first.
constexpr int kMinBusqueda = 220;
// What is left of the title at the least: the start of the name and the ellipsis.
constexpr int kMinTitulo = 60;

// The switch has no default, so a compiler can warn when a new state is left out; the return after
// it covers a value outside the enumeration.
char32_t iconoDe(EstadoIndicador::Icono i) {
    switch (i) {
    case EstadoIndicador::Icono::Sincronizando:
        return glifo::sincronizar;
    case EstadoIndicador::Icono::SinConexion:
        return glifo::nubeTachada;
    case EstadoIndicador::Icono::Sincronizada:
        return glifo::nubeHecha;
    case EstadoIndicador::Icono::Pendiente:
        return glifo::nubeSubir;
    }
    return glifo::nubeTachada;
}

} // namespace

// The title on one line: whole when there is room, cut with an ellipsis when narrow.
class TituloBarra : public QWidget {
public:
    explicit TituloBarra(QWidget* padre) : QWidget(padre) { fijarEstrecho(false); }

    void fijarEstrecho(bool estrecho) {
        setFont(fuenteSerif(estrecho ? estilo::tituloBarraEstrecho : estilo::tituloBarra));
        // It never grows past its text, and shrinks (cut with an ellipsis) before the search does.
        setSizePolicy(estrecho ? QSizePolicy::Preferred : QSizePolicy::Maximum, QSizePolicy::Preferred);
        // Set before updateGeometry(), because the layout then asks for minimumSizeHint(), which
        // depends on this flag.
        m_estrecho = estrecho;
        updateGeometry();
        update();
    }
    QString texto() const { return m_texto; }
    QSize sizeHint() const override {
        // The two extra pixels leave the text a little more than its measured width, so at its
        // preferred size paintEvent does not cut it.
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(m_texto) + 2, fm.height()};
    }
    QSize minimumSizeHint() const override {
        // Narrow, the layout may squeeze the title down to nothing. Wide, it keeps 60 px, or its
        // full width if that is less: a text 200 px wide gives 60, one of 45 px gives 47.
        return m_estrecho ? QSize(0, fontMetrics().height())
                          : QSize(std::min(kMinTitulo, sizeHint().width()), fontMetrics().height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QColor(estilo::ambarClaro));
        // elidedText returns the text unchanged when it fits in the current width.
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(m_texto, Qt::ElideRight, width()));
    }

private:
    const QString m_texto = QStringLiteral("Agenda Señores Quelmar");
    bool m_estrecho = false;
};

Barra::Barra(QWidget* padre)
    : QWidget(padre), m_libro(new QLabel(this)), m_titulo(new TituloBarra(this)),
      m_busqueda(new QLineEdit(this)), m_indicador(new QToolButton(this)),
      m_avisoGuardado(new QToolButton(this)) {
    auto* capas = new QHBoxLayout(this);
    capas->setSpacing(10);
    capas->addWidget(m_libro);
    m_libro->setToolTip(QStringLiteral("Agenda Señores Quelmar"));
    m_libro->setAccessibleName(QStringLiteral("Agenda Señores Quelmar"));
    capas->addWidget(m_titulo);
    capas->addSpacing(18);
    capas->addWidget(m_busqueda, 1);
    // Takes the room left over once the search field has reached its maximum width, which keeps
    // the warning and the indicator at the right end.
    capas->addStretch(0);
    capas->addSpacing(12);
    capas->addWidget(m_avisoGuardado);
    capas->addWidget(m_indicador);

    m_busqueda->setObjectName(QStringLiteral("busquedaGlobal"));
    m_busqueda->setAccessibleName(QStringLiteral("Buscar cliente"));
    m_busqueda->setPlaceholderText(
        QStringLiteral("Buscar cliente: nombre, DNI, matrícula, póliza, teléfono…"));
    m_busqueda->setMaximumWidth(estilo::anchoMaxBusqueda);
    m_busqueda->setMinimumWidth(kMinBusqueda);
    // Twice the 19 px corner radius of the style sheet below, which makes the ends half circles;
    // change the two together.
    m_busqueda->setFixedHeight(38);
    m_busqueda->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_busqueda->setStyleSheet(
        QStringLiteral("QLineEdit { background: rgba(255,255,255,34); border: 1px solid rgba(255,255,255,46);"
                       " border-radius: 19px; color: white; padding: 0 8px; font-size: 14px;"
                       " selection-background-color: rgba(255,255,255,90); }"
                       "QLineEdit:focus { border: 1px solid rgba(255,255,255,110); }"));
    QPalette pal = m_busqueda->palette();
    pal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 150));
    m_busqueda->setPalette(pal);
    m_busqueda->addAction(icono(glifo::buscar, QColor(255, 255, 255, 200), 20), QLineEdit::LeadingPosition);
    m_borrar = m_busqueda->addAction(icono(glifo::cerrar, QColor(255, 255, 255, 220), 18),
                                     QLineEdit::TrailingPosition);
    m_borrar->setToolTip(QStringLiteral("Borrar búsqueda"));
    m_borrar->setVisible(false);
    m_busqueda->installEventFilter(this);
    // textEdited fires only for the user's own editing, not for setText() or clear(), so text
    // placed by the program starts no search from here. textChanged fires for both, and so keeps
    // the clear button right in either case.
    connect(m_busqueda, &QLineEdit::textEdited, this, &Barra::alEditar);
    connect(m_busqueda, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_borrar->setVisible(!t.isEmpty()); });
    connect(m_borrar, &QAction::triggered, this, &Barra::borrar);

    m_indicador->setObjectName(QStringLiteral("indicadorSync"));
    m_indicador->setAutoRaise(true);
    m_indicador->setCursor(Qt::PointingHandCursor);
    m_indicador->setIconSize(QSize(20, 20));
    connect(m_indicador, &QToolButton::clicked, this, [] { Nav::yo().ir(QStringLiteral("configuracion")); });

    // Until a save succeeds again: the user must not go on typing into an agenda that only lives
    // in memory without knowing it.
    m_avisoGuardado->setObjectName(QStringLiteral("avisoGuardado"));
    m_avisoGuardado->setAutoRaise(true);
    m_avisoGuardado->setCursor(Qt::PointingHandCursor);
    m_avisoGuardado->setIconSize(QSize(20, 20));
    m_avisoGuardado->setIcon(icono(glifo::aviso, QColor(Qt::white), 20));
    m_avisoGuardado->setStyleSheet(
        QStringLiteral("QToolButton { color: white; background: #B3261E; border: none; border-radius: 16px;"
                       " padding: 6px 12px; font-size: 13px; font-weight: 600; }"
                       "QToolButton:hover { background: #C9372C; }"));
    m_avisoGuardado->setVisible(false);
    connect(m_avisoGuardado, &QToolButton::clicked, this, [] { Almacen::yo().guardarYa(); });
    // The store reports its saves through this signal. A failure from before the bar existed is
    // picked up too, since aplicarEstrecho below ends by reading the error.
    connect(&Almacen::yo(), &Almacen::guardado, this, &Barra::actualizarAvisoGuardado);

    // Called directly because fijarEstrecho(false) would return at once, the flag being false
    // already. It must come last: it uses the layout and the widgets set up above.
    aplicarEstrecho();
}

void Barra::actualizarAvisoGuardado() {
    const QString error = Almacen::yo().errorGuardado();
    // An empty error means that there is no failed save to tell about.
    if (error.isEmpty()) {
        m_avisoGuardado->setVisible(false);
        return;
    }
    const QString texto = QStringLiteral("No se puede guardar la agenda: ") + error;
    m_avisoGuardado->setText(texto);
    m_avisoGuardado->setAccessibleName(texto);
    // Narrow, the button shows only its icon, so the tooltip has to start with the message itself.
    m_avisoGuardado->setToolTip(
        (m_estrecho ? texto + QStringLiteral("\n") : QString()) +
        QStringLiteral("Los cambios siguen en el programa, pero no en el disco. Se vuelve a intentar "
                       "con cada cambio y cada 30 segundos; pulse aquí para intentarlo ahora."));
    m_avisoGuardado->setToolButtonStyle(m_estrecho ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    m_avisoGuardado->setVisible(true);
}

// Defined here and not in the header, where TituloBarra is only declared and cannot be converted
// to QWidget*.
QWidget* Barra::titulo() const {
    return m_titulo;
}

int Barra::alto() const {
    return m_estrecho ? kAltoEstrecho : kAlto;
}

void Barra::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ajustarTitulo();
}

// Adds up the width the bar needs with the whole title and the search at its minimum, and shows
// the title only if the bar has that much. It reads the margins from the layout, so they must be
// set before it is called.
void Barra::ajustarTitulo() {
    auto* capas = qobject_cast<QHBoxLayout*>(layout());
    if (!capas) return;
    // Narrow, the search is hidden and the title has the room (cut only below ~300 px).
    bool cabe = m_estrecho;
    if (!cabe) {
        const QMargins m = capas->contentsMargins();
        // With margins of 20 and 16 and a spacing of 10, the fixed part is 36 + 18 + 220 + 12 + 50
        // = 336 px. A book of 26, a title of 260 and an indicator of 120 bring it to 742: at 741
        // px the title goes. The literals 18 and 12 repeat the spacings added in the constructor
        // and must change with them.
        int necesario = m.left() + m.right() + m_libro->sizeHint().width() + m_titulo->sizeHint().width() +
                        18 + kMinBusqueda + 12 + m_indicador->sizeHint().width() + 5 * capas->spacing();
        if (m_avisoGuardado->isVisible()) necesario += m_avisoGuardado->sizeHint().width() + capas->spacing();
        cabe = width() >= necesario;
    }
    // Acts only when the state has to change, which spares the layout needless work during a
    // resize. isHidden() is the title's own flag; isVisible() would also be false while the bar
    // itself is not on screen.
    if (m_titulo->isHidden() == cabe) m_titulo->setVisible(cabe);
}

void Barra::fijarEstrecho(bool estrecho) {
    // The desk calls this at each refresh, so an unchanged width class must cost nothing.
    if (estrecho == m_estrecho) return;
    m_estrecho = estrecho;
    aplicarEstrecho();
}

void Barra::aplicarEstrecho() {
    const bool estrecho = m_estrecho;
    const int tamIcono = estrecho ? 20 : 26;
    m_libro->setPixmap(pixmapIcono(glifo::libro, QColor(estilo::ambarClaro), tamIcono));
    m_titulo->fijarEstrecho(estrecho);
    m_busqueda->setVisible(!estrecho);
    if (auto* capas = qobject_cast<QHBoxLayout*>(layout())) {
        // When narrow the title takes the free room and is cut to it.
        capas->setStretchFactor(m_titulo, estrecho ? 1 : 0);
        capas->setContentsMargins(estrecho ? 10 : 20, 0, estrecho ? 4 : 16, 0);
    }
    // alto() follows m_estrecho, which is already up to date here; the desk uses the same value to
    // place what lies under the bar.
    setFixedHeight(alto());
    ajustarTitulo();
    // An empty key makes actualizarIndicador rebuild the button instead of taking it as already
    // done.
    m_claveIndicador.clear();
    actualizarIndicador();
    actualizarAvisoGuardado();
}

void Barra::actualizarIndicador() {
    const EstadoIndicador e = estadoIndicador();
    // A clock that is off is told in the tooltip, whatever the state.
    const QString reloj = Almacen::yo().avisoReloj();
    // The key joins what the button is built from: a warning state in a narrow bar, with no clock
    // notice, gives the text followed by "!e".
    const QString clave = e.texto + (e.aviso ? QStringLiteral("!") : QString()) +
                          (m_estrecho ? QStringLiteral("e") : QString()) + reloj;
    if (clave == m_claveIndicador) return; // nothing to redo after most changes
    m_claveIndicador = clave;
    const QColor color(e.aviso ? estilo::naranjaClaro : estilo::verdeClaro);
    m_colorIndicador = color;
    m_indicador->setIcon(icono(iconoDe(e.icono), color, 20));
    m_indicador->setText(e.texto);
    QStringList ayuda;
    // With only the icon showing, the state's text moves to the tooltip.
    if (m_estrecho) ayuda << e.texto;
    if (!reloj.isEmpty()) ayuda << reloj;
    m_indicador->setToolTip(ayuda.join(QLatin1Char('\n')));
    m_indicador->setToolButtonStyle(m_estrecho ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    m_indicador->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 16px;"
                                              " padding: 6px 10px; font-size: 13px; font-weight: 600; }"
                                              "QToolButton:hover { background: rgba(255,255,255,26); }")
                                   .arg(color.name()));
}

void Barra::enfocarBusqueda() {
    // The field is hidden when narrow and cannot take the keyboard.
    if (m_estrecho) return;
    m_busqueda->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, the next key typed replaces it.
    m_busqueda->selectAll();
}

void Barra::seguirBusqueda() {
    const QString b = Nav::yo().busqueda();
    // The comparison is trimmed because alEditar sends trimmed text: with "ana " in the field and
    // "ana" in Nav nothing is touched, so the blank and the cursor stay while the next word is
    // typed.
    if (m_busqueda->text().trimmed() == b) return;
    // Blocked signals also silence the textChanged handler that shows the clear button, which is
    // why it is set by hand below.
    const QSignalBlocker bloqueo(m_busqueda);
    m_busqueda->setText(b);
    m_borrar->setVisible(!b.isEmpty());
}

void Barra::alEditar(const QString& texto) {
    Nav::yo().buscar(texto.trimmed());
}

void Barra::borrar() {
    // clear() does not emit textEdited, so the navigation has to be told separately that the
    // search is over.
    m_busqueda->clear();
    Nav::yo().buscar(QString());
}

bool Barra::eventFilter(QObject* objeto, QEvent* e) {
    // The type is tested before the cast, which holds only for key events. Escape is consumed just
    // when there is text to clear; in an empty field it goes on as usual.
    if (objeto == m_busqueda && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && !m_busqueda->text().isEmpty()) {
        borrar();
        return true;
    }
    return QWidget::eventFilter(objeto, e);
}
