/*
 * Builds the screen of one client and keeps it in step with the store. The constructor places the
 * data, the documents and the policies on two facing pages or in one scrolling column. After that
 * refrescar reads the client again by its id and updates the parts inside the same pages. The
 * header buttons hand over to the editors, the agenda action or Nav, and the screen itself changes
 * only through refrescar or by being closed.
 */
#include "seguros/pantallas/ficha_cliente.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/renglon.h"
#include "comun/pantallas/vacio.h"
#include "datos/almacen.h"
#include "impresion/documentos.h"
#include "impresion/pantallas/imprimir.h"
#include "marco/nav.h"
#include "marco/pantallas/acciones.h"
#include "seguros/clientes.h"
#include "seguros/pantallas/documentos_cliente.h"
#include "seguros/pantallas/editar_cliente.h"
#include "seguros/pantallas/editar_poliza.h"
#include "seguros/pantallas/seguros_cliente.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr quint32 kRojo = 0xC0392B;
constexpr char32_t kVolver = 0xe5c4;      // arrow_back
constexpr char32_t kNuevoSeguro = 0xe148; // add_circle_outline
constexpr int kAltoSegurosEstrecho = 400;

QColor verde() {
    return QColor(estilo::colorClientes);
}

// A value that can be selected with the mouse, while a plain click (no selection made) counts as
// a tap on its line.
class ValorSeleccionable : public QLabel {
public:
    ValorSeleccionable(const QString& texto, std::function<void()> alTocar)
        : QLabel(texto), m_alTocar(std::move(alTocar)) {
        // Values are free text: one with `<` or `&` in it must show as written, not be read as
        // markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFont(fuentePx(estilo::textoNormal));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // Whole ruled lines at the width it has: a long value (an address) takes the next line of the
    // ruling, and the lines below stay on it. The row's layout asks for the size hint, so the hint
    // follows the width.
    int heightForWidth(int ancho) const override {
        const int r = estilo::renglon;
        // Rounds up to whole lines. Were the ruling 24, a text 30 high would give (30 + 23) / 24 =
        // 2 lines, so 48; the max keeps one line even when the label reports no height.
        return std::max(1, (QLabel::heightForWidth(ancho) + r - 1) / r) * r;
    }
    QSize sizeHint() const override {
        const QSize s = QLabel::sizeHint();
        return {s.width(), heightForWidth(width() > 0 ? width() : s.width())};
    }
    QSize minimumSizeHint() const override {
        return {QLabel::minimumSizeHint().width(),
                heightForWidth(width() > 0 ? width() : sizeHint().width())};
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        // The hints depend on the width, so the layout has to ask for them again when it changes.
        // A change of height alone is left out, because the layout's own answer to the new hint
        // would otherwise set off another round.
        if (e->oldSize().width() != e->size().width()) updateGeometry();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QLabel::mouseReleaseEvent(e);
        // The base class has finished the selection by now, so selected text means a drag rather
        // than a click. Releasing outside the label cancels the tap.
        if (e->button() == Qt::LeftButton && !hasSelectedText() && rect().contains(e->position().toPoint())) {
            // Called through a copy, so that the function lives on even if the action destroys
            // this label.
            auto accion = m_alTocar;
            accion();
        }
    }

private:
    std::function<void()> m_alTocar;
};

// A page body that scrolls with its own ruling, so the lines stay under the text.
class HojaDesplazable : public QScrollArea {
public:
    explicit HojaDesplazable(QWidget* contenido) {
        setFrameShape(QFrame::NoFrame);
        // The content takes the width of the view, so long values wrap instead of running out to
        // the side, where no scroll bar would reach them.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setWidget(contenido);
        contenido->setAutoFillBackground(false); // setWidget fills it: the page shows through
    }
};

} // namespace

// --- DatosCliente -----------------------------------------------------------------------------

DatosCliente::DatosCliente(QWidget* padre) : QWidget(padre), m_capa(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("datosCliente"));
    m_capa->setContentsMargins(0, 0, 0, 0);
    m_capa->setSpacing(0);
}

void DatosCliente::fijar(const Registro& cliente) {
    const QList<LineaDato> lineas = lineasDatosCliente(cliente);
    // Unchanged data keeps its widgets, and with them any selected text. The second test lets the
    // first call through: for a client without data both lists are empty and equal, yet the Vacio
    // has still to be made.
    if (lineas == m_lineas && (m_vacio || !m_renglones.isEmpty())) return;
    m_lineas = lineas;
    // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
    // widget goes with deleteLater, as the rebuild may have started inside one of its own events,
    // and is hidden so that it does not show until then.
    while (QLayoutItem* i = m_capa->takeAt(0)) {
        if (QWidget* w = i->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete i;
    }
    m_renglones.clear();
    m_vacio = nullptr;
    if (m_lineas.isEmpty()) {
        m_vacio = new Vacio(QStringLiteral("Sin datos. Pulsa el lápiz para completarlos."));
        m_capa->addWidget(m_vacio);
        return;
    }
    for (const LineaDato& l : m_lineas) {
        auto* icono = new QLabel;
        icono->setPixmap(pixmapIcono(l.icono, verde(), 18));
        // The line is captured by value, since `m_lineas` is replaced at the next change. The
        // value and its row share the function, so a tap on either copies the same text.
        const auto tocar = [this, l] { copiar(l); };
        auto* r = new Renglon(icono, new ValorSeleccionable(l.valor, tocar), tocar);
        r->setObjectName(QStringLiteral("dato-") + l.etiqueta);
        r->setAccessibleName(l.etiqueta);
        m_capa->addWidget(r);
        m_renglones << r;
    }
}

void DatosCliente::copiar(const LineaDato& l) {
    QApplication::clipboard()->setText(l.valor);
    aviso(this, textoCopiado(l));
}

// --- FichaCliente -----------------------------------------------------------------------------

FichaCliente::FichaCliente(RegistroPtr cliente, bool ancho, QWidget* padre)
    : QWidget(padre), m_id(cliente->id), m_cliente(std::move(cliente)), m_ancho(ancho) {
    // The initialisers run in the order the members are declared: `m_id` must stay before
    // `m_cliente`, which moves the pointer away. The client passed in must not be null.
    setObjectName(QStringLiteral("fichaCliente"));
    const QString nombre = nombreCliente(*m_cliente);
    setAccessibleName(QStringLiteral("Ficha de ") + nombre);
    // The file takes the keyboard when it opens (see showEvent) and on a click, so that Esc and
    // Tab work in it at once.
    setFocusPolicy(Qt::ClickFocus);
    for (const QKeySequence& t : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* atajo = new QShortcut(t, this);
        // The keys work only while the focus is in the file or in one of its children, which is
        // why showEvent takes the focus.
        atajo->setContext(Qt::WidgetWithChildrenShortcut);
        connect(atajo, &QShortcut::activated, this, &FichaCliente::volver);
    }
    m_datos = new DatosCliente;
    m_documentos = new DocumentosCliente(m_cliente);
    m_seguros = new SegurosCliente(m_cliente);

    QToolButton* volver_ =
        botonPagina(kVolver, m_ancho ? QStringLiteral("Volver al listado") : QStringLiteral("Volver"),
                    [this] { volver(); });
    // Only the tooltip gains the shortcut; the accessible name, which accion() compares, stays as
    // it was.
    volver_->setToolTip(conAtajo(volver_->toolTip(), atajo::volver));
    QToolButton* eliminar_ = botonPagina(
        glifo::borrar, m_ancho ? QStringLiteral("Eliminar el cliente") : QStringLiteral("Eliminar"),
        [this] { eliminar(); }, QColor(kRojo));
    QToolButton* modificar_ = botonPagina(
        glifo::editar, m_ancho ? QStringLiteral("Modificar los datos") : QStringLiteral("Modificar"),
        [this] { modificar(); }, verde());
    QToolButton* seguro = botonPagina(
        kNuevoSeguro, QStringLiteral("Nuevo seguro"), [this] { nuevoSeguro(); }, verde());
    // The print function holds just the id and asks the store when it runs, so it prints the
    // client as it is then and does not depend on this widget. A client the store no longer has
    // gives an empty Registro.
    const QString id = m_id;
    QToolButton* imprimir_ =
        botonImprimir({[id] {
                           const RegistroPtr c = Almacen::yo().porId(id);
                           return documentoCliente(c ? *c : Registro(), Reloj::actual().ahoraLocal());
                       },
                       QStringLiteral("cliente")},
                      verde());

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    if (m_ancho) {
        auto* izquierda = new QWidget;
        auto* capaIzquierda = new QVBoxLayout(izquierda);
        capaIzquierda->setContentsMargins(0, 0, 0, 0);
        capaIzquierda->setSpacing(0);
        capaIzquierda->addWidget(m_datos);
        capaIzquierda->addSpacing(6);
        // The stretch gives the documents all the height that the data lines leave free.
        capaIzquierda->addWidget(m_documentos, 1);
        m_paginaDatos =
            new Pagina(nombre, verde(), izquierda, {volver_, imprimir_, eliminar_, modificar_}, true);
        // Only the two-page layout has this button; on the narrow page accion() gives null for its
        // text.
        QToolButton* cita = botonPagina(
            glifo::evento, QStringLiteral("Nueva cita con este cliente"), [this] { nuevaCita(); },
            QColor(estilo::colorAgenda));
        m_paginaSeguros = new Pagina(QStringLiteral("Seguros"), verde(), m_seguros, {cita, seguro}, false);
        capa->addWidget(new Libro(true, m_paginaDatos, m_paginaSeguros, this));
    } else {
        auto* columna = new QWidget;
        auto* capaColumna = new QVBoxLayout(columna);
        capaColumna->setContentsMargins(0, 0, 0, 0);
        capaColumna->setSpacing(0);
        capaColumna->addWidget(m_datos);
        // A scrolling column has no page height to share out, so the policies get a fixed height
        // and the documents a minimum; the stretch at the end takes what is left over.
        m_seguros->setFixedHeight(kAltoSegurosEstrecho);
        capaColumna->addWidget(m_seguros);
        capaColumna->addWidget(m_documentos);
        m_documentos->setMinimumHeight(360);
        capaColumna->addStretch(1);
        m_paginaDatos = new Pagina(nombre, verde(), new HojaDesplazable(columna),
                                   {volver_, imprimir_, seguro, modificar_, eliminar_}, true);
        // `m_paginaSeguros` stays null in this layout, so code that walks both pages has to skip
        // it.
        capa->addWidget(new Libro(false, m_paginaDatos, nullptr, this));
    }
    m_datos->fijar(*m_cliente);
    // Tab from the file goes to the header buttons first (back, the client's own actions, then
    // the policies' "+"), and only then into the data, the documents and the policies.
    QWidget* antes = this;
    for (Pagina* p : {m_paginaDatos, m_paginaSeguros}) {
        if (!p) continue;
        for (QWidget* w : p->acciones()) {
            // Each button is linked after the one before it, starting from the file itself, which
            // makes one chain across both pages.
            QWidget::setTabOrder(antes, w);
            antes = w;
        }
    }
}

// Gives the first button whose accessible name is exactly this text. The text depends on the
// layout: the delete button is made with `Eliminar el cliente` when wide and `Eliminar` when
// narrow.
QToolButton* FichaCliente::accion(const QString& tooltip) const {
    for (Pagina* p : {m_paginaDatos, m_paginaSeguros}) {
        if (!p) continue;
        for (QWidget* w : p->acciones())
            if (auto* b = qobject_cast<QToolButton*>(w); b && b->accessibleName() == tooltip) return b;
    }
    return nullptr;
}

void FichaCliente::refrescar() {
    const RegistroPtr actual = Almacen::yo().porId(m_id);
    // When the client has gone or is marked deleted the last one seen stays, so `m_cliente` is
    // never null for the lines below or for cliente().
    if (actual && !actual->borrado) m_cliente = actual;
    m_paginaDatos->setTitulo(nombreCliente(*m_cliente));
    m_datos->fijar(*m_cliente);
    m_seguros->refrescar();
    m_documentos->refrescar();
}

void FichaCliente::imprimir() {
    // Prints the client as of the last refresh, whereas the header button reads the store again.
    vistaPrevia(this, documentoCliente(*m_cliente, Reloj::actual().ahoraLocal()));
}

void FichaCliente::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Once: the list it replaces (or the top bar's search) would otherwise keep the keyboard, and
    // the next key typed would close the file.
    if (m_enfocada) return;
    m_enfocada = true;
    setFocus(Qt::OtherFocusReason);
}

void FichaCliente::volver() {
    Nav::yo().cerrarCliente();
}

void FichaCliente::eliminar() {
    // The result is not needed: after a deletion borrarCliente itself closes the file through Nav.
    borrarCliente(this, m_cliente);
}

void FichaCliente::modificar() {
    // The edited client that comes back is not kept here; new values reach the screen through
    // refrescar.
    editarCliente(this, m_cliente);
}

void FichaCliente::nuevoSeguro() {
    editarPoliza(this, m_id);
}

void FichaCliente::nuevaCita() {
    // Nothing is saved here: the action is given the client's id and, as the title, its name.
    ejecutarAccion(accion::editarCita, this, {},
                   {{"clienteId", aJ(m_id)}, {"titulo", aJ(nombreCliente(*m_cliente))}});
}
