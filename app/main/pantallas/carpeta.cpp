#include "main/pantallas/carpeta.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/franjas.h"
#include "datos/almacen.h"
#include "escritorio/escritorio.h"
#include "main/pantallas/barra.h"
#include "main/pantallas/pestanas.h"
#include "marco/catalogo_pestanas.h"
#include "marco/nav.h"
#include "marco/pantallas/acciones.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "seccion_agenda/pantallas/panel_avisos.h"
#include "secciones/direcciones.h"
#include "seguros/indice_busqueda.h"
#include "seguros/indice_polizas.h"
#include "seguros/listado_clientes.h"
#include "seguros/pantallas/aviso_al_abrir.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QShortcut>
#include <functional>

namespace {

constexpr int kMsAvisoAlAbrir = 3000;
// The reminder waits until the keyboard has been still this long: a dialog opening in the middle
// of a word would take the rest of it.
constexpr int kMsPausaTecleo = 2000;
const QString kAvisoSoltar =
    QStringLiteral("Para guardar documentos, abre primero la ficha del cliente y suéltalos allí.");

// A widget made while the window is still hidden (the first frame is drawn off screen) does not
// lay itself out until it is shown: do it now so that the first frame shows it in place.
void disponer(QWidget* w) {
    w->ensurePolished();
    if (QLayout* l = w->layout()) l->activate();
    for (QWidget* hijo : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!hijo->isWindow() && !hijo->isHidden()) disponer(hijo);
}

// Places the desk's parts whenever the desk gets its geometry. Being a layout, it runs when the
// engine lays the hidden view out before drawing the first frame off screen, so the first screen
// is made then, with the real width, and never in the middle of that drawing.
class DisposicionCarpeta : public QLayout {
public:
    DisposicionCarpeta(Carpeta* carpeta, std::function<void()> alColocar)
        : QLayout(carpeta), m_alColocar(std::move(alColocar)) {
        setContentsMargins(0, 0, 0, 0);
    }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        m_alColocar();
    }
    void addItem(QLayoutItem* item) override { delete item; }
    QLayoutItem* itemAt(int) const override { return nullptr; }
    QLayoutItem* takeAt(int) override { return nullptr; }
    int count() const override { return 0; }
    QSize sizeHint() const override { return {1360, 860}; }
    QSize minimumSize() const override { return {0, 0}; }

private:
    std::function<void()> m_alColocar;
};

} // namespace

Carpeta::Carpeta(QWidget* padre)
    : QWidget(padre), m_barra(new Barra(this)), m_pestanas(new Pestanas(this)),
      m_avisos(new PanelAvisos(this)), m_temporizadorAviso(Reloj::actual().crearTemporizador(false)) {
    setObjectName(QStringLiteral("carpeta"));
    // The desk holds the focus at start and takes it on a click, so that typing never lands in
    // the search field unasked.
    setFocusPolicy(Qt::ClickFocus);
    connect(&Almacen::yo(), &Almacen::cambio, this, &Carpeta::programarRefresco);
    connect(&Nav::yo(), &Nav::cambio, this, &Carpeta::programarRefresco);
    connect(&Escritorio::yo(), &Escritorio::soltados, this, &Carpeta::alSoltar);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &Carpeta::cambioDeEstado);
    connect(m_temporizadorAviso.get(), &Temporizador::disparado, this, &Carpeta::avisoAlAbrir);
    // Until the reminder has had its turn: every key pressed in the program is noted.
    qApp->installEventFilter(this);
    crearAtajos();
    // The screen is made when the desk is first laid out, with its real width: a screen made at a
    // provisional width would be made twice at start-up.
    new DisposicionCarpeta(this, [this] { alColocar(); });
}

Carpeta::~Carpeta() = default;

bool Carpeta::esAncho(int anchura) {
    return anchura >= estilo::anchoDosPaginas;
}

bool Carpeta::esEstrecho(int anchura) {
    return anchura < estilo::anchoEstrecho;
}

void Carpeta::programarRefresco() {
    // Until its first layout the desk has no screen to refresh: that screen is made from the
    // store as it then is (the window is made while the agenda is still being read).
    if (m_refrescoPendiente || !m_pantalla) return;
    m_refrescoPendiente = true;
    // Queued: a burst of changes (a synchronisation merge) redraws once, and a screen that changed
    // the store or the navigation from one of its own handlers is not rebuilt under its feet.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_refrescoPendiente) refrescar();
        },
        Qt::QueuedConnection);
}

void Carpeta::refrescar() {
    m_refrescoPendiente = false;
    const bool an = ancho(), es = estrecho();
    m_barra->fijarEstrecho(es);
    m_barra->actualizarIndicador();
    m_barra->seguirBusqueda();
    const QList<Pestana> visibles = pestanasVisibles();
    const Pestana mostrada = pestanaMostrada(visibles, Nav::yo().pestana());
    m_pestanas->fijar(visibles, mostrada.id, es);

    if (m_pantalla && m_idPantalla == mostrada.id && m_anchoPantalla != an && m_pantalla->fijarAncho(an))
        m_anchoPantalla = an;
    if (m_pantalla && m_idPantalla == mostrada.id && m_anchoPantalla == an) {
        m_pantalla->refrescar();
        colocar();
        return;
    }
    if (m_pantalla) {
        // The keyboard in the screen going stays with the desk: hiding the screen would hand it
        // to the next field in the chain, the top bar's search with its text selected, where
        // the next key would start another search. The new screen may take it when shown.
        if (QWidget* foco = QApplication::focusWidget(); foco && m_pantalla->isAncestorOf(foco))
            setFocus(Qt::OtherFocusReason);
        // Deleted later: this refresh may come from one of the old screen's own handlers.
        m_pantalla->hide();
        m_pantalla->deleteLater();
    }
    m_pantalla = crearPantalla(mostrada, an);
    m_pantalla->setParent(this);
    m_idPantalla = mostrada.id;
    m_anchoPantalla = an;
    colocar();
    m_pantalla->show();
    if (!isVisible()) disponer(m_pantalla);
}

void Carpeta::colocar() {
    const bool es = estrecho();
    const int lado = es ? estilo::margenEscritorioEstrecho : estilo::margenEscritorioLado;
    const int abajo = es ? estilo::margenEscritorioEstrecho : estilo::margenEscritorioAbajo;
    int y = 0;
    m_barra->setGeometry(0, y, width(), m_barra->alto());
    y += m_barra->alto();
    m_pestanas->setGeometry(lado, y, std::max(0, width() - 2 * lado), m_pestanas->alto());
    y += m_pestanas->alto();
    if (m_pantalla)
        m_pantalla->setGeometry(lado, y, std::max(0, width() - 2 * lado), std::max(0, height() - y - abajo));
    // Over everything else, the screen made just now included.
    if (m_avisos->isVisible()) m_avisos->colocar(width());
}

void Carpeta::alColocar() {
    if (!m_pantalla || ancho() != m_anchoPantalla || estrecho() != m_barra->estrecho())
        refrescar();
    else
        colocar();
}

void Carpeta::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(estilo::escritorioArriba));
    g.setColorAt(1, QColor(estilo::escritorioAbajo));
    rellenarPorFranjas(p, rect(), g);
    if (!m_dibujada) {
        m_dibujada = true;
        m_temporizadorAviso->iniciar(kMsAvisoAlAbrir);
        // Right after this frame, not inside it: the plan reads every appointment.
        QMetaObject::invokeMethod(this, &Carpeta::empezarAvisosCitas, Qt::QueuedConnection);
        // The clients' search and order, the policies' index, the store's policies by client and
        // the address book's readings read every record of their kinds: they are built on other
        // cores once this frame is out, so that the first search, client list, policy tab, new
        // record or address book finds them made.
        QMetaObject::invokeMethod(
            this,
            [] {
                Almacen::yo().prepararPolizasPorCliente();
                indiceBusqueda().prepararEnSegundoPlano();
                indicePolizas().prepararEnSegundoPlano();
                prepararListadoEnSegundoPlano();
                prepararContactosEnSegundoPlano();
            },
            Qt::QueuedConnection);
    }
}

void Carpeta::empezarAvisosCitas() {
    // The agenda is loaded by the first frame; what was missed while closed shows now.
    m_avisos->empezar();
}

bool Carpeta::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) m_ultimaTecla = Reloj::actual().ahoraMs();
    return QWidget::eventFilter(o, e);
}

void Carpeta::avisoAlAbrir() {
    // Keys typed before now and not yet handed out go where the user typed them, not to the
    // dialog about to open.
    const QPointer<Carpeta> yo(this);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (!yo) return;
    if (m_ultimaTecla) {
        const qint64 quieto = Reloj::actual().ahoraMs() - *m_ultimaTecla;
        if (quieto < kMsPausaTecleo) {
            m_temporizadorAviso->iniciar(int(kMsPausaTecleo - quieto));
            return;
        }
    }
    qApp->removeEventFilter(this);
    // Only while the desk is still shown; the reminder itself decides whether there is anything.
    if (isVisible()) avisoRenovacionesAlAbrir(this);
}

void Carpeta::cambioDeEstado(Qt::ApplicationState estado) {
    if (estado == Qt::ApplicationActive) {
        // Back in the foreground: the other computers may have changed things meanwhile.
        if (m_haEstadoFuera) Almacen::yo().sincronizar();
        return;
    }
    // Paused: whatever happens next (the system may end the process), the agenda is on disk.
    // Closing is the engine's detach (agenda_app_cerrar), which writes too and waits for it.
    m_haEstadoFuera = true;
    Almacen::yo().guardarSiHaceFalta();
}

void Carpeta::alSoltar(const QStringList& rutas) {
    Q_UNUSED(rutas);
    const Nav& nav = Nav::yo();
    // With a client's file open, its documents panel takes the files.
    if (nav.pestana() == QLatin1String("clientes") && nav.clienteAbierto()) return;
    aviso(this, kAvisoSoltar);
}

void Carpeta::crearAtajos() {
    auto* buscar = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(buscar, &QShortcut::activated, this, [this] { m_barra->enfocarBusqueda(); });
    auto* imprimir = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    connect(imprimir, &QShortcut::activated, this, [this] {
        if (m_pantalla) ejecutarAccion(accion::imprimir, m_pantalla);
    });
    for (int k = 1; k <= 9; ++k) {
        auto* atajo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + k)), this);
        connect(atajo, &QShortcut::activated, this, [k] {
            const QList<Pestana> visibles = pestanasVisibles();
            if (k <= visibles.size()) Nav::yo().ir(visibles[k - 1].id);
        });
    }
    // The settings from any tab, whether or not the strip shows them.
    for (const QKeySequence& t : {QKeySequence(Qt::CTRL | Qt::Key_Comma), QKeySequence(Qt::Key_F10)}) {
        auto* atajo = new QShortcut(t, this);
        connect(atajo, &QShortcut::activated, this, [] { Nav::yo().ir(QStringLiteral("configuracion")); });
    }
    auto* nuevo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(nuevo, &QShortcut::activated, this, [this] {
        if (m_pantalla) m_pantalla->nuevo();
    });
    auto* sincronizar = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(sincronizar, &QShortcut::activated, this, [] { Almacen::yo().sincronizar(); });
    // The usual ways through tabs, round from the last to the first and back.
    const auto vecina = [this](const QList<QKeySequence>& teclas, int paso) {
        for (const QKeySequence& t : teclas) {
            auto* atajo = new QShortcut(t, this);
            connect(atajo, &QShortcut::activated, this, [paso] {
                const QList<Pestana> visibles = pestanasVisibles();
                if (visibles.isEmpty()) return;
                const QString actual = pestanaMostrada(visibles, Nav::yo().pestana()).id;
                qsizetype k = 0;
                while (k < visibles.size() && visibles[k].id != actual)
                    ++k;
                const qsizetype n = visibles.size();
                Nav::yo().ir(visibles[((k + paso) % n + n) % n].id);
            });
        }
    };
    vecina({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    vecina({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
           -1);
}
