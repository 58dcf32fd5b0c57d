/*
 * Shows the policies of one group, or of all of them, as a filtered list on the left page and,
 * with room for two pages, the selected policy on the right one. A filter change is written to
 * m_filtro and a tap in the wide layout to m_seleccionada; both then go through actualizar, which
 * filters the index again and sets the title, drop-downs, totals and list from the result.
 * construir makes the widgets from that same state and has to run before any update, so a change
 * of width rebuilds the pages without losing filter or selection. actualizarDerecha refills the
 * right page when it is new or the selected record has changed.
 */
#include "seguros/pantallas/seccion_polizas.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/grupos_ramo.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/flujo.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/vacio.h"
#include "datos/almacen.h"
#include "impresion/documentos.h"
#include "impresion/pantallas/imprimir.h"
#include "marco/nav.h"
#include "seguros/clientes.h"
#include "seguros/detalle_poliza.h"
#include "seguros/pantallas/desplegable.h"
#include "seguros/pantallas/editar_poliza.h"
#include "seguros/pantallas/glifos_seguros.h"
#include "seguros/pantallas/lista_polizas.h"
#include "seguros/textos_polizas.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

PantallaPestana* fabrica(bool ancho, const QString& grupo) {
    return new SeccionPolizas(ancho, grupo);
}

// The empty group stands for all policies; the tabs below each fix one group, which stays the same
// for the life of the screen.
const RegistroPantalla kPolizas(QStringLiteral("polizas"), [](bool ancho) { return fabrica(ancho, {}); });
const RegistroPantalla kAutos(QStringLiteral("autos"),
                              [](bool a) { return fabrica(a, QStringLiteral("autos")); });
const RegistroPantalla kHogar(QStringLiteral("hogar"),
                              [](bool a) { return fabrica(a, QStringLiteral("hogar")); });
const RegistroPantalla kComunidades(QStringLiteral("comunidades"),
                                    [](bool a) { return fabrica(a, QStringLiteral("comunidades")); });
const RegistroPantalla kComercio(QStringLiteral("comercio"),
                                 [](bool a) { return fabrica(a, QStringLiteral("comercio")); });
const RegistroPantalla kVida(QStringLiteral("vida"),
                             [](bool a) { return fabrica(a, QStringLiteral("vida")); });
const RegistroPantalla kSalud(QStringLiteral("salud"),
                              [](bool a) { return fabrica(a, QStringLiteral("salud")); });
const RegistroPantalla kOtros(QStringLiteral("otros"),
                              [](bool a) { return fabrica(a, QStringLiteral("otros")); });

// Runs `f` once the current event is over. The editor is modal: while it is open the store may
// change (a synchronisation) and the page replace its buttons, the one that opened it included.
void despues(QObject* contexto, std::function<void()> f) {
    // Qt drops the queued call if `contexto` is destroyed first, so `f` may use that object
    // without checking that it still exists.
    QMetaObject::invokeMethod(contexto, std::move(f), Qt::QueuedConnection);
}

// Rounds a non-negative y up to the next multiple of the ruled line; one already on a line stays.
// With lines of 30 pixels, 53 gives (53 + 29) / 30 * 30 = 60, and 60 gives 60 too.
int redondearRenglon(int y) {
    return (y + estilo::renglon - 1) / estilo::renglon * estilo::renglon;
}

// The left page's body: the search field, the drop-downs and the totals line on top, the list (or
// its placeholder) under them, starting on a ruled line so that its lines sit on the ruling.
class CuerpoPolizas : public QWidget {
public:
    // Set by construir. recolocar uses all five without a null check, so they have to be in place
    // before this body gets its first resize.
    QWidget* busqueda = nullptr;
    QWidget* filtros = nullptr;
    QWidget* totales = nullptr;
    QWidget* lista = nullptr;
    QWidget* vacio = nullptr;

    using QWidget::QWidget;
    // Places everything by hand from top to bottom, because the list's start depends on how many
    // rows the drop-downs wrap into at this width. It runs on a resize and also from actualizar,
    // where showing or hiding a drop-down can change that height without any resize event.
    void recolocar() {
        const int w = width(), lado = 8;
        busqueda->setGeometry(lado, 8, w - 2 * lado, 36);
        // The flow layout's height follows from the width it gets: at w = 400 it has 400 - 2 * 8 =
        // 384 pixels to wrap in.
        const int hFiltros = filtros->layout()->heightForWidth(w - 2 * lado);
        filtros->setGeometry(lado, 52, w - 2 * lado, hFiltros);
        // At least 2 pixels stay free under the filters before rounding up, and the list starts
        // exactly one ruled line below the totals.
        const int y = redondearRenglon(52 + hFiltros + 2);
        totales->setGeometry(estilo::sangria, y, std::max(0, w - estilo::sangria - lado), estilo::renglon);
        const QRect resto(0, y + estilo::renglon, w, std::max(0, height() - y - estilo::renglon));
        lista->setGeometry(resto);
        // The placeholder takes the same place as the list but at most three ruled lines;
        // actualizar shows one or the other, so they don't overlap on screen.
        vacio->setGeometry(resto.x(), resto.y(), resto.width(),
                           std::min(resto.height(), 3 * estilo::renglon));
    }

protected:
    void resizeEvent(QResizeEvent*) override { recolocar(); }
};

} // namespace

SeccionPolizas::SeccionPolizas(bool ancho, const QString& grupo, QWidget* padre)
    : PantallaPestana(padre), m_ancho(ancho) {
    setObjectName(QStringLiteral("seccionPolizas"));
    // Set before construir, which reads the group for the colour, the search hint and the name
    // given to the print button.
    m_filtro.grupo = grupo;
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    construir();
}

QColor SeccionPolizas::color() const {
    return m_filtro.grupo.isEmpty() ? QColor(estilo::colorPolizas) : QColor(grupoPorId(m_filtro.grupo).color);
}

// Makes both pages anew from m_filtro. The text is put back into the search field here, and the
// drop-downs get their choices from the actualizar call at the end, so a rebuild looks the same to
// the user apart from the layout.
void SeccionPolizas::construir() {
    if (m_libro) {
        // Later: this may run inside a handler of the old pages.
        m_libro->hide();
        m_libro->deleteLater();
    }
    // The new right page starts out empty. Without forgetting what the old one showed,
    // actualizarDerecha would take the same selection as already drawn and leave the page blank.
    m_derechaHecha = false;
    m_mostrada.reset();
    const QColor c = color();

    auto* cuerpo = new CuerpoPolizas;
    m_busqueda = new QLineEdit(cuerpo);
    m_busqueda->setObjectName(QStringLiteral("buscarPolizas"));
    m_busqueda->setAccessibleName(QStringLiteral("Buscar seguro"));
    m_busqueda->setPlaceholderText(pistaBusqueda(m_filtro.grupo));
    m_busqueda->setText(m_filtro.texto);
    m_busqueda->setStyleSheet(
        QStringLiteral("QLineEdit { background: #FFFFFF; border: 1px solid %1;"
                       " border-radius: 6px; padding: 0 4px; font-size: 14px; color: %2; }"
                       "QLineEdit:focus { border: 2px solid %3; }")
            .arg(QColor(estilo::contorno).name(), QColor(estilo::tinta).name(), c.name()));
    m_busqueda->addAction(icono(glifo::buscar, QColor(estilo::gris), 20), QLineEdit::LeadingPosition);
    m_borrar =
        m_busqueda->addAction(icono(glifo::cerrar, QColor(estilo::gris), 18), QLineEdit::TrailingPosition);
    m_borrar->setToolTip(QStringLiteral("Borrar la búsqueda"));
    // clear() does not emit textEdited, which Qt sends for the user's own edits alone, so the
    // filter has to be told separately.
    connect(m_borrar, &QAction::triggered, this, [this] {
        m_busqueda->clear();
        fijarTexto(QString());
    });
    // textEdited rather than textChanged: the setText and clear calls in this class then don't set
    // off a second update.
    connect(m_busqueda, &QLineEdit::textEdited, this, [this](const QString& t) { fijarTexto(t); });
    cuerpo->busqueda = m_busqueda;

    auto* filtros = new QWidget(cuerpo);
    auto* flujo = new Flujo(filtros, 8);
    flujo->setContentsMargins(0, 0, 0, 0);
    m_compania = new Desplegable(
        c, [this](const QString& k) { fijarCompania(k); }, filtros);
    m_compania->setObjectName(QStringLiteral("filtroCompania"));
    m_ramo = new Desplegable(
        c, [this](const QString& k) { fijarRamo(k); }, filtros);
    m_ramo->setObjectName(QStringLiteral("filtroRamo"));
    m_estado = new Desplegable(
        c, [this](const QString& k) { fijarEstado(k); }, filtros);
    m_estado->setObjectName(QStringLiteral("filtroEstado"));
    m_quitar = new BotonPapel(QStringLiteral("Quitar filtros"), c, BotonPapel::Tipo::texto,
                              glifoSeguros::filtroQuitado, filtros);
    m_quitar->setObjectName(QStringLiteral("quitarFiltros"));
    connect(m_quitar, &QPushButton::clicked, this, [this] { quitarFiltros(); });
    for (QWidget* w : {static_cast<QWidget*>(m_compania.data()), static_cast<QWidget*>(m_ramo.data()),
                       static_cast<QWidget*>(m_estado.data()), static_cast<QWidget*>(m_quitar.data())})
        flujo->addWidget(w);
    cuerpo->filtros = filtros;

    m_totales = new QLabel(cuerpo);
    m_totales->setObjectName(QStringLiteral("totales"));
    m_totales->setFont(fuentePx(estilo::textoPequeno + 1, QFont::DemiBold));
    QPalette pal = m_totales->palette();
    pal.setColor(QPalette::WindowText, c);
    m_totales->setPalette(pal);
    cuerpo->totales = m_totales;

    m_lista = new ListaPolizas(cuerpo);
    m_lista->alTocar = [this](const RegistroPtr& p) { tocar(p); };
    cuerpo->lista = m_lista;
    m_vacio = new Vacio(QString(), cuerpo);
    cuerpo->vacio = m_vacio;

    // The print button's function holds a guarded pointer, so if it is called after this screen
    // has gone it returns an empty document. The filter and the time are read at the call, not
    // when the button is made.
    QPointer<SeccionPolizas> yo(this);
    QToolButton* imprimir_ = botonImprimir(
        {[yo] {
             return yo ? documentoPolizas(yo->filtro(), Reloj::actual().ahoraLocal()) : DocumentoImpreso();
         },
         m_filtro.grupo.isEmpty() ? QStringLiteral("polizas") : m_filtro.grupo},
        c);
    m_izquierda = new Pagina(QString(), c, cuerpo, {imprimir_});
    if (m_ancho) {
        // The plain widget is a permanent container: actualizarDerecha swaps the contents inside
        // it and leaves the widget itself in the page.
        m_derecha = new Pagina(QStringLiteral("Póliza"), c, new QWidget, {}, false);
        m_derecha->setObjectName(QStringLiteral("paginaPoliza"));
    } else {
        // With one page there is no right side, so actualizarDerecha, which uses m_derecha
        // unchecked, may run only while m_ancho is true.
        m_derecha = nullptr;
    }
    m_libro = new Libro(m_ancho, m_izquierda, m_derecha);
    layout()->addWidget(m_libro);
    // Has to be last, since it touches nearly every widget made above.
    actualizar(false);
}

// Rebuilds only on a real change, as construir replaces all the widgets, the search field and its
// focus included.
bool SeccionPolizas::fijarAncho(bool ancho) {
    if (ancho != m_ancho) {
        m_ancho = ancho;
        construir();
    }
    return true;
}

void SeccionPolizas::refrescar() {
    actualizar(true);
}

void SeccionPolizas::fijarTexto(const QString& texto) {
    // The field keeps what was typed while the filter holds the trimmed text. Typing a space after
    // "ana" therefore gives "ana" again, and the list is not filtered a second time.
    const QString t = texto.trimmed();
    if (t == m_filtro.texto) {
        m_borrar->setVisible(!m_filtro.texto.isEmpty());
        return;
    }
    m_filtro.texto = t;
    actualizar(false);
}

void SeccionPolizas::fijarCompania(const QString& compania) {
    m_filtro.compania = compania;
    actualizar(false);
}

void SeccionPolizas::fijarRamo(const QString& ramo) {
    m_filtro.ramo = ramo;
    actualizar(false);
}

void SeccionPolizas::fijarEstado(const QString& estado) {
    m_filtro.estado = estado;
    actualizar(false);
}

// Goes back to the filter's default values but keeps the group, which belongs to the tab and is
// not the user's choice. The search field is cleared by hand because actualizar never writes to
// it.
void SeccionPolizas::quitarFiltros() {
    m_busqueda->clear();
    FiltroPolizas inicial;
    inicial.grupo = m_filtro.grupo;
    m_filtro = inicial;
    actualizar(false);
}

// With two pages a tap selects the policy and shows it on the right; with one it opens the file of
// the policy's client instead.
void SeccionPolizas::tocar(const RegistroPtr& poliza) {
    if (!poliza) return;
    if (m_ancho) {
        // The id is kept rather than the record, so each update looks it up again and gets what
        // the store holds by then.
        m_seleccionada = poliza->id;
        actualizar(true);
    } else {
        Nav::yo().abrirCliente(poliza->s("clienteId"));
    }
}

// The single way from the state to the screen: it reads m_filtro, m_seleccionada, the store and
// the clock, and sets every part that depends on them. `conservar` is handed on to the list: true
// for a refresh or a selection, false when the filter changes or the pages are new.
void SeccionPolizas::actualizar(bool conservar) {
    const QString& g = m_filtro.grupo;
    const PolizasFiltradas res = indicePolizas().filtrar(m_filtro);
    const int n = int(res.polizas.size());
    m_izquierda->setTitulo(tituloPolizas(g, n));
    m_borrar->setVisible(!m_filtro.texto.isEmpty());
    m_compania->fijar(entradasCompania(g), m_filtro.compania, !m_filtro.compania.isEmpty());
    const Entradas ramos = entradasRamo(g);
    m_ramo->fijar(ramos, m_filtro.ramo, !m_filtro.ramo.isEmpty());
    // Without a choice of branches there is no drop-down, unless a branch filter is in force.
    m_ramo->setVisible(!ramos.isEmpty() || !m_filtro.ramo.isEmpty());
    // This filter rests on "activas", where the other two rest on an empty value, so the test for
    // a choice in force differs.
    m_estado->fijar(entradasEstado(), m_filtro.estado, m_filtro.estado != QLatin1String("activas"));
    const bool activos = m_filtro.activos();
    m_quitar->setVisible(activos);
    m_totales->setText(textoTotales(n, res.primas));

    ListaPolizas::Datos d;
    d.polizas = res.polizas;
    d.autos = res.autos;
    d.color = color();
    d.conRamo = muestraRamo(g);
    // The selection outlives a change to one page, but the list is not given it there, since no
    // detail stands beside it.
    d.seleccionada = m_ancho ? m_seleccionada : std::nullopt;
    d.hoy = Reloj::actual().hoy();
    d.diasAviso = Almacen::yo().diasAviso();
    m_lista->fijar(std::move(d), conservar);
    m_lista->setVisible(n > 0);
    m_vacio->setText(textoSinPolizas(g, activos));
    m_vacio->setVisible(n == 0);
    // After the visibility changes above, because hidden drop-downs take no room in the flow. The
    // cast holds because construir gives the left page a CuerpoPolizas as its body.
    static_cast<CuerpoPolizas*>(m_izquierda->cuerpo())->recolocar();
    if (m_ancho) actualizarDerecha();
}

// Fills the right page with the title, buttons and detail of the selected policy, or with a
// placeholder when nothing is selected or the record found is marked as deleted.
void SeccionPolizas::actualizarDerecha() {
    const RegistroPtr p = m_seleccionada ? Almacen::yo().porId(*m_seleccionada) : RegistroPtr();
    // m_derechaHecha tells a page never filled from one filled without a selection: both have a
    // null m_mostrada, and the first still needs its placeholder. Returning here also keeps the
    // detail's scroll position and selected text through unrelated refreshes.
    if (m_derechaHecha && p == m_mostrada) return;
    m_derechaHecha = true;
    m_mostrada = p;
    const bool viva = p && !p->borrado;
    const RegistroPtr c = p ? Almacen::yo().porId(p->s("clienteId")) : RegistroPtr();

    QString titulo = QStringLiteral("Póliza");
    if (p) {
        // A car goes by its number plate. A car without one, like any other policy, goes by the
        // client's name, and by its branch when the client isn't found.
        if (esAuto(*p) && !p->s("matricula").isEmpty())
            titulo = p->s("matricula");
        else if (c)
            titulo = nombreCliente(*c);
        else
            titulo = p->s("ramo");
    }
    m_derecha->setTitulo(titulo);

    QList<QWidget*> acciones;
    if (viva) {
        // The handlers keep copies of the ids, not the record: it is looked up again when the
        // deferred call runs, and if it has gone by then nothing opens.
        const QString id = p->id, clienteId = p->s("clienteId");
        QToolButton* enlace = botonPagina(
            glifoSeguros::abrirFuera, QStringLiteral("Abrir la página del seguro"),
            [this, id] {
                despues(this, [this, id] {
                    if (const RegistroPtr x = Almacen::yo().porId(id)) abrirEnlacePoliza(this, x);
                });
            },
            QColor(estilo::colorAutos));
        QToolButton* editar =
            botonPagina(glifo::editar, QStringLiteral("Modificar el seguro"), [this, id, clienteId] {
                despues(this, [this, id, clienteId] {
                    if (const RegistroPtr x = Almacen::yo().porId(id)) editarPoliza(this, clienteId, x);
                });
            });
        QToolButton* ficha = botonPagina(
            glifo::persona, QStringLiteral("Abrir la ficha del cliente"),
            [clienteId] { Nav::yo().abrirCliente(clienteId); }, QColor(estilo::colorClientes));
        acciones = {enlace, editar, ficha};
    }
    m_derecha->setAcciones(acciones);

    // This widget stays; the new content is built apart in `cuerpo` and put inside it at the end.
    QWidget* viejo = m_derecha->cuerpo();
    auto* cuerpo = new QWidget;
    auto* capa = new QVBoxLayout(cuerpo);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    if (!viva) {
        auto* v = new Vacio(QStringLiteral("Elige una póliza de la lista."));
        v->setObjectName(QStringLiteral("vacioDetalle"));
        capa->addWidget(v);
    } else {
        auto* dentro = new QWidget;
        dentro->setObjectName(QStringLiteral("detalle"));
        auto* lineas = new QVBoxLayout(dentro);
        lineas->setContentsMargins(estilo::sangria, 0, 12, 12);
        lineas->setSpacing(0);
        for (const LineaDetalle& l : detallePoliza(*p)) {
            auto* e = new QLabel;
            e->setTextFormat(Qt::RichText);
            e->setWordWrap(true);
            e->setTextInteractionFlags(Qt::TextSelectableByMouse);
            e->setFont(fuentePx(estilo::textoNormal));
            // Label and value are escaped before line breaks become <br>, as the other order would
            // show the tags as text. One arg call with all four values replaces them in a single
            // pass, so a "%1" inside a policy's own text is left as it is.
            e->setText(QStringLiteral("<span style=\"color:%1\">%2:&nbsp;&nbsp;</span>"
                                      "<span style=\"color:%3\">%4</span>")
                           .arg(QColor(estilo::gris).name(), l.etiqueta.toHtmlEscaped(),
                                QColor(estilo::tinta).name(),
                                l.valor.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
            // Each line on the ruling: one ruled line, or as many as its wrapped text needs.
            e->setMinimumHeight(estilo::renglon);
            e->setContentsMargins(0, 6, 0, 0);
            e->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            lineas->addWidget(e);
        }
        lineas->addStretch(1);
        auto* desplazable = new QScrollArea;
        desplazable->setFrameShape(QFrame::NoFrame);
        desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        desplazable->setWidgetResizable(true);
        desplazable->viewport()->setAutoFillBackground(false);
        // setWidget switches on the background fill of the widget it receives, so the call that
        // switches it off has to stay after this one.
        desplazable->setWidget(dentro);
        // The scroll area fills its widget's background: the page's ruling must show through.
        dentro->setAutoFillBackground(false);
        capa->addWidget(desplazable, 1);
    }
    // Takes up the rest of the height, so the placeholder stays at the top of the page.
    if (!viva) capa->addStretch(1);
    // The page keeps its body: put the new content in the old body's place.
    if (auto* capaVieja = viejo->layout()) {
        // takeAt hands over each layout item, which must be deleted here, but its widget belongs
        // to the parent. The widgets are hidden at once and deleted later, as one of them may
        // still be handling an event.
        while (QLayoutItem* it = capaVieja->takeAt(0)) {
            if (QWidget* w = it->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete it;
        }
        // A widget holds one layout at a time: while the old one exists, Qt would refuse the one
        // made for `viejo` below.
        delete capaVieja;
    }
    // Catches children that were in no layout. Those just taken out are still children until their
    // deletion and come by again, which does no harm with deleteLater. `cuerpo` has no parent yet,
    // so it escapes this sweep only because it is added afterwards.
    for (QWidget* hijo : viejo->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        hijo->hide();
        hijo->deleteLater();
    }
    auto* capaNueva = new QVBoxLayout(viejo);
    capaNueva->setContentsMargins(0, 0, 0, 0);
    capaNueva->addWidget(cuerpo);
}

// Previews the policies under the current filter, the same document as the left page's print
// button gives; a policy selected on the right makes no difference.
bool SeccionPolizas::imprimir() {
    vistaPrevia(this, documentoPolizas(m_filtro, Reloj::actual().ahoraLocal()));
    return true;
}
