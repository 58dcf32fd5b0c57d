/*
 * Shows the companies and the branches of the settings as rows with their buttons, and turns each
 * click into a question or a form followed by a change of the settings. `refrescar` compares a
 * signature of the stored lists with the one last drawn and calls `construir` only when they
 * differ, which replaces the whole content at once. The handlers do not call `refrescar`
 * themselves: they hand the change to functions such as `guardarCompania` or `ponerGrupo`, and the
 * rows stay as drawn until `refrescar` runs again.
 */
#include "configuracion/pantallas/bloque_companias.h"

#include "base/formatos.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/grupos_ramo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/confirmar.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/renglon.h"
#include "configuracion/pantallas/piezas_configuracion.h"
#include "datos/almacen.h"
#include "escritorio/escritorio.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kHintCompanias = QStringLiteral(
    "La web se abre con el botón del enlace de cada seguro cuando el seguro no tiene su propio enlace.");
const QString kHintRamos = QStringLiteral(
    "Cada ramo sale en una pestaña. Por defecto se elige por el nombre (Automóvil/moto/camión → Autos, "
    "Hogar → Hogar, Comunidad, Comercio/empresa, Vida, Salud; el resto, Otros ramos). Si un ramo debe ir "
    "a otra pestaña, cámbiala en su desplegable. La pestaña decide también los datos del seguro: solo "
    "los de Autos piden matrícula y garantías.");

// Text lines sit right of the margin line, like the text of a ruled line.
QWidget* sangrado(QWidget* w) {
    auto* caja = new QWidget;
    auto* capa = new QHBoxLayout(caja);
    capa->setContentsMargins(estilo::sangria, 0, estilo::huecoExtremo + 4, 0);
    capa->addWidget(w);
    return caja;
}

// The text is set as plain because names typed by the user reach it: with Qt's automatic
// detection, a name such as "<b>Norte</b>" would be shown in bold instead of as written. The
// colour goes into this label's own palette.
QLabel* etiqueta(const QString& t, int px, int peso, const QColor& c) {
    auto* l = new QLabel(t);
    l->setTextFormat(Qt::PlainText);
    l->setFont(fuentePx(px, peso));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
    return l;
}

// The three settings the block draws from, as one string. They are copied in a fixed order, so
// equal contents give equal text, and a key that is absent is left out. Anything else drawn from
// the settings must be added here, or a change to it would not redraw the block.
std::string firmaActual() {
    const json::object c = Almacen::yo().cfg();
    json::object f;
    for (const char* k : {"companias", "ramos", "ramosGrupo"})
        if (const json::value* v = c.if_contains(k)) f[k] = *v;
    return json::serialize(f);
}

// Colours the closed list with its group's colour. The entries of the open list carry their own
// colours as item data, so this has to be called again whenever the chosen group changes.
void pintarLista(QComboBox* lista, const QString& grupo) {
    const GrupoRamo& g = grupoPorId(grupo);
    lista->setStyleSheet(QStringLiteral("QComboBox { color: %1; }").arg(g.color));
}

} // namespace

BloqueCompanias::BloqueCompanias(QWidget* padre) : QWidget(padre), m_capa(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("bloqueCompanias"));
    m_capa->setContentsMargins(0, 0, 0, 0);
    m_capa->setSpacing(0);
    // The first call always builds, since there is no content yet; `m_capa` must already exist,
    // because `construir` adds to it.
    refrescar();
}

// Cheap to call when nothing has changed: the widgets stay, and with them the focus and any open
// list. Both conditions are needed, as a signature alone does not say that something has been
// drawn.
void BloqueCompanias::refrescar() {
    std::string firma = firmaActual();
    if (m_contenido && firma == m_firma) return;
    m_firma = std::move(firma);
    construir();
}

void BloqueCompanias::construir() {
    // Hiding takes the old content out of the layout's reckoning at once, so it leaves no gap
    // beside the new one while it waits to be deleted.
    if (m_contenido) {
        // Later: this may run inside a handler of one of its own buttons.
        m_contenido->hide();
        m_contenido->deleteLater();
    }
    m_contenido = new QWidget(this);
    auto* capa = new QVBoxLayout(m_contenido);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    // The handlers below hold this guarded pointer, which turns null if the block is destroyed,
    // and test it before each call. They also copy the company or the branch name: the lists
    // looped over here are locals that end with this method, long before a click.
    const QPointer<BloqueCompanias> yo(this);
    const QColor color = piezas::color();

    // Companies.
    const QList<Compania> companias = companiasOrdenadas();
    auto* anadir = piezas::boton(QStringLiteral("Añadir"), glifo::anadir, [yo] {
        if (yo) yo->editarCompania(std::nullopt);
    });
    anadir->setObjectName(QStringLiteral("anadirCompania"));
    auto* t = piezas::titulo(QStringLiteral("COMPAÑÍAS (%1)").arg(fCuenta(companias.size())), anadir);
    t->setObjectName(QStringLiteral("tituloCompanias"));
    capa->addWidget(sangrado(t));
    capa->addWidget(sangrado(piezas::texto(kHintCompanias, true)));
    for (const Compania& c : companias) {
        auto* texto = new QWidget;
        auto* capaTexto = new QVBoxLayout(texto);
        capaTexto->setContentsMargins(0, 4, 0, 4);
        capaTexto->setSpacing(0);
        auto* nombre = etiqueta(c.nombre, estilo::textoNormal, QFont::DemiBold, QColor(estilo::tinta));
        nombre->setObjectName(QStringLiteral("nombre"));
        capaTexto->addWidget(nombre);
        if (!c.linea().isEmpty()) {
            auto* linea = etiqueta(c.linea(), estilo::textoPequeno, QFont::Normal, QColor(estilo::gris));
            linea->setObjectName(QStringLiteral("linea"));
            capaTexto->addWidget(linea);
        }
        auto* botones = new QWidget;
        auto* capaBotones = new QHBoxLayout(botones);
        capaBotones->setContentsMargins(0, 0, 0, 0);
        capaBotones->setSpacing(0);
        // The tooltip says what the button does; the name read out says to which company.
        const auto boton = [&](QToolButton* b, const QString& nombre) {
            b->setAccessibleName(nombre);
            capaBotones->addWidget(b);
        };
        // Without a web there is nothing to open or remove, so the row has only the edit and
        // delete buttons.
        if (!c.web.isEmpty()) {
            boton(botonPagina(piezas::abrirWeb, QStringLiteral("Abrir la web"),
                              [yo, c] {
                                  if (yo) yo->abrirWeb(c);
                              }),
                  QStringLiteral("Abrir la web de ") + c.nombre);
            boton(botonPagina(piezas::quitarWeb, QStringLiteral("Quitar la web"),
                              [yo, c] {
                                  if (yo) yo->quitarWeb(c);
                              }),
                  QStringLiteral("Quitar la web de ") + c.nombre);
        }
        boton(botonPagina(glifo::editar, QStringLiteral("Modificar"),
                          [yo, c] {
                              if (yo) yo->editarCompania(c);
                          }),
              QStringLiteral("Modificar la compañía ") + c.nombre);
        boton(botonPagina(
                  glifo::borrar, QStringLiteral("Eliminar la compañía"),
                  [yo, c] {
                      if (yo) yo->eliminarCompania(c);
                  },
                  QColor(estilo::rojo)),
              QStringLiteral("Eliminar la compañía ") + c.nombre);
        // A click on the row does the same as its edit button.
        auto* fila = new Renglon(
            piezas::iconoEtiqueta(piezas::edificio, color), texto,
            [yo, c] {
                if (yo) yo->editarCompania(c);
            },
            botones);
        fila->setObjectName(QStringLiteral("filaCompania"));
        fila->setProperty("compania", c.nombre);
        capa->addWidget(fila);
    }

    capa->addWidget(piezas::divisoria());

    // Branches, in their stored order.
    const QStringList ramos = Almacen::yo().ramos();
    auto* anadirRamo = piezas::boton(QStringLiteral("Añadir"), glifo::anadir, [yo] {
        if (yo) yo->nuevoRamo();
    });
    anadirRamo->setObjectName(QStringLiteral("anadirRamo"));
    auto* tr = piezas::titulo(QStringLiteral("RAMOS (%1)").arg(fCuenta(ramos.size())), anadirRamo);
    tr->setObjectName(QStringLiteral("tituloRamos"));
    capa->addWidget(sangrado(tr));
    capa->addWidget(sangrado(piezas::texto(kHintRamos, true)));
    for (const QString& ramo : ramos) {
        auto* extremo = new QWidget;
        auto* capaExtremo = new QHBoxLayout(extremo);
        capaExtremo->setContentsMargins(0, 0, 0, 0);
        capaExtremo->setSpacing(4);
        auto* lista = new QComboBox(extremo);
        lista->setObjectName(QStringLiteral("grupo"));
        // Together with the object name "grupo", this is how `listaGrupo` finds the list of a
        // branch.
        lista->setProperty("ramo", ramo);
        lista->setAccessibleName(QStringLiteral("Pestaña de ") + ramo);
        // Leaves out focus by the mouse wheel, which a combo box accepts by default.
        lista->setFocusPolicy(Qt::StrongFocus);
        lista->setFont(fuentePx(estilo::textoNormal));
        // The group in force, chosen by hand or given by the name. If no entry had this
        // identifier, the list would stay on its first one, which Qt selects when it is added.
        const QString actual = grupoDe(ramo);
        for (const GrupoRamo& g : gruposRamo()) {
            lista->addItem(icono(g.icono.codigo, QColor(g.color), 18), g.etiqueta, g.id);
            lista->setItemData(lista->count() - 1, QColor(g.color), Qt::ForegroundRole);
            if (g.id == actual) lista->setCurrentIndex(lista->count() - 1);
        }
        pintarLista(lista, actual);
        // `activated` comes only from the user's choice, not from `setCurrentIndex`, so filling
        // the list stores nothing. It also comes when the same entry is picked again, and then the
        // same group is stored. The identifier is read from the item's data, since the visible
        // text is only the label.
        connect(lista, &QComboBox::activated, this, [yo, lista, ramo](int i) {
            const QString id = lista->itemData(i).toString();
            pintarLista(lista, id);
            if (yo) ponerGrupo(ramo, id);
        });
        capaExtremo->addWidget(lista);
        QToolButton* quitar =
            botonPagina(piezas::quitar, QStringLiteral("Quitar el ramo de la lista"), [yo, ramo] {
                if (yo) yo->quitarRamoDeLaLista(ramo);
            });
        quitar->setAccessibleName(QStringLiteral("Quitar el ramo %1 de la lista").arg(ramo));
        capaExtremo->addWidget(quitar);
        auto* nombre = etiqueta(ramo, estilo::textoNormal, QFont::Normal, QColor(estilo::tinta));
        nombre->setObjectName(QStringLiteral("nombre"));
        // The empty handler leaves a branch row with no action of its own; its list and its button
        // do the work.
        auto* fila = new Renglon(piezas::iconoEtiqueta(iconoRamo(ramo).codigo, color), nombre, {}, extremo);
        fila->setObjectName(QStringLiteral("filaRamo"));
        fila->setProperty("ramo", ramo);
        capa->addWidget(fila);
    }
    // The content joins the layout once it is complete, so the rows are not laid out one by one.
    m_capa->addWidget(m_contenido);
    m_contenido->show();
}

// Searches the present content only, so a list of the old content still waiting to be deleted is
// not returned. The name must match exactly, capitals included; null when no row has it. The
// pointer should not be kept, because the next `construir` discards the list.
QComboBox* BloqueCompanias::listaGrupo(const QString& ramo) const {
    if (!m_contenido) return nullptr;
    for (QComboBox* l : m_contenido->findChildren<QComboBox*>(QStringLiteral("grupo")))
        if (l->property("ramo").toString() == ramo) return l;
    return nullptr;
}

// Without a company the form starts blank, offers no deletion and creates one; with a company it
// starts from its data and can also delete it. No result from the form means no change.
void BloqueCompanias::editarCompania(const std::optional<Compania>& c) {
    OpcionesFormulario o;
    o.campos = {
        {QStringLiteral("nombre"), QStringLiteral("Nombre"), TipoCampo::texto, {}, true},
        {QStringLiteral("web"), QStringLiteral("Web o área de mediadores"), TipoCampo::texto, {}, false},
        {QStringLiteral("telefono"),
         QStringLiteral("Teléfono de asistencia / siniestros"),
         TipoCampo::texto,
         {},
         false},
    };
    if (c) o.datos = c->aJson();
    o.permitirBorrar = c.has_value();
    const auto r = formulario(this, piezas::color(),
                              c ? QStringLiteral("Compañía") : QStringLiteral("Nueva compañía"), o);
    if (!r) return;
    // The form signals deletion with this key, so it has to be looked at before the result is
    // taken as company data. An empty second argument to `guardarCompania` removes the company, as
    // in `eliminarCompania`.
    if (r->contains("__borrar")) {
        if (c) guardarCompania(c, std::nullopt);
        return;
    }
    aceptarCompania(c, *r);
}

void BloqueCompanias::abrirWeb(const Compania& c) {
    // What gets opened is the address `direccionWeb` gives back, not the stored text. Both a
    // refusal here and a failure to open end in a notice.
    const std::optional<QString> destino = Escritorio::direccionWeb(c.web);
    if (!destino) {
        aviso(this,
              QStringLiteral("La web de %1 no es una dirección http o https: no se abre.").arg(c.nombre));
        return;
    }
    const auto r = Escritorio::abrir(*destino);
    if (!r.ok) aviso(this, QStringLiteral("No se ha podido abrir la web: ") + r.error);
}

void BloqueCompanias::quitarWeb(const Compania& c) {
    if (!confirmar(this, QStringLiteral("¿Quitar la web de %1?").arg(c.nombre))) return;
    // The change is passed as a pair, the company as it was and as it will be, so the name and the
    // telephone travel along unchanged.
    Compania sin = c;
    sin.web.clear();
    guardarCompania(c, sin);
}

void BloqueCompanias::eliminarCompania(const Compania& c) {
    QString pregunta = QStringLiteral("¿Eliminar %1 de la lista?").arg(c.nombre);
    // Counted at the moment of asking, not when the row was drawn. With none, the question stays
    // at one line.
    if (const int n = polizasConCompania(c.nombre); n > 0)
        pregunta += QStringLiteral("\nHay %1 seguros con esta compañía: no cambian.").arg(fCuenta(n));
    if (!confirmar(this, pregunta)) return;
    guardarCompania(c, std::nullopt);
}

void BloqueCompanias::nuevoRamo() {
    // The empty first option stands for the tab given by the name, and is the one selected at the
    // start. The options are labels, so `anadirRamo` receives a label, whereas `ponerGrupo`
    // receives an identifier.
    QStringList pestanas{QString()};
    for (const GrupoRamo& g : gruposRamo())
        pestanas << g.etiqueta;
    OpcionesFormulario o;
    o.campos = {
        {QStringLiteral("nombre"), QStringLiteral("Nombre del ramo"), TipoCampo::texto, {}, true},
        {QStringLiteral("pestana"), QStringLiteral("Pestaña donde sale (vacío = según el nombre)"),
         TipoCampo::opciones, pestanas, false},
    };
    o.datos = {{"pestana", ""}};
    const auto r = formulario(this, piezas::color(), QStringLiteral("Nuevo ramo"), o);
    if (!r) return;
    // A field absent from the result is passed on as an empty text.
    const json::value* n = r->if_contains("nombre");
    const json::value* p = r->if_contains("pestana");
    anadirRamo(n ? textoDe(*n) : QString(), p ? textoDe(*p) : QString());
}

void BloqueCompanias::quitarRamoDeLaLista(const QString& ramo) {
    if (!confirmar(
            this,
            QStringLiteral("¿Quitar «%1» de la lista?\nLos seguros que ya lo tienen no cambian.").arg(ramo)))
        return;
    // Reached only after a yes; the branch goes from the list and the question promises that
    // policies keep it.
    quitarRamo(ramo);
}
