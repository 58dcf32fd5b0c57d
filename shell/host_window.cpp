/*
 * Builds the window around the engine and passes messages both ways between the application and
 * the desktop. crear() makes the controller, puts its view in the layout, then opens the channel
 * on the controller's messenger; calls arriving there go to atenderEscritorio with the window's
 * services. Dropped files travel the other way: the platform's drop event becomes a list of paths,
 * which entregarSoltados sends over the same channel. Teardown runs in the reverse order of
 * building.
 */
#include "host_window.h"

#include "manejador_escritorio.h"
#include "motor/controlador_vista.h"
#include "servicios_escritorio.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

#ifdef _WIN32
#include "windows/soltados_win.h"
#include "windows/tema_win.h"

#include <windows.h>
#endif

const QString HostWindow::kTitulo = QStringLiteral("Agenda Señores Quelmar");

HostWindow::HostWindow(const ProyectoMotor& proyecto, std::unique_ptr<ServiciosEscritorio> servicios)
    : m_proyecto(proyecto), m_servicios(std::move(servicios)) {
    setWindowTitle(kTitulo);
    move(kOrigen);
    resize(kTamano);
}

HostWindow::~HostWindow() {
    liberar();
}

// Starting with liberar() lets a second call rebuild from nothing, while the services and the
// layout are kept and reused. After a false return there is no channel, so entregarSoltados does
// nothing.
bool HostWindow::crear() {
    liberar();
    if (!m_servicios) m_servicios = crearServiciosSistema(this);

    m_controlador = std::make_unique<ControladorVista>(m_proyecto, size());
    QWidget* vista = m_controlador->vista();
    if (!m_controlador->tieneMotor() || !vista) return false;

    // The view fills the whole client area and keeps the keyboard focus.
    auto* capas = qobject_cast<QVBoxLayout*>(layout());
    if (!capas) {
        capas = new QVBoxLayout(this);
        capas->setContentsMargins(0, 0, 0, 0);
        capas->setSpacing(0);
    }
    capas->addWidget(vista);
    vista->setFocus();

    m_canal = std::make_unique<CanalMetodos>(m_controlador->mensajero(), QStringLiteral("vrn/escritorio"));
    // The handler keeps a bare pointer, which holds because liberar() drops the channel while
    // m_servicios is still alive.
    ServiciosEscritorio* servicios = m_servicios.get();
    m_canal->fijarManejador([servicios](const LlamadaMetodo& l) { return atenderEscritorio(*servicios, l); });

#ifdef _WIN32
    // Windows hands over dropped files through the window's own drop handle, in its order.
    const HWND ventana = reinterpret_cast<HWND>(winId());
    // winId() creates the native window if needed, so the handle exists while the widget is still
    // hidden.
    win::aceptarSoltados(ventana);
    win::aplicarTema(ventana);
#else
    setAcceptDrops(true);
#endif

    // Registered before the redraw is requested, so the frame it produces is the one that shows
    // the window.
    m_controlador->trasSiguienteFotograma([this] {
        show();
        emit mostrada();
    });
    m_controlador->redibujar();
    return true;
}

void HostWindow::liberar() {
    // The channel was built on the controller's messenger, so it has to go before the controller
    // does.
    if (m_canal) m_canal->quitarManejador();
    m_canal.reset();
    m_controlador.reset();
}

void HostWindow::entregarSoltados(const QStringList& rutas) {
    if (rutas.isEmpty() || !m_canal) return;
    const Respuesta r = m_canal->invocar(QStringLiteral("soltados"), Valor(rutas));
    if (r.esError()) qDebug().noquote() << "escritorio: «soltados» contestado con" << describir(r);
}

void HostWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void HostWindow::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void HostWindow::dropEvent(QDropEvent* e) {
    if (!e->mimeData()->hasUrls()) return;
    QStringList rutas;
    // An item that is not a local file has no path: it counts as an empty text.
    for (const QUrl& url : e->mimeData()->urls())
        rutas << (url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : QString());
    // The list keeps one entry per dropped item: a local file followed by a web link gives two
    // entries, the second empty.
    e->acceptProposedAction();
    entregarSoltados(rutas);
}

void HostWindow::closeEvent(QCloseEvent* e) {
    // The base class settles first whether the close is accepted; a refused close emits nothing.
    QWidget::closeEvent(e);
    if (e->isAccepted()) emit cerrada();
}

#ifdef _WIN32
bool HostWindow::nativeEvent(const QByteArray& tipo, void* mensaje, qintptr* resultado) {
    const MSG* msg = static_cast<const MSG*>(mensaje);
    if (msg->message == WM_DROPFILES) {
        QStringList rutas;
        for (const std::wstring& r : win::leerSoltados(reinterpret_cast<HDROP>(msg->wParam)))
            rutas << QString::fromStdWString(r);
        entregarSoltados(rutas);
        *resultado = 0;
        // True ends Qt's handling of this message, with the 0 above as its result.
        return true;
    }
    // A theme change is applied and still passed on to Qt.
    if (win::esCambioDeTema(msg->message, msg->lParam)) win::aplicarTema(msg->hwnd);
    return QWidget::nativeEvent(tipo, mensaje, resultado);
}
#endif
