/*
 * Runs an application held in a shared library and draws its root view. The constructor loads the
 * library, resolves the C entries, hands over the start data and keeps the widget it gets back.
 * When a step fails it sets `m_error` and leaves `m_vista` null, which the later methods check.
 * Drawing waits for the event loop, then repaints a visible view or renders a hidden one into an
 * image.
 */
#include "motor/controlador_vista.h"

#include <QDebug>
#include <QImage>
#include <QLayout>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace {

// A hidden widget does not lay itself out (its layouts wait to be shown): do it now, top down,
// so that the frame drawn off screen is the one the window will show.
void disponer(QWidget* w) {
    w->ensurePolished();
    // The parent goes first because its layout sets the sizes that the children's layouts then
    // divide.
    if (QLayout* l = w->layout()) l->activate();
    // `isHidden` tells children hidden on purpose from those merely waiting for their parent to
    // show; `isVisible` would be false for both.
    for (QWidget* hijo : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!hijo->isWindow() && !hijo->isHidden()) disponer(hijo);
}

} // namespace

int ControladorVista::tomarAgenda(const ProyectoMotor& proyecto) {
    static QLibrary biblioteca;
    if (!biblioteca.isLoaded()) {
        biblioteca.setFileName(proyecto.biblioteca());
        biblioteca.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!biblioteca.load()) return 1;
    }
    const auto tomar = reinterpret_cast<AgendaTomarC>(biblioteca.resolve(AGENDA_SIMBOLO_TOMAR));
    return tomar ? tomar() : 1;
}

ControladorVista::ControladorVista(const ProyectoMotor& proyecto, const QSize& tamano, QObject* padre)
    : QObject(padre), m_biblioteca(proyecto.biblioteca()) {
    m_biblioteca.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!m_biblioteca.load()) {
        m_error = QStringLiteral("no se puede cargar %1: %2")
                      .arg(proyecto.biblioteca(), m_biblioteca.errorString());
        qWarning().noquote() << "motor:" << m_error;
        return;
    }
    const auto iniciar = reinterpret_cast<AgendaIniciarC>(m_biblioteca.resolve(AGENDA_SIMBOLO_INICIAR));
    m_cerrar = reinterpret_cast<AgendaCerrarC>(m_biblioteca.resolve(AGENDA_SIMBOLO_CERRAR));
    if (!iniciar) {
        m_error = QStringLiteral("%1 no tiene la entrada %2")
                      .arg(proyecto.biblioteca(), QLatin1String(AGENDA_SIMBOLO_INICIAR));
        qWarning().noquote() << "motor:" << m_error;
        return;
    }

    // `argv` points into `textos`, so the texts are all stored before it is filled. These locals
    // last only for this call, and `argc` leaves out the closing null: two arguments give `argc` 2
    // and three pointers.
    std::vector<QByteArray> textos;
    textos.reserve(size_t(proyecto.argumentos.size()));
    for (const QString& a : proyecto.argumentos)
        textos.push_back(a.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& t : textos)
        argv.push_back(t.constData());
    argv.push_back(nullptr);
    const QByteArray assets = proyecto.carpetaAssets().toUtf8();

    AgendaArranqueC arranque{};
    arranque.version = AGENDA_ABI_VERSION;
    arranque.argc = int(textos.size());
    arranque.argv = argv.data();
    arranque.carpetaAssets = assets.constData();
    arranque.mensajero = m_mensajero.tabla();
    // Set before the call, so that the destructor runs the close entry even when the application
    // started but gave no view.
    m_iniciado = true;
    m_vista = static_cast<QWidget*>(iniciar(&arranque));
    if (!m_vista) {
        m_error = QStringLiteral("la aplicación no ha dado su vista");
        qWarning().noquote() << "motor:" << m_error;
        return;
    }
    m_vista->resize(tamano);
}

ControladorVista::~ControladorVista() {
    // Closing comes first, while the view and the messenger still exist. If the application
    // deletes the view meanwhile, the `QPointer` turns null and the delete does nothing.
    if (m_iniciado && m_cerrar) m_cerrar();
    delete m_vista.data();
}

// `hecho` runs even when there was nothing to draw (no view, or an empty size). Destroying the
// controller first cancels it.
void ControladorVista::trasSiguienteFotograma(std::function<void()> hecho) {
    // Queued, so that whatever the application posted while starting is handled first.
    QTimer::singleShot(0, this, [this, hecho = std::move(hecho)] {
        dibujarFotograma();
        if (hecho) hecho();
    });
}

void ControladorVista::redibujar() {
    if (m_vista) m_vista->update();
}

void ControladorVista::dibujarFotograma() {
    if (!m_vista || m_vista->size().isEmpty()) return;
    if (m_vista->isVisible()) {
        // Paints before returning, unlike `update`, so `hecho` runs after the frame.
        m_vista->repaint();
        return;
    }
    disponer(m_vista);
    const qreal escala = m_vista->devicePixelRatioF();
    // The image is sized in device pixels: a 400x300 view at scale 1.5 needs 600x450.
    QImage imagen(m_vista->size() * escala, QImage::Format_ARGB32_Premultiplied);
    imagen.setDevicePixelRatio(escala);
    m_vista->render(&imagen);
}
