/*
 * Builds the general settings page from the store and writes each change the user makes back to
 * it. A refresh starts a count of missing client folders on a pool thread and paints at once with
 * the last count known; the answer paints again when it comes. Painting compares a signature of
 * the shown settings with the last one and remakes the upper part when they differ, while the
 * synchronisation panel is made once and then refreshed. Counts and exports take their data on the
 * window's thread, work in the pool and come back through a queued call, where a guarded pointer
 * tells whether the page still exists. The busy flags live in the page and not in the buttons, so
 * they survive a remake.
 */
#include "configuracion/pantallas/bloque_general.h"

#include "base/formatos.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/flujo.h"
#include "comun/pantallas/recursos.h"
#include "configuracion/opciones_generales.h"
#include "configuracion/pantallas/dialogo_importar.h"
#include "configuracion/pantallas/panel_sincronizacion.h"
#include "configuracion/pantallas/piezas_configuracion.h"
#include "datos/almacen.h"
#include "escritorio/escritorio.h"
#include "seccion_agenda/calendario.h"
#include "seguros/carpetas.h"
#include "seguros/exportar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Expects one or more: 1 gives the singular text, and 3 gives "Crear las 3 carpetas que faltan".
// Both callers keep zero out, one by hiding the button and the other by raising the count to 1.
QString textoCrearCarpetas(int faltan) {
    return faltan == 1 ? QStringLiteral("Crear la carpeta que falta")
                       : QStringLiteral("Crear las %1 carpetas que faltan").arg(fCuenta(faltan));
}

// Replaces whatever margins the layout had and hands it to a new widget, which owns it from then
// on; the layout must not belong to another widget yet.
QWidget* sangrado(QLayout* capa) {
    auto* caja = new QWidget;
    capa->setContentsMargins(estilo::sangria, 0, estilo::huecoExtremo + 4, 0);
    caja->setLayout(capa);
    return caja;
}

// The same indent for a single widget, put in a layout of its own first.
QWidget* sangrado(QWidget* w) {
    auto* capa = new QVBoxLayout;
    capa->addWidget(w);
    return sangrado(capa);
}

// The choices in order, with the value in force among them even when it is not one of them: the
// list never shows a value other than the one the program uses.
QComboBox* desplegable(const QString& nombre, QList<int> valores, int actual,
                       const std::function<QString(int)>& texto) {
    // Made without a parent: the layout that takes it in gives it one.
    auto* l = new QComboBox;
    // Focus comes by click or Tab but not by the mouse wheel, which is more likely to be scrolling
    // the page.
    l->setObjectName(nombre);
    l->setFont(fuentePx(estilo::textoNormal));
    l->setFocusPolicy(Qt::StrongFocus);
    // The insertion keeps the order, so `valores` must come sorted from low to high. With 7, 15,
    // 30 and 20 in force, the first value not below 20 is 30, and the list becomes 7, 15, 20, 30.
    // The list is a copy, so the caller's own stays as it was.
    if (!valores.contains(actual))
        valores.insert(std::lower_bound(valores.begin(), valores.end(), actual), actual);
    for (int v : valores) {
        // The number travels as the item's data, so the handlers read it back without parsing the
        // text shown.
        l->addItem(texto(v), v);
        if (v == actual) l->setCurrentIndex(l->count() - 1);
    }
    return l;
}

// The tick is set before the caller connects `toggled`, so making the box does not write the
// setting back to the store.
QCheckBox* casilla(const QString& texto, bool marcada) {
    auto* c = new QCheckBox(texto);
    c->setFont(fuentePx(estilo::textoNormal));
    c->setChecked(marcada);
    return c;
}

// The text of a check box that is too long for a narrow page: it wraps, and a click on it ticks
// the box like a click on the box's own text.
class TextoCasilla : public QLabel {
public:
    // Keeps a plain pointer to the box, which must live as long as this label; `casillaLarga` puts
    // both in the same row widget, and they go together.
    TextoCasilla(const QString& texto, QCheckBox* casilla) : QLabel(texto), m_casilla(casilla) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(fuentePx(estilo::textoNormal));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The click counts on release and inside the label, so dragging off the text before
        // letting go cancels it, as on a button. `click()` goes through the box itself, which then
        // emits `toggled` as for a direct click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) m_casilla->click();
    }

private:
    QCheckBox* m_casilla;
};

// A check box whose text wraps; `fila` gets the line that holds both.
QCheckBox* casillaLarga(const QString& texto, bool marcada, QWidget** fila) {
    *fila = new QWidget;
    auto* capa = new QHBoxLayout(*fila);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(4);
    auto* c = new QCheckBox(*fila);
    c->setChecked(marcada);
    // The box has no text of its own, since the label beside it carries it; without this name a
    // screen reader would have nothing to read for it.
    c->setAccessibleName(texto);
    // Keeps the box level with the first line when the text wraps onto several.
    capa->addWidget(c, 0, Qt::AlignTop);
    capa->addWidget(new TextoCasilla(texto, c), 1);
    return c;
}

} // namespace

// The title and the panel go into the layout once, here. They must be there before the first
// refresh, which uses the panel and puts the changing part above them.
BloqueGeneral::BloqueGeneral(QWidget* padre)
    : QWidget(padre), m_capa(new QVBoxLayout(this)), m_panel(new PanelSincronizacion) {
    setObjectName(QStringLiteral("bloqueGeneral"));
    m_capa->setContentsMargins(0, 0, 0, 0);
    m_capa->setSpacing(0);
    auto* tituloSync = piezas::titulo(QStringLiteral("SINCRONIZACIÓN Y COPIAS"));
    tituloSync->setObjectName(QStringLiteral("tituloSincronizacion"));
    m_capa->addWidget(sangrado(tituloSync));
    m_capa->addWidget(sangrado(m_panel));
    refrescar();
}

// The count does not hold up the painting: the page shows at once with the previous number, which
// is 0 the first time, so the button to create folders starts hidden.
void BloqueGeneral::refrescar() {
    contarCarpetas();
    pintar();
}

void BloqueGeneral::contarCarpetas() {
    // One count at a time; a refresh meanwhile asks for one more when it ends.
    if (m_contando) {
        // A flag and not a counter: three refreshes during one count lead to a single further
        // count, which takes a new picture of the data and so covers all three.
        m_otraCuenta = true;
        return;
    }
    m_contando = true;
    const QPointer<BloqueGeneral> yo(this);
    // `fotoCarpetas()` runs here, while the capture is made, and the worker counts on that picture
    // alone.
    QThreadPool::globalInstance()->start([yo, foto = fotoCarpetas()] {
        const int faltan = contarSinCarpeta(foto);
        // The answer is posted to the application object because the page may be gone by now. `yo`
        // is looked at inside the posted call, on the window's thread, where the page cannot be
        // destroyed between the check and its use. With no application object left the answer is
        // dropped.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [yo, faltan] {
                    if (!yo) return;
                    yo->m_contando = false;
                    yo->m_faltan = faltan;
                    // `m_contando` must be false before this, or the new call would just set the
                    // flag again and no count would start. The exchange clears the request as it
                    // reads it, so one request does not repeat for ever.
                    if (std::exchange(yo->m_otraCuenta, false)) yo->contarCarpetas();
                    yo->pintar();
                    // Sent after painting, so a listener finds the button up to date. Another
                    // count may already be running at this point, and `contandoCarpetas()` then
                    // still says true.
                    emit yo->carpetasContadas();
                },
                Qt::QueuedConnection);
    });
}

// Works in two steps: the remake, done when the signature differs, and then the button and the
// panel, brought up to date at every call.
void BloqueGeneral::pintar() {
    Almacen& a = Almacen::yo();
    const bool existe = existeCarpetaBase();
    const int faltan = m_faltan;
    const json::object c = a.cfg();
    json::object f;
    // The settings that this page shows, and no others, so a change elsewhere in the settings does
    // not remake the fields. A setting newly shown in `resto` has to be added here too, or its
    // field would keep the old value when it changes from outside. A key not yet stored is left
    // out, and its first appearance changes the signature.
    for (const char* k : {"diasAviso", "avisoAlAbrir", "diasAvisoAlAbrir", "pestanasExtra"})
        if (const json::value* v = c.if_contains(k)) f[k] = *v;
    // The count of missing folders is not part of it: it comes from a worker at any moment, and
    // only its button changes then, not the fields under the user's hand.
    const QString firma = a.carpetaBase() + QLatin1Char('|') + QString::number(existe) + QLatin1Char('|') +
                          aQ(json::serialize(f));
    if (!m_contenido || firma != m_firma) {
        m_firma = firma;
        // The old part is hidden now and destroyed later: this can be reached from a signal of one
        // of its own controls, and deleting that control while it is still emitting would crash.
        if (m_contenido) {
            m_contenido->hide();
            m_contenido->deleteLater();
        }
        m_contenido = new QWidget(this);
        auto* capa = new QVBoxLayout(m_contenido);
        capa->setContentsMargins(0, 0, 0, 0);
        capa->setSpacing(0);
        capa->addWidget(carpeta(existe));
        capa->addWidget(resto());
        // Position 0 keeps the remade part above the synchronisation title and panel, which were
        // added first.
        m_capa->insertWidget(0, m_contenido);
        m_contenido->show();
    }
    // Outside the remake on purpose: the count is not in the signature, so this is where a new
    // number reaches a button that already exists.
    if (m_botonCrear) {
        m_botonCrear->setVisible(faltan > 0);
        if (faltan > 0) m_botonCrear->setText(textoCrearCarpetas(faltan));
    }
    m_panel->refrescar();
}

// `existe` comes from the caller so that the colour and the notice agree with the value in the
// signature; asking again here could give another answer, as the folder may appear or vanish in
// between.
QWidget* BloqueGeneral::carpeta(bool existe) {
    const QPointer<BloqueGeneral> yo(this);
    auto* capa = new QVBoxLayout;
    capa->setSpacing(4);
    capa->addWidget(piezas::titulo(QStringLiteral("CARPETA DE LOS CLIENTES (en este ordenador)")));
    capa->addWidget(piezas::texto(
        QStringLiteral("Al dar de alta un cliente se le crea aquí su carpeta para las pólizas y documentos. "
                       "Puede ser una carpeta de red o de OneDrive/Dropbox para compartirla entre varios "
                       "ordenadores."),
        true));
    auto* ruta = new QLabel(Almacen::yo().carpetaBase());
    ruta->setObjectName(QStringLiteral("rutaCarpeta"));
    // A path is shown as it is, with no part of it taken for markup.
    ruta->setTextFormat(Qt::PlainText);
    ruta->setWordWrap(true);
    ruta->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ruta->setFont(fuentePx(estilo::textoNormal, QFont::DemiBold));
    QPalette pal = ruta->palette();
    pal.setColor(QPalette::WindowText, existe ? QColor(estilo::tinta) : QColor(estilo::rojoHoy));
    ruta->setPalette(pal);
    capa->addWidget(ruta);
    if (!existe) {
        auto* falta = piezas::texto(
            QStringLiteral("Esta carpeta todavía no existe: se creará al guardar el primer documento."));
        falta->setObjectName(QStringLiteral("carpetaNoExiste"));
        // The same palette as the path. It is red here, since this branch runs when the folder
        // does not exist.
        falta->setPalette(pal);
        capa->addWidget(falta);
    }
    auto* filaBotones = new QWidget;
    // The buttons wrap onto a second line on a narrow page rather than leave it.
    auto* botones = new Flujo(filaBotones, 6);
    botones->setContentsMargins(0, 2, 0, 2);
    auto* cambiar = piezas::boton(QStringLiteral("Cambiar carpeta…"), glifo::carpeta, [yo] {
        if (yo) yo->cambiarCarpeta();
    });
    cambiar->setObjectName(QStringLiteral("cambiarCarpeta"));
    auto* abrir = piezas::boton(QStringLiteral("Abrir"), glifo::carpetaAbierta, [yo] {
        if (yo) yo->abrirCarpeta();
    });
    abrir->setObjectName(QStringLiteral("abrirCarpeta"));
    botones->addWidget(cambiar);
    botones->addWidget(abrir);
    // Shown with its count by `pintar` once the clients without a folder are counted.
    auto* crear = piezas::boton(textoCrearCarpetas(std::max(m_faltan, 1)), piezas::nuevaCarpeta, [yo] {
        if (yo) yo->crearCarpetas();
    });
    crear->setObjectName(QStringLiteral("crearCarpetas"));
    // With a count of 0 the button is made with the singular text but stays hidden until `pintar`
    // gets a number above 0.
    crear->setVisible(m_faltan > 0);
    botones->addWidget(crear);
    // Kept for `pintar`, which changes the text and visibility later without remaking the rest.
    m_botonCrear = crear;
    capa->addWidget(filaBotones);
    return sangrado(capa);
}

// The fields take their values while being built and are connected afterwards, or through signals
// that only the user's choice sends, so a remake does not write to the store.
QWidget* BloqueGeneral::resto() {
    auto* capa = new QVBoxLayout;
    capa->setSpacing(4);

    capa->addWidget(piezas::titulo(QStringLiteral("AVISOS DE RENOVACIÓN")));
    auto* diasAviso = desplegable(QStringLiteral("diasAviso"), opcionesDiasAviso(), diasAvisoMostrado(),
                                  [](int d) { return QStringLiteral("%1 días").arg(d); });
    // `activated` comes from a choice of the user and not from `setCurrentIndex`, unlike
    // `currentIndexChanged`.
    connect(diasAviso, &QComboBox::activated, this, [diasAviso](int i) {
        Almacen::yo().guardarConfig({{"diasAviso", diasAviso->itemData(i).toInt()}});
    });
    auto* filaAviso = new QHBoxLayout;
    auto* textoAviso = piezas::texto(QStringLiteral("Avisar de las renovaciones con esta antelación"));
    filaAviso->addWidget(textoAviso, 1);
    filaAviso->addWidget(diasAviso);
    capa->addLayout(filaAviso);

    // Filled in by `casillaLarga`: the row goes into the layout, while the box it returns is the
    // one to connect.
    QWidget* lineaAlAbrir = nullptr;
    auto* alAbrir = casillaLarga(
        QStringLiteral("Al abrir el programa, enseñar las renovaciones próximas (una vez al día)"),
        avisoAlAbrir(), &lineaAlAbrir);
    alAbrir->setObjectName(QStringLiteral("avisoAlAbrir"));
    connect(alAbrir, &QCheckBox::toggled, this, [](bool si) {
        Almacen::yo().guardarConfig({{"avisoAlAbrir", si}});
    });
    capa->addWidget(lineaAlAbrir);

    auto* diasAlAbrir = desplegable(QStringLiteral("diasAvisoAlAbrir"), opcionesDiasAvisoAlAbrir(),
                                    diasAvisoAlAbrirMostrado(), textoDiasAvisoAlAbrir);
    connect(diasAlAbrir, &QComboBox::activated, this, [diasAlAbrir](int i) {
        Almacen::yo().guardarConfig({{"diasAvisoAlAbrir", diasAlAbrir->itemData(i).toInt()}});
    });
    auto* filaAlAbrir = new QHBoxLayout;
    filaAlAbrir->addWidget(piezas::texto(QStringLiteral("   … de los próximos")), 1);
    filaAlAbrir->addWidget(diasAlAbrir);
    capa->addLayout(filaAlAbrir);

    capa->addWidget(piezas::titulo(QStringLiteral("PESTAÑAS")));
    capa->addWidget(piezas::texto(
        QStringLiteral(
            "Agenda, Clientes, Pólizas, una pestaña por ramo (Autos, Hogar, Comunidades, Comercio, "
            "Vida, Salud y Otros ramos), Renovaciones y Configuración están siempre. Además puedes "
            "enseñar:"),
        true));
    const QStringList extra = Almacen::yo().pestanasExtra();
    for (const auto& [id, texto] : pestanasOpcionales()) {
        auto* c = casilla(texto, extra.contains(id));
        c->setObjectName(QStringLiteral("pestana-") + id);
        // `id = id` makes a copy for the lambda: the loop's own name is a reference into the list
        // and does not outlive the loop.
        connect(c, &QCheckBox::toggled, this, [id = id](bool si) { fijarPestanaExtra(id, si); });
        capa->addWidget(c);
    }

    const QPointer<BloqueGeneral> yo(this);
    capa->addWidget(piezas::titulo(QStringLiteral("EXPORTAR E IMPORTAR")));
    m_botonExportar =
        piezas::boton(QStringLiteral("Exportar clientes y seguros a Excel"), piezas::tabla, [yo] {
            if (yo) yo->exportar();
        });
    m_botonExportar->setObjectName(QStringLiteral("exportar"));
    m_botonCalendario =
        piezas::boton(QStringLiteral("Exportar calendario (.ics)"), glifo::calendarioMes, [yo] {
            if (yo) yo->exportarCalendario();
        });
    m_botonCalendario->setObjectName(QStringLiteral("exportarCalendario"));
    m_botonCalendario->setToolTip(
        QStringLiteral("Citas, tareas con fecha, aniversarios y renovaciones de los próximos %1 meses, "
                       "para importarlos en el móvil o en otro calendario.")
            .arg(kMesesCalendario));
    auto* importarBoton = piezas::boton(QStringLiteral("Importar clientes y seguros…"), piezas::tabla, [yo] {
        if (yo) yo->importar();
    });
    importarBoton->setObjectName(QStringLiteral("importar"));
    importarBoton->setAccessibleName(QStringLiteral("Importar clientes y seguros de una hoja de cálculo"));
    // One button a row: side by side they would widen the page beyond its column.
    for (QPushButton* b : {m_botonExportar.data(), m_botonCalendario.data(), importarBoton}) {
        auto* fila = new QHBoxLayout;
        fila->addWidget(b);
        fila->addStretch(1);
        capa->addLayout(fila);
    }
    // The page can be remade while an export is running. The new buttons are born enabled and with
    // their idle text, and this puts them back to "Exportando…" from the flags.
    mostrarOcupados();
    return sangrado(capa);
}

void BloqueGeneral::cambiarCarpeta() {
    const auto r = Escritorio::elegirCarpeta();
    if (!r.ok) {
        qDebug().noquote() << "configuracion: elegirCarpeta -" << r.error;
        aviso(this, QStringLiteral("No se ha podido abrir el selector de carpetas: ") + r.error);
        return;
    }
    // A good answer without a value means that no folder was chosen, and the setting stays as it
    // was.
    if (r.valor) Almacen::yo().guardarLocal(QStringLiteral("carpetaBase"), *r.valor);
}

void BloqueGeneral::abrirCarpeta() {
    const QString base = Almacen::yo().carpetaBase();
    // `mkpath` also makes the missing parents and succeeds when the folder is already there, so it
    // needs no check beforehand.
    if (!QDir().mkpath(base)) {
        aviso(this, QStringLiteral("No se ha podido crear la carpeta ") + base);
        return;
    }
    const auto r = Escritorio::abrir(base);
    if (!r.ok) aviso(this, QStringLiteral("No se ha podido abrir la carpeta: ") + r.error);
    refrescar(); // it exists now: no longer in red
}

void BloqueGeneral::crearCarpetas() {
    const QPointer<BloqueGeneral> yo(this);
    // Runs on this thread and returns when it is done; the page is checked afterwards, before
    // `this` is used again.
    const CreacionCarpetas r = crearCarpetasQueFaltan();
    if (!yo) return;
    if (!r.error.isEmpty()) qDebug().noquote() << "configuracion: crear carpetas -" << r.error;
    aviso(this, (r.creadas == 1 ? QStringLiteral("Creada 1 carpeta.")
                                : QStringLiteral("Creadas %1 carpetas.").arg(fCuenta(r.creadas))));
    // Starts a new count, so the button goes away or shows how many are still missing.
    refrescar();
}

// Both exports read the store here and write their files on a thread of the pool, so that a
// large agenda never freezes the window; the button says so meanwhile and takes no second click.
void BloqueGeneral::exportar() {
    if (m_exportando) return;
    // Set before `mostrarOcupados`, which reads it, and cleared in `terminarExportacion`; until
    // then a second call returns at once.
    m_exportando = true;
    mostrarOcupados();
    const QPointer<BloqueGeneral> yo(this);
    QThreadPool::globalInstance()->start([yo, datos = prepararExportacion()] {
        const ResultadoExportacion r = escribirExportacion(datos, true);
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [yo, r] {
                    if (yo) yo->terminarExportacion(r.error, r.ruta);
                },
                Qt::QueuedConnection);
    });
}

void BloqueGeneral::exportarCalendario() {
    // A flag of its own, so the calendar and the spreadsheet can be exported at the same time
    // without blocking each other.
    if (m_exportandoCalendario) return;
    m_exportandoCalendario = true;
    mostrarOcupados();
    const QPointer<BloqueGeneral> yo(this);
    QThreadPool::globalInstance()->start(
        [yo, datos = prepararCalendario(Reloj::actual().hoy(), kMesesCalendario)] {
            const ResultadoCalendario r = escribirCalendario(datos);
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [yo, r] {
                        if (yo) yo->terminarCalendario(r.error, r.ruta);
                    },
                    Qt::QueuedConnection);
        });
}

// Sets both buttons from the flags, whatever they showed before. The idle texts are also written
// in `resto`, and the two places have to match or a button would change its wording after an
// export.
void BloqueGeneral::mostrarOcupados() {
    if (m_botonExportar) {
        m_botonExportar->setEnabled(!m_exportando);
        m_botonExportar->setText(m_exportando ? QStringLiteral("Exportando…")
                                              : QStringLiteral("Exportar clientes y seguros a Excel"));
    }
    if (m_botonCalendario) {
        m_botonCalendario->setEnabled(!m_exportandoCalendario);
        m_botonCalendario->setText(m_exportandoCalendario ? QStringLiteral("Exportando…")
                                                          : QStringLiteral("Exportar calendario (.ics)"));
    }
}

void BloqueGeneral::terminarExportacion(QString error, const QString& ruta) {
    // Cleared before the shared ending, which repaints the buttons; the other way round the button
    // would stay on "Exportando…".
    m_exportando = false;
    avisarExportado(std::move(error), ruta, QStringLiteral("No se ha podido exportar: "),
                    QStringLiteral("Guardados clientes_… y seguros_….csv y cartera_….xlsx en Documentos "
                                   "(se abren con Excel)."));
}

// The text for success is put together in both cases, but it is used when there is no error, so an
// empty path does no harm.
void BloqueGeneral::terminarCalendario(QString error, const QString& ruta) {
    m_exportandoCalendario = false;
    avisarExportado(std::move(error), ruta, QStringLiteral("No se ha podido exportar el calendario: "),
                    QStringLiteral("Guardado %1 en Documentos: ábrelo en el móvil o en otro calendario "
                                   "para añadir la agenda.")
                        .arg(QFileInfo(ruta).fileName()));
}

void BloqueGeneral::avisarExportado(QString error, const QString& ruta, const QString& fallo,
                                    const QString& hecho) {
    // The file is shown in its folder; a folder that cannot be shown is said as the export's error.
    mostrarOcupados();
    const QPointer<BloqueGeneral> yo(this);
    // A failed export has no file to show, so its own error goes on untouched.
    if (error.isEmpty()) {
        const auto m = Escritorio::mostrarEnCarpeta(ruta);
        if (!m.ok) error = m.error;
    }
    if (!yo) return;
    aviso(this, error.isEmpty() ? hecho : fallo + error);
    // The signal carries the bare reason, without the `fallo` text that the notice puts before it.
    emit exportacionTerminada(error);
}

void BloqueGeneral::importar() {
    const QPointer<BloqueGeneral> yo(this);
    const QString ruta = QFileDialog::getOpenFileName(
        this, QStringLiteral("Importar clientes y seguros"), carpetaDocumentos(),
        QStringLiteral("Hojas de cálculo (*.xlsx *.ods *.csv *.txt);;Todos los ficheros (*)"));
    // The file dialog runs its own event loop, so the page may have gone meanwhile; an empty path
    // means that the user cancelled.
    if (!yo || ruta.isEmpty()) return;
    importarFichero(ruta);
}

// The entry for a path that is already known, with no file dialog.
void BloqueGeneral::importarFichero(const QString& ruta) {
    DialogoImportar::importar(this, ruta);
}
