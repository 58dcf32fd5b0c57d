/*
 * Keeps the chosen day and view of the agenda and shows them as a book of one or two pages.
 * Navigation ends in fijarDia or fijarVista, which move the existing pages to the new day when the
 * book already holds that view and rebuild it otherwise. m_vistaLibro records the view the book
 * was built for, and m_vista the one wanted. Clicks on the pages come back as actions or dates,
 * and the section itself handles jumps to a day.
 */
#include "seccion_agenda/pantallas/seccion_agenda.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/elegir_fecha_hora.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "impresion/documentos.h"
#include "impresion/pantallas/imprimir.h"
#include "marco/pantallas/acciones.h"
#include "seccion_agenda/contenido_dia.h"
#include "seccion_agenda/pantallas/acciones_agenda.h"
#include "seccion_agenda/pantallas/bloque_dias.h"
#include "seccion_agenda/pantallas/editar_cita.h"
#include "seccion_agenda/pantallas/mes.h"
#include "seccion_agenda/pantallas/pagina_dia.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Set up during static initialisation, so only the factory is handed over here; the section is
// made when the factory is called.
const RegistroPantalla kRegistro(QStringLiteral("agenda"),
                                 [](bool ancho) -> PantallaPestana* { return new SeccionAgenda(ancho); });
// Other tabs (the client file) open the appointment editor through the frame.
const RegistroAccion kEditarCita(accion::editarCita,
                                 [](QWidget* contexto, const RegistroPtr& cita, const json::object& valores) {
                                     editarCita(contexto, {.r = cita, .extra = valores});
                                 });

QColor azul() {
    return QColor(estilo::colorAgenda);
}

} // namespace

SeccionAgenda::SeccionAgenda(bool ancho, QWidget* padre)
    : PantallaPestana(padre), m_ancho(ancho), m_dia(Reloj::actual().hoy()) {
    setObjectName(QStringLiteral("seccionAgenda"));
    // The layout has to exist before construir, which adds the book to it.
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    construir();
}

// Makes new buttons for every book, because they go into its pages and disappear with them.
// m_controles follows only the latest set.
QList<QWidget*> SeccionAgenda::controles() {
    struct Control {
        char32_t glifo;
        const char* nombre;
        QString texto;
        std::function<void()> accion;
    };
    const Control lista[] = {
        {glifo::anterior, "anterior", QStringLiteral("Anterior"), [this] { mover(-1); }},
        {glifo::hoy, "hoy", QStringLiteral("Hoy"), [this] { irAHoy(); }},
        {glifo::siguiente, "siguiente", QStringLiteral("Siguiente"), [this] { mover(+1); }},
        {glifo::elegirDia, "irAFecha", QStringLiteral("Ir a una fecha"), [this] { irAFecha(); }},
        {glifo::vistas, "vista", QStringLiteral("Vista"), [this] { elegirVista(); }},
    };
    QList<QWidget*> res;
    m_controles.clear();
    for (const Control& c : lista) {
        QToolButton* b = botonPagina(c.glifo, c.texto, c.accion);
        b->setObjectName(QLatin1String(c.nombre));
        m_controles << b;
        res << b;
    }
    return res;
}

// Searches by accessible name. elegirVista looks for "Vista" here and opens its menu at the mouse
// pointer when nothing is found.
QToolButton* SeccionAgenda::control(const QString& texto) const {
    for (const QPointer<QToolButton>& b : m_controles)
        if (b && b->accessibleName() == texto) return b;
    return nullptr;
}

void SeccionAgenda::mover(int n) {
    fijarDia(moverDia(m_vista, m_dia, n, m_ancho));
}

// Sets the day directly instead of through fijarDia, so the pages are updated once. Coming from
// the month, fijarDia would first move a month grid that fijarVista is about to replace.
void SeccionAgenda::irADia(const QDate& d) {
    if (!d.isValid()) return;
    m_dia = d;
    fijarVista(Vista::dia);
}

void SeccionAgenda::irAHoy() {
    fijarDia(Reloj::actual().hoy());
}

// The current day is ignored, so "Hoy" does nothing when today is already chosen, and an invalid
// date leaves everything as it was.
void SeccionAgenda::fijarDia(const QDate& d) {
    if (!d.isValid() || d == m_dia) return;
    m_dia = d;
    actualizar();
}

// Choosing the view already shown still updates the pages; irADia relies on this after changing
// the day.
void SeccionAgenda::fijarVista(Vista v) {
    m_vista = v;
    if (m_vista != m_vistaLibro)
        construir();
    else
        actualizar();
}

void SeccionAgenda::irAFecha() {
    const std::optional<QDate> d =
        elegirFecha(this, m_dia, azul(), primeraFechaAgenda(), ultimaFechaAgenda());
    // Without a chosen date the section stays where it is.
    if (d) fijarDia(*d);
}

void SeccionAgenda::elegirVista() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menuVista"));
    auto* grupo = new QActionGroup(&menu);
    const std::pair<Vista, QString> vistas[] = {{Vista::dia, QStringLiteral("Día")},
                                                {Vista::semana, QStringLiteral("Semana")},
                                                {Vista::mes, QStringLiteral("Mes")}};
    for (const auto& [v, texto] : vistas) {
        QAction* a = menu.addAction(texto);
        a->setCheckable(true);
        a->setChecked(v == m_vista);
        // The view travels as a number in the action and is turned back into a Vista after the
        // menu closes.
        a->setData(int(v));
        grupo->addAction(a);
    }
    QToolButton* boton = control(QStringLiteral("Vista"));
    const QPoint donde = boton ? boton->mapToGlobal(QPoint(0, boton->height())) : QCursor::pos();
    QPointer<SeccionAgenda> yo(this);
    QAction* elegida = menu.exec(donde);
    // exec gives null when the menu is closed without a choice, and the view then stays.
    if (yo && elegida) fijarVista(Vista(elegida->data().toInt()));
}

Libro* SeccionAgenda::libro() const {
    return m_libro;
}

Mes* SeccionAgenda::mes() const {
    return m_mes;
}

// Gives null both for an index out of range and for a page already deleted, so one check is enough
// for callers.
PaginaDia* SeccionAgenda::paginaDia(int i) const {
    return i >= 0 && i < m_dias.size() ? m_dias[i].data() : nullptr;
}

BloqueDias* SeccionAgenda::bloque(int i) const {
    return i >= 0 && i < m_bloques.size() ? m_bloques[i].data() : nullptr;
}

// Replaces the whole book: lets go of the old pages, makes new controls, builds the pages of the
// view, connects the day pages and puts the book in the layout. Needed when the view or the number
// of pages changes; a change of day alone goes through actualizar.
void SeccionAgenda::construir() {
    if (m_libro) {
        // Later: this may run inside a click handler of the old pages.
        m_libro->hide();
        m_libro->deleteLater();
    }
    // The old pages live on until their delayed deletion, so these pointers would not be null yet.
    // Clearing them keeps later updates away from the hidden book.
    m_dias.clear();
    prepararIndicesDia();
    m_bloques.clear();
    m_paginasSemana.clear();
    m_mes.clear();
    m_paginaMes.clear();
    // Noted here so that actualizar and refrescar can tell whether the pages fit the wanted view.
    m_vistaLibro = m_vista;
    const auto irA = [this](const QDate& d) { irADia(d); };
    const auto alTocarDia = [this, irA](PaginaDia* p) {
        // A page cannot jump to another day by itself, so that action is caught here; the others
        // receive irA for any jump they need.
        p->fijarAlTocar([this, p, irA](const AccionAgenda& a) {
            if (a.tipo == AccionAgenda::Tipo::irADia)
                irADia(a.dia);
            else
                ejecutarAccion(p, a, irA);
        });
    };
    Pagina* izquierda = nullptr;
    Pagina* derecha = nullptr;
    QList<QWidget*> botones = controles();
    QPointer<SeccionAgenda> yo(this);
    // The document is made when it is asked for, so it follows the day and view shown then and not
    // those at the time of building.
    QToolButton* imprimir_ = botonImprimir(
        {[yo] { return yo ? yo->documento() : DocumentoImpreso(); }, QStringLiteral("agenda")}, azul());
    // With facing pages the right one carries it, so that the left header keeps room for its title.
    QList<QWidget*> botonesDerecha;
    (m_ancho ? botonesDerecha : botones) << imprimir_;
    switch (m_vista) {
    case Vista::dia: {
        auto* p = new PaginaDia(m_dia, botones, true);
        m_dias << p;
        izquierda = p;
        if (m_ancho) {
            auto* q = new PaginaDia(m_dia.addDays(1), botonesDerecha, false);
            m_dias << q;
            derecha = q;
        }
        break;
    }
    case Vista::semana: {
        const QList<QDate> dias = diasSemana(m_dia);
        // Facing pages split the week after its fourth day, so seven days become 4 and 3; a single
        // page takes them all. actualizar must split in the same way.
        auto* b1 = new BloqueDias(m_ancho ? dias.mid(0, 4) : dias, irA);
        m_bloques << b1;
        izquierda = new Pagina(tituloSemana(m_dia), azul(), b1, botones, true);
        m_paginasSemana << izquierda;
        if (m_ancho) {
            auto* b2 = new BloqueDias(dias.mid(4), irA);
            m_bloques << b2;
            // The right page is named after the month of the last day, which may differ from that
            // of the first in a week that crosses two months.
            derecha = new Pagina(tituloMes(dias.last()), azul(), b2, botonesDerecha, false);
            m_paginasSemana << derecha;
        }
        break;
    }
    case Vista::mes: {
        m_mes = new Mes(m_dia, m_dia, [this](const QDate& d) { alTocarCelda(d); });
        m_paginaMes = izquierda = new Pagina(tituloMes(m_dia), azul(), m_mes, botones, true);
        if (m_ancho) {
            // The day page beside the grid is entry 0 of m_dias, so paginaDia(0) is the chosen day
            // here as well as in the day view.
            auto* q = new PaginaDia(m_dia, botonesDerecha, false);
            m_dias << q;
            derecha = q;
        }
        break;
    }
    }
    for (const QPointer<PaginaDia>& p : m_dias)
        alTocarDia(p);
    m_libro = new Libro(m_ancho, izquierda, derecha, this);
    m_libro->setObjectName(QStringLiteral("libroAgenda"));
    layout()->addWidget(m_libro);
}

// Moves the existing pages to m_dia without making new ones. Pages the current width does not have
// come back as null and are skipped, so the same code serves one page and two.
void SeccionAgenda::actualizar() {
    if (!m_libro || m_vistaLibro != m_vista) return construir();
    switch (m_vista) {
    case Vista::dia:
        if (PaginaDia* p = paginaDia(0)) p->fijarDia(m_dia);
        if (PaginaDia* p = paginaDia(1)) p->fijarDia(m_dia.addDays(1));
        break;
    case Vista::semana: {
        const QList<QDate> dias = diasSemana(m_dia);
        if (BloqueDias* b = bloque(0)) b->fijarDias(m_ancho ? dias.mid(0, 4) : dias);
        if (BloqueDias* b = bloque(1)) b->fijarDias(dias.mid(4));
        if (!m_paginasSemana.isEmpty() && m_paginasSemana[0])
            m_paginasSemana[0]->setTitulo(tituloSemana(m_dia));
        if (m_paginasSemana.size() > 1 && m_paginasSemana[1])
            m_paginasSemana[1]->setTitulo(tituloMes(dias.last()));
        break;
    }
    case Vista::mes:
        if (m_mes) m_mes->fijar(m_dia, m_dia);
        if (m_paginaMes) m_paginaMes->setTitulo(tituloMes(m_dia));
        if (PaginaDia* p = paginaDia(0)) p->fijarDia(m_dia);
        break;
    }
}

// Loads the same days again, leaving the day and view alone. Lists that the current view does not
// use are empty, so all kinds of page can be tried in turn.
void SeccionAgenda::refrescar() {
    if (!m_libro || m_vistaLibro != m_vista) return construir();
    for (const QPointer<PaginaDia>& p : m_dias)
        if (p) p->refrescar();
    for (const QPointer<BloqueDias>& b : m_bloques)
        if (b) b->refrescar();
    if (m_mes) m_mes->refrescar();
}

// The new appointment starts from the chosen day, which need not be today.
bool SeccionAgenda::nuevo() {
    editarCita(this, {.dia = m_dia});
    return true;
}

// The width decides how many pages there are and where the print button goes, so a change needs a
// new book; the same width leaves the pages untouched.
bool SeccionAgenda::fijarAncho(bool ancho) {
    if (ancho != m_ancho) {
        m_ancho = ancho;
        construir();
    }
    return true;
}

void SeccionAgenda::alTocarCelda(const QDate& d) {
    // With the day page beside the grid, a click only chooses the day; alone, it opens the day.
    if (m_ancho)
        fijarDia(d);
    else
        irADia(d);
}

// Other views, and the day view on a single page, pass 1.
DocumentoImpreso SeccionAgenda::documento() const {
    // The day view on facing pages shows two days, and prints them.
    return documentoAgenda(m_vista, m_dia, Reloj::actual().ahoraLocal(),
                           m_vista == Vista::dia && m_ancho ? 2 : 1);
}

bool SeccionAgenda::imprimir() {
    vistaPrevia(this, documento());
    return true;
}
