/*
 * Shows the clients as a searchable list with an index of letters, on one page or, when wide,
 * beside a summary page. The search text lives in the navigation and the chosen letter in the
 * screen; refrescar reads both, asks for the matching clients and brings the field, list, title,
 * letters, empty notice and summary up to date. Typing just hands the text to the navigation,
 * while a letter refreshes at once. The list paints its rows from texts worked out on demand and
 * returns the menu's choices through alElegir to ejecutar, which finds the record again before
 * acting.
 */
#include "seguros/pantallas/listado_clientes.h"

#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/anillas.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/pintura_agenda.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/vacio.h"
#include "datos/almacen.h"
#include "marco/nav.h"
#include "marco/pantallas/acciones.h"
#include "seguros/pantallas/editar_cliente.h"
#include "seguros/pantallas/letras.h"
#include "seguros/pantallas/pagina_resumen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kAltoFila = 2 * estilo::renglon;
constexpr int kAltoBusqueda = 2 * estilo::renglon;
constexpr quint32 kAzulVerdoso = 0x1F7A8C;
constexpr quint32 kRojoEliminar = 0xC0392B;
constexpr char32_t kMenu = 0xe5d4;         // more_vert
constexpr char32_t kFichaPersona = 0xe2c9; // folder_shared
constexpr char32_t kCocheChico = 0xe531;   // directions_car

QColor verde() {
    return QColor(estilo::colorClientes);
}

struct Fuentes {
    QFont nombre = fuentePx(estilo::textoNormal, QFont::DemiBold);
    QFont pequena = fuentePx(estilo::textoPequeno);
    QFont pequenaNegrita = fuentePx(estilo::textoPequeno, QFont::Bold);
    QFont margen = fuentePx(estilo::textoNormal + 2, QFont::Bold);
};
// Made on the first call and then shared by the rows. As a local static it is not built at program
// start, when there is no application object for the fonts yet.
const Fuentes& fuentes() {
    static const Fuentes f;
    return f;
}

// Facing pages whose right page is a screen of its own (the summary), laid out like the kit's
// book: two equal halves with the rings between them.
class DosPaginas : public QWidget {
public:
    DosPaginas(Pagina* izquierda, QWidget* derecha, QWidget* padre)
        : QWidget(padre), m_izquierda(izquierda), m_derecha(derecha), m_anillas(new Anillas(this)) {
        izquierda->setParent(this);
        derecha->setParent(this);
    }

protected:
    // An odd pixel goes to the right page: with 901 px left after the rings, the left page gets
    // 450 and the right 451. A widget narrower than the rings gives both pages zero width.
    void resizeEvent(QResizeEvent*) override {
        const int ancho = std::max(0, width() - estilo::anchoAnillas);
        const int mitad = ancho / 2;
        m_izquierda->setGeometry(0, 0, mitad, height());
        m_anillas->setGeometry(mitad, 0, estilo::anchoAnillas, height());
        m_derecha->setGeometry(mitad + estilo::anchoAnillas, 0, ancho - mitad, height());
    }

private:
    QWidget* m_izquierda;
    QWidget* m_derecha;
    Anillas* m_anillas;
};

} // namespace

// --- ListaClientes ----------------------------------------------------------------------------

ListaClientes::ListaClientes(QWidget* padre) : ListaPintada(padre) {
    setObjectName(QStringLiteral("listaClientes"));
    setAccessibleName(QStringLiteral("Clientes"));
}

void ListaClientes::fijar(QList<RegistroPtr> clientes, const QString& busqueda, bool conservar) {
    m_clientes = std::move(clientes);
    m_busqueda = busqueda;
    // One empty slot for each client, filled by fila when the row is first needed. The slots must
    // match the clients in number, as both are read with the same index.
    m_filas.assign(size_t(m_clientes.size()), std::nullopt);
    fijarAltos(std::vector<int>(size_t(m_clientes.size()), kAltoFila), conservar);
}

// Needs a valid index. The slots do not move until the next fijar, so the reference holds until
// then, even while other rows are worked out.
const FilaCliente& ListaClientes::fila(int i) const {
    std::optional<FilaCliente>& f = m_filas[size_t(i)];
    if (!f) f = filaCliente(*m_clientes[i], m_busqueda);
    return *f;
}

// The columns at the end of a row are chained from right to left: the menu sets the place of the
// count, and the count that of the car. Before the end gap, their left edges lie 30, 78 and 106 px
// from the right, so a change to the menu's width or position shifts the other two.
QRect ListaClientes::rectMenu(int ancho) {
    return QRect(ancho - estilo::huecoExtremo - 30, (kAltoFila - 30) / 2, 30, 30);
}

QRect ListaClientes::rectCuenta(int ancho) {
    // The number and the shield after it.
    const QRect m = rectMenu(ancho);
    return QRect(m.left() - 4 - 44, 0, 44, kAltoFila);
}

QRect ListaClientes::rectCoche(int ancho) {
    const QRect c = rectCuenta(ancho);
    return QRect(c.left() - 4 - 24, (kAltoFila - 24) / 2, 24, 24);
}

void ListaClientes::pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const {
    const FilaCliente& f = fila(i);
    const Fuentes& fu = fuentes();
    const QColor gris(estilo::gris);
    if (encima.x() >= 0) p.fillRect(r, conAlfa(estilo::realce, estilo::alfaRealce));
    const QRect linea1(r.left(), r.top(), r.width(), estilo::renglon);
    const QRect linea2 = linea1.translated(0, estilo::renglon);
    if (!f.margen.isEmpty()) {
        p.setFont(fu.margen);
        p.setPen(verde());
        p.drawText(QRect(r.left(), linea1.top(), estilo::margen, linea1.height()), Qt::AlignCenter, f.margen);
    }

    const QRect menu = rectMenu(r.width()).translated(r.topLeft());
    const QRect cuenta = rectCuenta(r.width()).translated(r.topLeft());
    const QRect coche = rectCoche(r.width()).translated(r.topLeft());
    const int izquierda = r.left() + estilo::margen + estilo::huecoMargen;
    // Without a car its column is given to the text, which gains 28 px.
    const int derecha = (f.auto_ ? coche.left() : cuenta.left()) - 6;

    const QRect zona1(izquierda, linea1.top(), std::max(0, derecha - izquierda), linea1.height());
    // On a narrow page the name gives way before the DNI, and the phone and town before the
    // match that explains why the client is listed (the name keeps half its line at least, the
    // phone and town a third).
    const QString dni = f.dni.isEmpty() ? QString() : QStringLiteral("  ") + f.dni;
    // Reserves room for the DNI before the name is drawn, up to half the line. In 200 px, a DNI of
    // 80 leaves the name 120; one of 130 reserves just 100, so the name keeps its half. The DNI
    // then starts where the name ended, and the two spaces before it, measured with it, are the
    // gap.
    const int anchoDni = dni.isEmpty() ? 0 : QFontMetrics(fu.pequena).horizontalAdvance(dni);
    const int usado = pintarLinea(p, zona1.adjusted(0, 0, -std::min(anchoDni, zona1.width() / 2), 0),
                                  f.nombre, fu.nombre, QColor(estilo::tinta), false, !dni.isEmpty());
    if (!dni.isEmpty()) pintarLinea(p, zona1.adjusted(usado, 0, 0, 0), dni, fu.pequena, gris);
    const QRect zona2(izquierda, linea2.top(), zona1.width(), linea2.height());
    // The same sharing with a limit of two thirds: in a line of 300 px, a match 250 px wide
    // reserves 200 and leaves 100 for the phone and town. Without a match nothing is reserved and
    // the contact has the whole line.
    const int anchoVia = f.via.isEmpty() ? 0 : QFontMetrics(fu.pequenaNegrita).horizontalAdvance(f.via);
    const int usado2 =
        f.via.isEmpty() ? 0
                        : pintarLinea(p, zona2.adjusted(0, 0, -std::min(anchoVia, zona2.width() * 2 / 3), 0),
                                      f.contacto, fu.pequena, gris, false, true);
    if (f.via.isEmpty())
        pintarLinea(p, zona2, f.contacto, fu.pequena, gris);
    else
        pintarLinea(p, zona2.adjusted(usado2, 0, 0, 0), f.via, fu.pequenaNegrita, QColor(kAzulVerdoso));

    if (f.auto_) pintarGlifo(p, kCocheChico, QColor(kAzulVerdoso), coche, 18);
    // The shield takes the last 16 px of the 44 and the number ends 3 px before it, which leaves
    // the number 25 px.
    const QRect escudo(cuenta.right() - 16, cuenta.top(), 16, cuenta.height());
    pintarGlifo(p, glifo::escudo, gris, escudo, 16);
    p.setFont(fu.pequena);
    p.setPen(gris);
    p.drawText(QRect(cuenta.left(), cuenta.top(), cuenta.width() - 16 - 3, cuenta.height()),
               Qt::AlignRight | Qt::AlignVCenter, QString::number(f.activas));
    // The pointer position is relative to the row, so it is moved to the row's place first. This
    // method does not save the painter, so smoothing is switched off by hand after the circle.
    if (menu.contains(encima + r.topLeft())) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(conAlfa(estilo::gris, 30));
        p.drawEllipse(menu);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    pintarGlifo(p, kMenu, gris, menu, 20);
}

// The car has help just where it is drawn: its column is blank for a client without one, and the
// plates would explain nothing there.
QString ListaClientes::ayuda(int i, const QPoint& enFila) const {
    const int ancho = viewport()->width();
    if (rectMenu(ancho).contains(enFila)) return QStringLiteral("Modificar o eliminar");
    const FilaCliente& f = fila(i);
    if (f.auto_ && rectCoche(ancho).contains(enFila)) return f.matriculas.join(QStringLiteral(", "));
    return {};
}

// The row's target stops before the car column, and the menu button is a second one. The order
// gives the targets their numbers, so keep the row first.
QList<QRect> ListaClientes::destinos(int i, int ancho) const {
    return {QRect(0, 0, rectCoche(ancho).left(), kAltoFila), rectMenu(ancho)};
}

void ListaClientes::tocar(int i, const QPoint& enFila) {
    // A point outside the menu button opens the file, including one on the car or the count, which
    // destinos leaves out of the row's target.
    if (rectMenu(viewport()->width()).contains(enFila)) return abrirMenu(i);
    Nav::yo().abrirCliente(m_clientes[i]->id);
}

// Sends the same word as the menu entry, so ejecutar handles both in one place.
void ListaClientes::eliminarFila(int i) {
    if (!alElegir) return;
    auto accion = alElegir; // the question's answer may remove this list
    accion(m_clientes[i], QStringLiteral("eliminar"));
}

void ListaClientes::abrirMenu(int i) {
    // Held by a pointer of its own because the menu runs an event loop: the list may be given
    // other clients meanwhile, and index i could then mean someone else.
    const RegistroPtr cliente = m_clientes[i];
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menuCliente"));
    const QColor gris(estilo::gris);
    QAction* abrir = menu.addAction(icono(kFichaPersona, gris), QStringLiteral("Abrir la ficha"));
    // The words stored in the entries are what ejecutar compares, so a change to one must be made
    // in both places.
    abrir->setData(QStringLiteral("abrir"));
    menu.addAction(icono(glifo::editar, gris), QStringLiteral("Modificar los datos"))
        ->setData(QStringLiteral("modificar"));
    menu.addAction(icono(glifo::borrar, QColor(kRojoEliminar)), QStringLiteral("Eliminar el cliente"))
        ->setData(QStringLiteral("eliminar"));
    // From row to viewport coordinates; the menu then opens under the button's lower left corner.
    const QRect r = rectMenu(viewport()->width()).translated(rectFila(i).topLeft());
    QPointer<ListaClientes> yo(this);
    QAction* elegida = menu.exec(viewport()->mapToGlobal(r.bottomLeft()));
    if (!elegida || !yo || !alElegir) return;
    const QString valor = elegida->data().toString();
    auto accion = alElegir; // the action may remove this list
    accion(cliente, valor);
}

// --- ListadoClientes --------------------------------------------------------------------------

ListadoClientes::ListadoClientes(bool ancho, const QString& letra, QWidget* padre)
    : QWidget(padre), m_ancho(ancho), m_letra(letra) {
    // The widgets are built first and filled by the refrescar at the end, which uses nearly all of
    // them and so has to stay last.
    setObjectName(QStringLiteral("listadoClientes"));
    auto* cuerpo = new QWidget;
    auto* filas = new QHBoxLayout(cuerpo);
    filas->setContentsMargins(0, 0, 0, 0);
    filas->setSpacing(0);
    auto* columna = new QVBoxLayout;
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    filas->addLayout(columna, 1);

    // The field sits in a band of two ruled lines, so the rows below keep to the ruling.
    auto* banda = new QWidget;
    banda->setFixedHeight(kAltoBusqueda);
    auto* capaBanda = new QHBoxLayout(banda);
    capaBanda->setContentsMargins(estilo::huecoMargen, 0, estilo::huecoMargen, 0);
    m_busqueda = new QLineEdit(banda);
    m_busqueda->setObjectName(QStringLiteral("busquedaClientes"));
    m_busqueda->setAccessibleName(QStringLiteral("Buscar cliente"));
    m_busqueda->setPlaceholderText(
        QStringLiteral("Buscar: nombre, DNI, matrícula, nº póliza, teléfono, dirección…"));
    m_busqueda->setClearButtonEnabled(true);
    m_busqueda->addAction(icono(glifo::buscar, QColor(estilo::gris), 18), QLineEdit::LeadingPosition);
    m_busqueda->setFixedHeight(38);
    m_busqueda->setFont(fuentePx(estilo::textoNormal));
    m_busqueda->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #%1;"
                                             " border-radius: 6px; padding: 0 4px; }"
                                             "QLineEdit:focus { border: 2px solid %2; }")
                                  .arg(estilo::contorno, 6, 16, QLatin1Char('0'))
                                  .arg(verde().name()));
    // Set before the signal is connected, so showing the current search does not count as an edit.
    m_busqueda->setText(Nav::yo().busqueda());
    connect(m_busqueda, &QLineEdit::textChanged, this, &ListadoClientes::alEditar);
    capaBanda->addWidget(m_busqueda);
    columna->addWidget(banda);

    m_lista = new ListaClientes;
    m_lista->alElegir = [this](const RegistroPtr& c, const QString& a) { ejecutar(c, a); };
    columna->addWidget(m_lista, 1);
    // Shares the column with the list, both with the same stretch; refrescar shows one and hides
    // the other, so the visible one takes the space.
    m_vacio = new Vacio(QString());
    m_vacio->setObjectName(QStringLiteral("vacioClientes"));
    m_vacio->hide();
    columna->addWidget(m_vacio, 1);

    // From the search field as from the list: Enter opens the first client found, Down goes into
    // the list on it (typing a name and pressing Enter is how a file is found by keyboard).
    connect(m_busqueda, &QLineEdit::returnPressed, this, [this] {
        // With no clients found the list is hidden and Enter does nothing. Otherwise it acts as if
        // the main target of the first row had been chosen.
        if (m_lista->isVisible() && m_lista->numeroFilas() > 0)
            m_lista->activar(0, m_lista->destinoPrincipal(0));
    });
    // The line edit handles its own key presses, so Down has to be caught by a filter before it
    // gets there.
    m_busqueda->installEventFilter(this);

    m_letras = new Letras([this](const QString& l) { tocarLetra(l); });
    m_letras->fijarSeleccion(m_letra);
    filas->addWidget(m_letras);
    // Alt+letter filters by that letter (again: all of them) from anywhere in the list.
    for (const QString& l : letrasIndice()) {
        auto* atajo = new QShortcut(QKeySequence(QStringLiteral("Alt+") + l), this);
        // Works while the focus is on this screen or a widget inside it, so the same keys stay
        // free elsewhere. The letter is captured by value because the connection outlives the
        // loop.
        atajo->setContext(Qt::WidgetWithChildrenShortcut);
        connect(atajo, &QShortcut::activated, this, [this, l] { tocarLetra(l); });
    }

    m_nuevo = botonPagina(
        glifo::anadirPersona, QStringLiteral("Nuevo cliente"), [this] { nuevoCliente(); }, verde());
    m_nuevo->setObjectName(QStringLiteral("nuevoCliente"));
    m_nuevo->setToolTip(conAtajo(m_nuevo->toolTip(), atajo::nuevo));
    // The count of zero is a placeholder that refrescar replaces before the constructor ends.
    m_pagina = new Pagina(tituloListado(0), verde(), cuerpo, {m_nuevo}, true);

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    if (m_ancho) {
        // Made just for the wide layout; refrescar tests the pointer before using it.
        m_resumen = crearResumen();
        capa->addWidget(new DosPaginas(m_pagina, m_resumen, this));
    } else {
        capa->addWidget(m_pagina);
    }
    refrescar();
}

// Down moves the focus to the first row, and returning true keeps the key from reaching the field
// as well. Without visible rows the key goes on to the field as usual.
bool ListadoClientes::eventFilter(QObject* o, QEvent* e) {
    if (o == m_busqueda && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down && m_lista->isVisible() &&
        m_lista->numeroFilas() > 0) {
        m_lista->setFocus(Qt::TabFocusReason);
        m_lista->fijarActual(0, m_lista->destinoPrincipal(0));
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void ListadoClientes::alEditar(const QString& texto) {
    // Compared without outer blanks: going from \"ana\" to \"ana \" starts no search, while \"ana
    // l\" does.
    const QString b = texto.trimmed();
    if (b != Nav::yo().busqueda()) Nav::yo().buscar(b);
}

void ListadoClientes::refrescar() {
    const QString b = Nav::yo().busqueda();
    // The field shows the search of the navigation; blanks being typed between words stay.
    if (m_busqueda->text().trimmed() != b) {
        // Signals are held back while the text is set; otherwise textChanged would call alEditar
        // in the middle of a refresh.
        const QSignalBlocker bloqueo(m_busqueda);
        m_busqueda->setText(b);
    }
    const QList<RegistroPtr> clientes = clientesListados(b, m_letra);
    // Worked out before the last search and letter are overwritten below. The scroll position is
    // kept just when both are unchanged, as after a change in the data; a new search or letter
    // gives a different list, where the old position means nothing.
    const bool mismo = !m_primeraVez && b == m_ultimaBusqueda && m_letra == m_ultimaLetra;
    m_primeraVez = false;
    m_ultimaBusqueda = b;
    m_ultimaLetra = m_letra;
    m_lista->fijar(clientes, b, mismo);
    m_pagina->setTitulo(tituloListado(int(clientes.size())));
    m_letras->fijarSeleccion(m_letra);
    const bool vacia = clientes.isEmpty();
    // The notice depends on the search, so its text is renewed whenever it is about to be shown.
    if (vacia) m_vacio->setText(textoListaVacia(b));
    m_vacio->setVisible(vacia);
    m_lista->setVisible(!vacia);
    if (m_resumen) m_resumen->refrescar();
}

void ListadoClientes::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Done on the first showing alone, so coming back to the screen does not take the focus from
    // where the user left it. With a search under way, the cursor goes to the end of the text with
    // nothing selected, ready to go on typing.
    if (m_enfocado) return;
    m_enfocado = true;
    if (!Nav::yo().busqueda().isEmpty()) {
        m_busqueda->setFocus(Qt::OtherFocusReason);
        m_busqueda->end(false);
    }
}

// Tapping the chosen letter again removes the filter: with A chosen, A leaves an empty letter and
// B changes to B.
void ListadoClientes::tocarLetra(const QString& letra) {
    m_letra = letra == m_letra ? QString() : letra;
    refrescar();
}

void ListadoClientes::nuevoCliente() {
    // A null result means there is no new client to open, and the list stays as it is.
    if (const RegistroPtr r = editarCliente(this)) Nav::yo().abrirCliente(r->id);
}

void ListadoClientes::ejecutar(const RegistroPtr& visto, const QString& accion) {
    // The store may have changed while the menu was open.
    const RegistroPtr cliente = Almacen::yo().porId(visto->id);
    if (!cliente || cliente->borrado) return;
    if (accion == QLatin1String("abrir"))
        Nav::yo().abrirCliente(cliente->id);
    else if (accion == QLatin1String("modificar"))
        editarCliente(this, cliente);
    else if (accion == QLatin1String("eliminar"))
        borrarCliente(this, cliente);
}
