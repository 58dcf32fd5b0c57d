/*
 * Shows the files of a client's folder in a panel, copies new ones in and moves unwanted ones to a
 * subfolder. A refresh takes a number, reads the folder on a worker thread and posts the result
 * back, where the panel accepts it if no later refresh was asked for. Copies and removals run on
 * another pool; their start and end change a counter that decides whether the drop area shows its
 * turning mark, and each end asks for a new reading. Workers get values and a guarded pointer that
 * is tested back on the window's thread. Paths are compared with the clients' base folder before
 * they are listed, opened, written to or moved.
 */
#include "seguros/pantallas/documentos_cliente.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/confirmar.h"
#include "comun/pantallas/pintura_agenda.h"
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "escritorio/escritorio.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Written without an alpha byte: QColor built from a plain RGB number ignores alpha and is opaque.
constexpr quint32 kRojoPdf = 0xC0392B;
constexpr char32_t kPdf = 0xe415;       // picture_as_pdf
constexpr char32_t kImagen = 0xe3f4;    // image
constexpr char32_t kTexto = 0xe873;     // description
constexpr char32_t kFichero = 0xe24d;   // insert_drive_file
constexpr char32_t kSubir = 0xe2c6;     // file_upload
constexpr char32_t kMas = 0xe5d4;       // more_vert
constexpr char32_t kRefrescar = 0xe5d5; // refresh
constexpr int kSangria = 50;
constexpr int kAltoZona = 84;

QColor verde() {
    return QColor(estilo::colorClientes);
}

// There is no default case, so a compiler that checks enums can point here when a type is added. A
// value that matches no case ends at the generic file icon, like `otro`.
char32_t iconoDe(TipoDocumento t) {
    switch (t) {
    case TipoDocumento::pdf:
        return kPdf;
    case TipoDocumento::imagen:
        return kImagen;
    case TipoDocumento::texto:
        return kTexto;
    case TipoDocumento::otro:
        break;
    }
    return kFichero;
}

// The folder's path, which can be selected with the mouse. Selection comes with the first press: a
// selectable label keeps a text document laid out again at every width asked while the file opens.
class RutaSeleccionable : public QLabel {
protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (textInteractionFlags() == Qt::NoTextInteraction)
            setTextInteractionFlags(Qt::TextSelectableByMouse);
        QLabel::mousePressEvent(e);
    }
};

} // namespace

// --- ListaDocumentos --------------------------------------------------------------------------

ListaDocumentos::ListaDocumentos(QWidget* padre) : ListaPintada(padre) {
    setAccessibleName(QStringLiteral("Documentos"));
    setObjectName(QStringLiteral("listaDocumentos"));
}

// The documents are stored before the heights are given, so every row the base class learns of
// already has its document behind it. All rows have the same height.
void ListaDocumentos::fijar(QList<Documento> documentos) {
    m_documentos = std::move(documentos);
    fijarAltos(std::vector<int>(size_t(m_documentos.size()), estilo::renglon), true);
}

// In the row's own coordinates. Painting, taps, the tooltip and the targets all take the button
// from here, so what is drawn and what reacts cannot drift apart. With a huecoExtremo of 10, say,
// a row 300 wide has its button from x = 262 to 289.
QRect ListaDocumentos::rectMenu(int ancho) {
    return QRect(ancho - estilo::huecoExtremo - 28, 1, 28, 28);
}

// The row is laid out from the right: first the menu button, then date and size at their measured
// width, and the name takes what remains between them and the icon.
void ListaDocumentos::pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const {
    const Documento& d = m_documentos[i];
    const FuentesAgenda& f = fuentesAgenda();
    const QColor gris(estilo::gris);
    // A negative x means that the pointer is not on this row, so no highlight is painted.
    if (encima.x() >= 0) p.fillRect(r, conAlfa(estilo::realce, estilo::alfaRealce));
    const TipoDocumento tipo = tipoDocumento(d.nombre);
    const QRect icono(r.left(), r.top(), 24, r.height());
    pintarGlifo(p, iconoDe(tipo), tipo == TipoDocumento::pdf ? QColor(kRojoPdf) : gris, icono, 20);
    const QRect menu = rectMenu(r.width()).translated(r.topLeft());
    const QString datos = fFecha(d.modificado.date()) + QStringLiteral("  ") + textoTamano(d.bytes);
    const int anchoDatos = QFontMetrics(f.pequena).horizontalAdvance(datos) + 2;
    const QRect zonaDatos(menu.left() - 6 - anchoDatos, r.top(), anchoDatos, r.height());
    // QRect::right() is the last column inside the rectangle, not the one after it: with the row
    // at x = 0 the icon ends at 23 and the name starts at 29.
    const int x = icono.right() + 6;
    // In a very narrow list the space left for the name would be negative; it is held at 0.
    pintarLinea(p, QRect(x, r.top(), std::max(0, zonaDatos.left() - 8 - x), r.height()), d.nombre, f.normal,
                QColor(estilo::tinta));
    pintarLinea(p, zonaDatos, datos, f.pequena, gris);
    pintarGlifo(p, kMas, gris, menu, 18);
}

void ListaDocumentos::tocar(int i, const QPoint& enFila) {
    // The document and the function are both copied before the call. The menu runs an event loop
    // of its own, and a reading that arrives meanwhile replaces m_documentos, so a reference into
    // it would not last.
    const Documento d = m_documentos[i];
    const auto accion = rectMenu(viewport()->width()).contains(enFila) ? alMenu : alAbrir;
    if (accion) accion(d);
}

QString ListaDocumentos::textoFila(int i) const {
    const Documento& d = m_documentos[i];
    return d.nombre + QStringLiteral(", ") + fFecha(d.modificado.date()) + QStringLiteral(", ") +
           textoTamano(d.bytes);
}

void ListaDocumentos::abrirMenuFila(int i) {
    auto accion = alMenu;
    if (accion) accion(m_documentos[i]);
}

void ListaDocumentos::eliminarFila(int i) {
    auto accion = alQuitar;
    if (accion) accion(m_documentos[i]);
}

QString ListaDocumentos::ayuda(int i, const QPoint& enFila) const {
    if (rectMenu(viewport()->width()).contains(enFila)) return QStringLiteral("Más");
    return m_documentos[i].nombre;
}

// The order matters: nombreDestino() takes index 1 for the menu button and gives it the text of
// ayuda(), so the button must stay second.
QList<QRect> ListaDocumentos::destinos(int i, int ancho) const {
    return {QRect(0, 0, rectMenu(ancho).left(), estilo::renglon), rectMenu(ancho)};
}

// --- ZonaSoltar -------------------------------------------------------------------------------

ZonaSoltar::ZonaSoltar(std::function<void()> alPulsar, QWidget* padre)
    : QWidget(padre), m_alPulsar(std::move(alPulsar)), m_giro(Reloj::actual().crearTemporizador(true)) {
    setObjectName(QStringLiteral("zonaSoltar"));
    setCursor(Qt::PointingHandCursor);
    // The Tab key reaches the area, but a click does not take the focus away from where it was.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(kAltoZona);
    setAccessibleName(QStringLiteral("Examinar"));
    connect(m_giro.get(), &Temporizador::disparado, this, [this] {
        // Twelve steps of 30 degrees make a full turn, so going from 11 (330 degrees) back to 0
        // shows no jump.
        m_paso = (m_paso + 1) % 12;
        update();
    });
}

// Defined here and not in the header, where Temporizador is only declared: the unique_ptr needs
// the complete type to delete it.
ZonaSoltar::~ZonaSoltar() = default;

QSize ZonaSoltar::sizeHint() const {
    return QSize(300, kAltoZona);
}

// The value is kept even when the area is idle, but it reaches the text and the accessible
// description only while busy.
void ZonaSoltar::fijarProgreso(int porcentaje) {
    if (porcentaje == m_progreso) return;
    m_progreso = porcentaje;
    setAccessibleDescription(m_ocupado ? texto() : QString());
    update();
}

// Busy at 42 gives "Copiando… 42 %"; busy at -1, before a percentage is known, gives the word
// alone.
QString ZonaSoltar::texto() const {
    if (m_ocupado && m_progreso >= 0) return QStringLiteral("Copiando… %1 %").arg(m_progreso);
    if (m_ocupado) return QStringLiteral("Copiando…");
    return QStringLiteral("Arrastra aquí las pólizas y documentos\no pulsa para EXAMINAR");
}

// refrescar() calls this each time with the current state, so the early return matters: a refresh
// in the middle of a copy neither restarts the timer nor loses the percentage.
void ZonaSoltar::fijarOcupado(bool ocupado) {
    if (ocupado == m_ocupado) return;
    m_ocupado = ocupado;
    // Otherwise the next job would start by showing the last percentage of this one.
    if (!ocupado) m_progreso = -1;
    setAccessibleDescription(ocupado ? texto() : QString());
    if (ocupado)
        m_giro->iniciar(80);
    else
        m_giro->parar();
    update();
}

void ZonaSoltar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel, so that the two-pixel outline drawn with the focus, which is centred on
    // this edge, is not cut by the widget's border.
    const QRectF caja = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(verde(), hasFocus() ? 2 : 1));
    p.setBrush(conAlfa(estilo::colorClientes, 20));
    p.drawRoundedRect(caja, 10, 10);
    const QRect marca(width() / 2 - 14, 8, 28, 28);
    if (m_ocupado) {
        QPen pen(verde(), 3);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt measures arcs in sixteenths of a degree, counter-clockwise, so the negative start
        // makes the mark turn clockwise. At step 3 the arc starts at -1440, that is -90 degrees,
        // and always spans three quarters of the circle.
        p.drawArc(marca.adjusted(4, 4, -4, -4), -m_paso * 30 * 16, 270 * 16);
    } else {
        p.setRenderHint(QPainter::Antialiasing, false);
        pintarGlifo(p, kSubir, verde(), marca, 26);
    }
    p.setFont(fuentePx(estilo::textoPequeno + 1, QFont::DemiBold));
    p.setPen(verde());
    p.drawText(QRect(0, 38, width(), height() - 42), Qt::AlignHCenter | Qt::AlignTop, texto());
}

void ZonaSoltar::mouseReleaseEvent(QMouseEvent* e) {
    // Acts on release, and only inside the area, so a press can be cancelled by dragging the
    // pointer out.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_alPulsar) {
        // A copy, because the action opens a file dialog and the panel may be destroyed before it
        // returns: the function being run must outlive this widget. For the same reason no member
        // is touched after the call.
        auto accion = m_alPulsar;
        accion();
    }
}

void ZonaSoltar::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) &&
        m_alPulsar) {
        auto accion = m_alPulsar;
        accion();
        return;
    }
    // Keys not handled here go on to the base class, which lets them pass to the parent.
    QWidget::keyPressEvent(e);
}

// --- DocumentosCliente ------------------------------------------------------------------------

DocumentosCliente::DocumentosCliente(RegistroPtr cliente, QWidget* padre)
    : QWidget(padre), m_cliente(std::move(cliente)) {
    setObjectName(QStringLiteral("documentosCliente"));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(kSangria, 0, estilo::huecoExtremo, 0);
    capa->setSpacing(0);

    // Widgets made here without a parent get one when they are added to the layout, and are
    // destroyed with the panel.
    auto* cabecera = new QWidget;
    cabecera->setFixedHeight(estilo::renglon);
    auto* capaCabecera = new QHBoxLayout(cabecera);
    capaCabecera->setContentsMargins(0, 0, 0, 0);
    m_cabecera = new QLabel;
    m_cabecera->setFont(fuentePx(estilo::textoNormal, QFont::Bold));
    QPalette pal = m_cabecera->palette();
    pal.setColor(QPalette::WindowText, verde());
    m_cabecera->setPalette(pal);
    capaCabecera->addWidget(m_cabecera, 1);
    QToolButton* actualizar = botonPagina(kRefrescar, QStringLiteral("Actualizar"), [this] { refrescar(); });
    actualizar->setObjectName(QStringLiteral("actualizarDocumentos"));
    QToolButton* carpeta = botonPagina(
        glifo::carpetaAbierta, QStringLiteral("Abrir la carpeta del cliente"), [this] { abrirCarpeta(); },
        verde());
    carpeta->setObjectName(QStringLiteral("abrirCarpeta"));
    for (QToolButton* b : {actualizar, carpeta}) {
        b->setFixedSize(28, 28);
        capaCabecera->addWidget(b);
    }
    capa->addWidget(cabecera);

    m_zona = new ZonaSoltar([this] { examinar(); });
    capa->addWidget(m_zona);

    m_ruta = new RutaSeleccionable;
    m_ruta->setObjectName(QStringLiteral("rutaCarpeta"));
    m_ruta->setWordWrap(true);
    m_ruta->setTextFormat(Qt::PlainText);
    m_ruta->setFont(fuentePx(estilo::textoPequeno - 1));
    m_ruta->setContentsMargins(0, 4, 0, 4);
    pal = m_ruta->palette();
    pal.setColor(QPalette::WindowText, QColor(estilo::gris));
    m_ruta->setPalette(pal);
    capa->addWidget(m_ruta);

    m_lista = new ListaDocumentos;
    // These functions capture the bare `this`; that holds because the list is a child of the panel
    // and dies with it.
    m_lista->alAbrir = [this](const Documento& d) { abrir(d); };
    m_lista->alMenu = [this](const Documento& d) { menu(d); };
    m_lista->alQuitar = [this](const Documento& d) { quitar(d); };
    capa->addWidget(m_lista, 1);

    // The panel is the receiver, so Qt ends the connection when it is destroyed and later drops no
    // longer reach it.
    connect(&Escritorio::yo(), &Escritorio::soltados, this, &DocumentosCliente::guardar);
    // Must come last: it writes to the header, the path line and the drop area, which have to
    // exist by then.
    refrescar();
}

// Looked up at every call, so a change to the stored record counts from the next action on. The
// record given to the constructor must not be null, since its id is the key.
RegistroPtr DocumentosCliente::cliente() const {
    const RegistroPtr actual = Almacen::yo().porId(m_cliente->id);
    return actual ? actual : m_cliente;
}

QString DocumentosCliente::carpeta() const {
    return rutaCarpeta(*cliente());
}

namespace {

// Where folders are read: apart from the copies, so that a reading never waits behind one.
QThreadPool& lectores() {
    // One pool for every panel, created at first use. That is why esperarLecturas() has to wait
    // for the readings of all of them.
    static QThreadPool p;
    return p;
}

QString textoFueraDeLaBase() {
    return QStringLiteral("La carpeta de este cliente apunta fuera de la carpeta de clientes; no se usa:\n");
}

} // namespace

// The results are only queued when this returns: leyendo() stays true until the event loop has
// delivered them.
void DocumentosCliente::esperarLecturas() {
    lectores().waitForDone();
}

// Asks the store for the base folder, so it belongs to the window's thread. The reading worker
// calls dentroDeCarpetaBase() with a base copied beforehand instead.
bool DocumentosCliente::permitido(const QString& ruta) const {
    return dentroDeCarpetaBase(ruta, Almacen::yo().carpetaBase());
}

// The listing has already left out documents that lead outside, but the disk may have changed
// since it was read, so the path is tested again at the moment of use.
bool DocumentosCliente::documentoPermitido(const Documento& d) {
    if (permitido(d.ruta)) return true;
    qDebug().noquote() << "documentos: fuera de la carpeta de clientes:" << d.ruta;
    aviso(this, QStringLiteral("«") + d.nombre +
                    QStringLiteral("» apunta fuera de la carpeta de clientes; no se usa."));
    return false;
}

void DocumentosCliente::refrescar() {
    const QString ruta = carpeta();
    const QString base = Almacen::yo().carpetaBase();
    // From here leyendo() is true, until mostrarListado() receives this same number.
    const quint64 pedido = ++m_pedido;
    if (m_mostrado == 0) {
        // Nothing read yet: no count rather than a wrong one.
        m_cabecera->setText(QStringLiteral("DOCUMENTOS Y PÓLIZAS"));
        m_ruta->setText(ruta);
    }
    // Brings the mark in line with m_copias. Whoever changes the counter must do so before calling
    // refrescar().
    m_zona->fijarOcupado(ocupado());
    // The folder may be on a slow or unreachable network disk: the window does not wait for it.
    // Only the last reading asked for is shown, and only by a panel that still exists.
    QPointer<DocumentosCliente> panel(this);
    // All the worker needs is captured by value; it does not touch the store or the panel, and
    // merely carries the guarded pointer along.
    lectores().start([panel, ruta, base, pedido] {
        // A folder, or a document in it, that is a link to somewhere outside the base folder
        // (or a folder name from elsewhere that leads out) is not shown, so it cannot be opened
        // or moved from here.
        QList<Documento> docs;
        QString linea;
        // The folder is tested before it is listed. If it leads outside, the list stays empty and
        // the path line says why.
        if (dentroDeCarpetaBase(ruta, base)) {
            docs = listarDocumentos(ruta);
            docs.removeIf([&](const Documento& d) { return !dentroDeCarpetaBase(d.ruta, base); });
            linea = lineaRutaCarpeta(ruta);
        } else {
            linea = textoFueraDeLaBase() + ruta;
        }
        // Posted to the application object, because the panel may no longer exist when the reading
        // ends. The pointer is tested inside the posted function, on the thread that destroys
        // panels, so it cannot become null between the test and the call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [panel, pedido, linea, docs] {
                if (panel) panel->mostrarListado(pedido, linea, docs);
            },
            Qt::QueuedConnection);
    });
}

void DocumentosCliente::mostrarListado(quint64 pedido, const QString& lineaRuta,
                                       const QList<Documento>& docs) {
    // Readings may end in a different order from the one they were asked in. If 5 and 6 are under
    // way, 5 is dropped whether it arrives before or after 6.
    if (pedido != m_pedido) return;
    // Set before `listado` is emitted, so that its receivers already see leyendo() as false.
    m_mostrado = pedido;
    m_cabecera->setText(QStringLiteral("DOCUMENTOS Y PÓLIZAS (%1)").arg(fCuenta(docs.size())));
    m_ruta->setText(lineaRuta);
    m_lista->fijar(docs);
    // Comes after fijar(), which sets the row heights. A short list asks for no more than its own
    // height, and a long one for four rows at least.
    m_lista->setMinimumHeight(std::min(m_lista->altoTotal(), 4 * estilo::renglon));
    emit listado();
}

// The folder is settled on the window's thread, before the job starts: the worker receives a
// finished path. If the folder cannot be had or leads outside, no copy begins and the counter
// stays as it was.
void DocumentosCliente::guardar(const QStringList& rutas) {
    if (rutas.isEmpty()) return;
    const QString destino = asegurarCarpeta(*cliente());
    if (destino.isEmpty()) {
        aviso(this, QStringLiteral("No se han podido guardar: ") + errorCarpetaCliente());
        return;
    }
    if (!permitido(destino)) {
        aviso(this, QStringLiteral("No se han podido guardar: la carpeta del cliente apunta fuera de la "
                                   "carpeta de clientes (") +
                        destino + QLatin1Char(')'));
        return;
    }
    // Counted before the refresh, which is what turns the mark on; terminarCopia() takes it off
    // again.
    ++m_copias;
    refrescar();
    // The copy may be long (a network folder, big scans): the window keeps answering meanwhile.
    // Only the finished result comes back, and only to a panel that still exists.
    QPointer<DocumentosCliente> panel(this);
    // avisarProgreso() is called here, while the capture is built on the window's thread, and not
    // inside the worker.
    QThreadPool::globalInstance()->start([panel, destino, rutas, progreso = avisarProgreso()] {
        const CopiaCarpeta r = copiarArchivos(destino, rutas, progreso);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [panel, r] {
                if (panel) panel->terminarCopia(r);
            },
            Qt::QueuedConnection);
    });
}

void DocumentosCliente::terminarCopia(const CopiaCarpeta& r) {
    // Comes before refrescar(), so that the mark stops with the last job: with two under way the
    // counter goes from 2 to 1 and the mark keeps turning.
    --m_copias;
    if (!r.ok())
        aviso(this, QStringLiteral("No se han podido guardar: ") + r.error);
    else if (r.copiados.isEmpty())
        aviso(this, QStringLiteral("No se ha guardado nada (solo se pueden guardar ficheros, no carpetas)."));
    else
        aviso(this, QStringLiteral("Guardados %1 documentos en la carpeta del cliente.")
                        .arg(fCuenta(r.copiados.size())));
    refrescar();
    emit copiaTerminada(int(r.copiados.size()), r.error);
}

void DocumentosCliente::examinar() {
    QPointer<DocumentosCliente> panel(this);
    const ResultadoEscritorio<QStringList> r = Escritorio::elegirArchivos();
    // The panel may have been destroyed while the dialog was open, so it is tested before any
    // member is used. A result that is not ok ends here without a message.
    if (!panel || !r.ok) return;
    guardar(r.valor);
}

void DocumentosCliente::abrirCarpeta() {
    const QString ruta = asegurarCarpeta(*cliente());
    if (ruta.isEmpty()) {
        aviso(this, QStringLiteral("No se puede crear la carpeta en ") + Almacen::yo().carpetaBase() +
                        QStringLiteral(". Revisa Configuración."));
        return;
    }
    if (!permitido(ruta)) {
        aviso(this, textoFueraDeLaBase() + ruta);
        return;
    }
    Escritorio::abrir(ruta);
}

void DocumentosCliente::abrir(const Documento& d) {
    if (documentoPermitido(d)) Escritorio::abrir(d.ruta);
}

void DocumentosCliente::mostrarEnCarpeta(const Documento& d) {
    if (documentoPermitido(d)) Escritorio::mostrarEnCarpeta(d.ruta);
}

void DocumentosCliente::quitar(const Documento& d) {
    // "Eliminados" too: a link there would carry the document out.
    if (!documentoPermitido(d)) return;
    if (!permitido(carpetaEliminados(d.ruta))) {
        qDebug().noquote() << "documentos: fuera de la carpeta de clientes:" << carpetaEliminados(d.ruta);
        aviso(this, QStringLiteral(
                        "La subcarpeta «Eliminados» apunta fuera de la carpeta de clientes; no se usa."));
        return;
    }
    QPointer<DocumentosCliente> panel(this);
    if (!confirmar(this, QStringLiteral("¿Quitar «") + d.nombre +
                             QStringLiteral("»?\nSe mueve a la subcarpeta «Eliminados» de este cliente.")))
        return;
    // The confirmation waits for the user, and the panel may be gone by the time it is answered.
    if (!panel) return;
    // A large document moved to another disk is a long copy: it runs off the window's thread,
    // with the turning mark meanwhile, and only its result comes back.
    ++m_copias;
    // Set directly, because no refresh is asked for at this point: the document stays in the list
    // until terminarQuitar() reads the folder again.
    m_zona->fijarOcupado(true);
    const QString ruta = d.ruta;
    const QString nombre = d.nombre;
    // The clock is read here, so the worker gets a plain number and does not use the shared Reloj.
    const qint64 ahora = Reloj::actual().ahoraMs();
    QThreadPool::globalInstance()->start([panel, ruta, nombre, ahora, progreso = avisarProgreso()] {
        const DocumentoQuitado r = quitarDocumento(ruta, ahora, progreso);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [panel, r, nombre] {
                if (panel) panel->terminarQuitar(nombre, r.error);
            },
            Qt::QueuedConnection);
    });
}

std::function<void(qint64, qint64)> DocumentosCliente::avisarProgreso() {
    // Posted only when the whole percentage changes: a long copy sends a hundred updates at most.
    QPointer<DocumentosCliente> panel(this);
    // Shared, because std::function may be copied: every copy must compare with the same last
    // percentage. It has no lock, so each job needs a function of its own.
    auto ultimo = std::make_shared<int>(-1);
    return [panel, ultimo](qint64 hechos, qint64 total) {
        // 1500 of 4000 gives 37, rounded down. More done than the total stays at 100, and a total
        // of 0, an empty file for instance, counts as 100 instead of dividing by zero.
        const int p = total > 0 ? int(std::min<qint64>(100, hechos * 100 / total)) : 100;
        if (p == *ultimo) return;
        *ultimo = p;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [panel, p] {
                // The percentage is passed on only while a job is counted; an idle area would keep
                // it and show it when the next job starts.
                if (panel && panel->ocupado()) panel->zona()->fijarProgreso(p);
            },
            Qt::QueuedConnection);
    };
}

// Only a failure gives a message; success shows in the list, where the document is missing after
// the new reading. The folder is read again in both cases.
void DocumentosCliente::terminarQuitar(const QString& nombre, const QString& error) {
    --m_copias;
    if (!error.isEmpty())
        aviso(this, QStringLiteral("No se ha podido quitar «") + nombre + QStringLiteral("»: ") + error);
    refrescar();
    emit quitado(error);
}

void DocumentosCliente::menu(const Documento& d) {
    QMenu m(this);
    m.setObjectName(QStringLiteral("menuDocumento"));
    QAction* abrirDoc = m.addAction(QStringLiteral("Abrir"));
    QAction* mostrar = m.addAction(QStringLiteral("Mostrar en la carpeta"));
    QAction* quitarDoc = m.addAction(QStringLiteral("Quitar"));
    QPointer<DocumentosCliente> panel(this);
    QAction* elegida = m.exec(QCursor::pos());
    // A menu closed without a choice returns null, and nothing is done.
    if (!panel || !elegida) return;
    if (elegida == abrirDoc)
        abrir(d);
    else if (elegida == mostrar)
        mostrarEnCarpeta(d);
    else if (elegida == quitarDoc)
        quitar(d);
}
