/*
 * Lists the address book filtered by letter and search text, and shows one contact's card on the
 * facing page or, in a narrow window, on a loose sheet. The letter, search text and selected id
 * are kept in members rather than in the widgets, so the book can be torn down and rebuilt on a
 * width change without losing them. A tap on a row goes to the facing card or to the sheet,
 * depending on the width. Cards are redrawn by looking the contact up again in the store by id, so
 * a deletion shows at the next refresh.
 */
#include "secciones/pantallas/seccion_direcciones.h"

#include "base/formatos.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "marco/pantallas/acciones.h"
#include "secciones/direcciones.h"
#include "secciones/pantallas/ficha_contacto.h"
#include "secciones/pantallas/hoja_suelta.h"
#include "secciones/pantallas/lista_seccion.h"
#include "secciones/pantallas/seccion_llamadas.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kVerde(0x2E8B57);
constexpr char32_t kVolver = 0xe5c4; // arrow_back

// The name goes in bold with the company small after it; without a name the company takes the bold
// place and is not repeated. The number of lines built here has to match what `lineasContacto`
// announces.
LineaSeccion filaContacto(const RegistroPtr& r, const QString& clave, bool elegida, bool ancho,
                          std::function<void(const QString&)> tocar) {
    LineaSeccion f;
    f.margen = LineaSeccion::Margen::texto;
    f.textoMargen = clave.left(1);
    f.colorMargen = kVerde;
    const QString nombre = nombreContacto(*r), empresa = r->s("empresa");
    QList<Trozo> linea{Trozo{nombre.isEmpty() ? empresa : nombre, Trozo::Letra::negrita, {}}};
    if (!nombre.isEmpty() && !empresa.isEmpty())
        linea << Trozo{QStringLiteral("  ") + empresa, Trozo::Letra::pequena, QColor(estilo::gris)};
    f.lineas << linea;
    QStringList tels;
    for (const char* k : {"telefono", "movil"})
        if (!r->s(k).isEmpty()) tels << r->s(k);
    if (!tels.isEmpty())
        f.lineas << QList<Trozo>{
            Trozo{tels.join(QStringLiteral("  ·  ")), Trozo::Letra::pequena, QColor(estilo::gris)}};
    // The components of `kVerde` with alpha 31 of 255. On one page no card stands beside the list,
    // so the selected row is not tinted.
    if (ancho && elegida) f.tinte = QColor(0x2E, 0x8B, 0x57, 31); // 12 %
    const QString id = r->id;
    f.alTocar = [tocar, id] { tocar(id); };
    return f;
}

// Tells the height of a row without building it: one line for the name, and a second when there is
// a phone. A contact with only `movil` filled in gives 2, as both numbers share that line.
int lineasContacto(const Registro& r) {
    return r.s("telefono").isEmpty() && r.s("movil").isEmpty() ? 1 : 2;
}

} // namespace

// The layout has to exist before `construir`, which adds the book to it through `layout()`.
SeccionDirecciones::SeccionDirecciones(bool ancho, QWidget* padre) : PantallaPestana(padre), m_ancho(ancho) {
    setObjectName(QStringLiteral("seccionDirecciones"));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    construir();
}

// The sheet is not part of the book, so it is deleted here explicitly; if it is already gone the
// `QPointer` is null and the delete does nothing.
SeccionDirecciones::~SeccionDirecciones() {
    delete m_hoja;
}

// Builds the book for the current `m_ancho`, replacing the one before. The order matters: the list
// and the pages must exist before the two updates at the end, which write titles and rows into
// them.
void SeccionDirecciones::construir() {
    delete m_libro;
    auto* nueva = botonPagina(
        glifo::anadir, QStringLiteral("Nueva dirección"), [this] { nuevaDireccion(); }, kVerde);
    nueva->setObjectName(QStringLiteral("nuevaDireccion"));
    nueva->setToolTip(conAtajo(nueva->toolTip(), atajo::nuevo));

    auto* cuerpo = new QWidget;
    auto* capa = new QVBoxLayout(cuerpo);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    m_campo = new QLineEdit(cuerpo);
    m_campo->setObjectName(QStringLiteral("buscarDireccion"));
    m_campo->setAccessibleName(QStringLiteral("Buscar contacto"));
    m_campo->setPlaceholderText(QStringLiteral("Buscar nombre, teléfono, población…"));
    m_campo->addAction(icono(glifo::buscar, QColor(estilo::gris), 18), QLineEdit::LeadingPosition);
    m_campo->setClearButtonEnabled(true);
    m_campo->setFixedHeight(estilo::renglon);
    m_campo->setFrame(false);
    m_campo->setStyleSheet(QStringLiteral("QLineEdit{background:rgba(255,255,255,150);padding-left:6px}"));
    // The text is restored before the signal is connected, so a rebuild does not run the search
    // handler while there is no new list to fill.
    m_campo->setText(m_busqueda);
    connect(m_campo, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Blanks at the ends do not count: going from "Ana" to "Ana " leaves the search as it was
        // and the list is not filled again.
        const QString b = t.trimmed();
        if (b == m_busqueda) return;
        m_busqueda = b;
        actualizarLista(false);
    });
    capa->addWidget(m_campo);
    auto* fila = new QHBoxLayout;
    fila->setContentsMargins(0, 0, 2, 0);
    fila->setSpacing(0);
    m_lista = new ListaSeccion(cuerpo);
    m_lista->setObjectName(QStringLiteral("listaDirecciones"));
    m_abecedario = new Abecedario(
        m_letra, [this](const QString& l) { elegirLetra(l); }, cuerpo);
    fila->addWidget(m_lista, 1);
    fila->addWidget(m_abecedario);
    capa->addLayout(fila, 1);

    // The title starts empty because `actualizarLista` writes it, with the count.
    m_paginas[0] = new Pagina(QString(), kVerde, cuerpo, {nueva}, true);
    m_paginas[1] = nullptr;
    m_ficha = nullptr;
    if (m_ancho) {
        m_ficha = new FichaContacto;
        m_paginas[1] = new Pagina(QStringLiteral("Ficha"), kVerde, m_ficha, {}, false);
    }
    m_libro = new Libro(m_ancho, m_paginas[0], m_paginas[1], this);
    layout()->addWidget(m_libro);
    actualizarLista(false);
    actualizarFicha();
}

void SeccionDirecciones::refrescar() {
    actualizarLista(true);
    actualizarFicha();
    actualizarHoja();
}

// The widgets are rebuilt only when the width really changes; otherwise the search field would
// lose its cursor and the list its scroll for nothing.
bool SeccionDirecciones::fijarAncho(bool ancho) {
    if (ancho != m_ancho) {
        m_ancho = ancho;
        construir();
    }
    return true;
}

// The list starts from the top, since another letter brings other contacts. The search text stays
// in force alongside the letter.
void SeccionDirecciones::elegirLetra(const QString& letra) {
    m_letra = letra;
    if (m_abecedario) m_abecedario->fijarElegida(letra);
    actualizarLista(false);
}

// The list is filled again, scroll kept, because the tint of the selected row is decided from a
// copy of the selection taken at that moment.
void SeccionDirecciones::seleccionar(const QString& id) {
    m_seleccion = id;
    actualizarLista(true);
    actualizarFicha();
}

// Gives the list the height of each row and a function that makes row `i`. The title names the
// letter only while there is no search: letter M alone gives "Direcciones · M" and the count, but
// with a search typed the letter is left out.
void SeccionDirecciones::actualizarLista(bool conservar) {
    if (!m_lista) return;
    const QList<RegistroPtr> lista = contactosListados(m_letra, m_busqueda);
    QString titulo = QStringLiteral("Direcciones");
    if (!m_letra.isEmpty() && m_busqueda.isEmpty()) titulo += QStringLiteral(" · ") + m_letra;
    titulo += QStringLiteral(" (%1)").arg(fCuenta(lista.size()));
    m_paginas[0]->setTitulo(titulo);
    if (lista.isEmpty()) {
        LineaSeccion f;
        f.vacio = true;
        f.lineas << QList<Trozo>{Trozo{QStringLiteral("No hay direcciones aquí.")}};
        m_lista->fijar(QList<LineaSeccion>{f}, conservar);
        return;
    }
    std::vector<int> lineas;
    lineas.reserve(size_t(lista.size()));
    for (const RegistroPtr& r : lista)
        lineas.push_back(lineasContacto(*r));
    // The callbacks are held by the list, so they reach the section through a `QPointer` and do
    // nothing once it is gone.
    QPointer<SeccionDirecciones> yo(this);
    const bool ancho = m_ancho;
    const QString seleccion = m_seleccion;
    auto tocar = [yo, ancho](const QString& id) {
        if (!yo) return;
        if (ancho)
            yo->seleccionar(id);
        else
            yo->verFicha(id);
    };
    // The function captures its own copy of `lista`, so index `i` still matches the heights in
    // `lineas` if the store changes later.
    m_lista->fijar(
        std::move(lineas),
        [lista, seleccion, ancho, tocar](int i) {
            const RegistroPtr& r = lista[i];
            return filaContacto(r, claveOrden(*r), r->id == seleccion, ancho, tocar);
        },
        conservar);
}

// A missing or deleted contact gives the hint and removes the buttons. `m_seleccion` is not
// cleared here, so a contact that is restored gets its card back at the next refresh.
void SeccionDirecciones::actualizarFicha() {
    if (!m_ancho || !m_paginas[1]) return;
    const RegistroPtr r = m_seleccion.isEmpty() ? nullptr : Almacen::yo().porId(m_seleccion);
    Pagina* p = m_paginas[1];
    if (!r || r->borrado) {
        p->setTitulo(QStringLiteral("Ficha"));
        if (!p->acciones().isEmpty()) p->setAcciones({});
        LineaSeccion f;
        f.vacio = true;
        f.lineas << QList<Trozo>{Trozo{QStringLiteral("Elige una dirección de la lista para ver su ficha.")}};
        m_ficha->fijar(QList<LineaSeccion>{f}, false);
        return;
    }
    p->setTitulo(tituloContacto(*r));
    // The buttons are made once and stay while contacts change: they read `m_seleccion` when
    // clicked, not when created.
    if (p->acciones().isEmpty()) {
        auto* anotar = botonPagina(
            glifo::telefono, QStringLiteral("Anotar una llamada"),
            [this] {
                if (const RegistroPtr c = Almacen::yo().porId(m_seleccion)) editarLlamada(this, nullptr, c);
            },
            QColor(estilo::naranja));
        anotar->setObjectName(QStringLiteral("anotarLlamada"));
        auto* modificarB = botonPagina(
            glifo::editar, QStringLiteral("Modificar"), [this] { modificar(m_seleccion, false); }, kVerde);
        modificarB->setObjectName(QStringLiteral("modificar"));
        p->setAcciones({anotar, modificarB});
    }
    m_ficha->mostrar(r);
}

// With a null result the list and the selection stay as they were. On one page the new contact is
// selected without opening its sheet.
void SeccionDirecciones::nuevaDireccion() {
    if (const RegistroPtr r = editarContacto(this)) seleccionar(r->id);
}

// Edits a contact from the facing card or, with `enHoja`, from the sheet. A null `queda` is taken
// as no contact left to show: the sheet closes, or the selection is emptied.
void SeccionDirecciones::modificar(const QString& id, bool enHoja) {
    const RegistroPtr r = Almacen::yo().porId(id);
    if (!r || r->borrado) return;
    const RegistroPtr queda = editarContacto(this, r);
    // The click that got here came from a header button that the redraw may replace: the page
    // changes once that click is over.
    if (enHoja) {
        // Deferred, because the button whose click is still running belongs to this sheet.
        if (!queda && m_hoja) m_hoja->deleteLater();
        return;
    }
    m_seleccion = queda ? queda->id : QString();
    // With `this` as context, the pending call is dropped if the section is destroyed first.
    QTimer::singleShot(0, this, [this] {
        actualizarLista(true);
        actualizarFicha();
    });
}

// One sheet at a time: the one before is deleted at once. `m_hoja` and `m_fichaHoja` must both be
// set before `actualizarHoja`, which otherwise returns without filling anything.
void SeccionDirecciones::verFicha(const QString& id) {
    delete m_hoja;
    m_idHoja = id;
    auto* ficha = new FichaContacto;
    auto* pagina = new Pagina(QString(), kVerde, ficha, {}, true);
    m_fichaHoja = ficha;
    m_hoja = new HojaSuelta(this, pagina);
    actualizarHoja();
}

// Builds the full set of buttons for the contact's present state, then either installs it or
// throws it away. A deleted contact keeps just the way back.
void SeccionDirecciones::actualizarHoja() {
    if (!m_hoja || !m_fichaHoja) return;
    const RegistroPtr r = Almacen::yo().porId(m_idHoja);
    const bool existe = r && !r->borrado;
    Pagina* p = m_hoja->pagina();
    p->setTitulo(existe ? tituloContacto(*r) : QString());
    QPointer<SeccionDirecciones> yo(this);
    // A copy of the id, so the buttons act on the contact this sheet was opened for.
    const QString id = m_idHoja;
    auto* volver = botonPagina(kVolver, QStringLiteral("Volver"), [yo] {
        if (yo && yo->m_hoja) yo->m_hoja->deleteLater();
    });
    volver->setObjectName(QStringLiteral("volver"));
    QList<QWidget*> acciones{volver};
    if (existe) {
        auto* anotar = botonPagina(
            glifo::telefono, QStringLiteral("Anotar una llamada"),
            [yo, id] {
                if (!yo) return;
                if (const RegistroPtr c = Almacen::yo().porId(id)) editarLlamada(yo->m_hoja, nullptr, c);
            },
            QColor(estilo::naranja));
        anotar->setObjectName(QStringLiteral("anotarLlamada"));
        auto* modificarB = botonPagina(
            glifo::editar, QStringLiteral("Modificar"),
            [yo, id] {
                if (yo) yo->modificar(id, true);
            },
            kVerde);
        modificarB->setObjectName(QStringLiteral("modificar"));
        acciones << anotar << modificarB;
    }
    // Replaced only when they change: a button may be the one whose click is running now.
    QStringList antes, despues;
    for (QWidget* w : p->acciones())
        antes << w->toolTip();
    for (QWidget* w : acciones)
        despues << w->toolTip();
    // The tooltips identify the set. Editing a contact gives the same three texts, so the new
    // buttons are discarded; deleting it goes from three to one and they are replaced. Buttons
    // that stay remain valid because another id gets another sheet.
    if (antes != despues)
        p->setAcciones(acciones);
    else
        qDeleteAll(acciones);
    m_fichaHoja->mostrar(existe ? r : nullptr);
}
