/*
 * Turns one date into a painted list of rows and turns clicks on that list into agenda actions.
 * PaginaDia asks filasDia for the rows and hands them to CuerpoDia, which takes heights, boxes,
 * hit tests and spoken text from that one list. A click runs through tocar and accionEn to
 * alTocar, where the page either passes it to the handler it was given or carries it out itself.
 * Box positions come from caja for painting and hit testing alike, so what is seen and what is
 * clicked stay together.
 */
#include "seccion_agenda/pantallas/pagina_dia.h"

#include "base/formatos.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/pintura_agenda.h"
#include "comun/pantallas/recursos.h"
#include "marco/pantallas/acciones.h"
#include "seccion_agenda/pantallas/acciones_agenda.h"
#include "seccion_agenda/vista_agenda.h"

#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int kPaso = estilo::renglon;
constexpr int kTexto = estilo::margen + estilo::huecoMargen; // where the content of a line starts
// Space left above and below a box inside its ruled line. The division drops a remainder: a line
// of 30 with a box of 25 would give 2, and caja would then make the box 26 high.
constexpr int kPadCaja = (kPaso - estilo::altoCajaCita) / 2;

int lineasCaja(const TextoCita& t) {
    return t.detalle.isEmpty() ? 1 : 2;
}

// A row without appointments still takes one ruled line. Otherwise the boxes stack, so one
// appointment with detail and one without give 2 + 1 = 3 lines.
int altoFila(const FilaDia& f) {
    if (f.citas.isEmpty()) return kPaso;
    int lineas = 0;
    for (const TextoCita& t : f.citas)
        lineas += lineasCaja(t);
    return lineas * kPaso;
}

QColor colorFila(const FilaDia& f) {
    switch (f.tipo) {
    case FilaDia::Tipo::aviso:
    case FilaDia::Tipo::renovacion:
        return QColor(estilo::naranja);
    case FilaDia::Tipo::aniversario:
        return QColor(estilo::morado);
    case FilaDia::Tipo::tarea:
        return QColor(estilo::rojoTarea);
    case FilaDia::Tipo::citaSinHora:
    case FilaDia::Tipo::hora:
        break;
    }
    return QColor(estilo::colorAgenda);
}

// Hour rows have no glyph and give 0; pintarFila writes their hour as text instead.
char32_t glifoMarca(const FilaDia& f) {
    switch (f.marca) {
    case MarcaFila::campana:
        return glifo::campana;
    case MarcaFila::ramo:
        return f.glifoRamo;
    case MarcaFila::tarta:
        return glifo::tarta;
    case MarcaFila::casilla:
        return glifo::casillaVacia;
    case MarcaFila::chincheta:
        return glifo::chincheta;
    case MarcaFila::hora:
        break;
    }
    return 0;
}

} // namespace

CuerpoDia::CuerpoDia(QWidget* padre) : ListaPintada(padre) {
    setObjectName(QStringLiteral("filasDia"));
}

// The heights go to the base list in the same order as the rows, so index i means the same line in
// both. They are measured before rows are completed and fila does not measure again, so completing
// a row must not change its number of boxes or which of them have detail.
void CuerpoDia::fijar(QList<FilaDia> filas, bool conservar) {
    m_filas = std::move(filas);
    std::vector<int> altos;
    altos.reserve(size_t(m_filas.size()));
    for (const FilaDia& f : m_filas)
        altos.push_back(altoFila(f));
    fijarAltos(altos, conservar);
}

// Completes a row the first time it is needed, which is why m_filas is mutable. Code that reads
// the action or text of a row goes through here; caja and cajaEn read the list directly because
// they need only the appointments. The reference must not be kept past the next fijar.
const FilaDia& CuerpoDia::fila(int i) const {
    FilaDia& f = m_filas[i];
    if (!f.completa) completarFila(f);
    return f;
}

// Adds up the lines of the boxes before k to find its top. If box 0 has detail, box 1 starts at 2
// * kPaso. An index out of range gives an empty rectangle, which contains no point.
QRect CuerpoDia::caja(int i, int k, int ancho) const {
    const FilaDia& f = m_filas[i];
    if (k < 0 || k >= f.citas.size()) return {};
    int y = 0;
    for (int j = 0; j < k; ++j)
        y += lineasCaja(f.citas[j]) * kPaso;
    const int alto = lineasCaja(f.citas[k]) * kPaso;
    // The width stops at zero when the list is narrower than the margins.
    return QRect(kTexto, y + kPadCaja, std::max(0, ancho - kTexto - estilo::huecoExtremo),
                 alto - 2 * kPadCaja);
}

QRect CuerpoDia::rectCaja(int i, int k) const {
    if (i < 0 || i >= m_filas.size()) return {};
    const QRect r = rectFila(i);
    return caja(i, k, r.width()).translated(r.topLeft());
}

// Gives -1 for the margin and the gaps between boxes, so there the action of the row itself
// counts.
int CuerpoDia::cajaEn(int i, const QPoint& enFila) const {
    const int ancho = viewport()->width();
    for (int k = 0; k < m_filas[i].citas.size(); ++k)
        if (caja(i, k, ancho).contains(enFila)) return k;
    return -1;
}

// A box wins over the row it lies in: its appointment is edited even when the row has an action of
// its own.
AccionAgenda CuerpoDia::accionEn(const QPoint& p) const {
    const int i = filaEn(p);
    if (i < 0) return {};
    const FilaDia& f = fila(i);
    const int k = cajaEn(i, p - rectFila(i).topLeft());
    if (k >= 0) return AccionAgenda::editar(f.citas[k].cita);
    return f.accion;
}

bool CuerpoDia::tocable(int i, const QPoint& enFila) const {
    return fila(i).accion.activa() || cajaEn(i, enFila) >= 0;
}

// Joins the mark, the text, each appointment and the done state with semicolons. The dots are
// replaced in a copy, so the painted text keeps them.
QString CuerpoDia::textoFila(int i) const {
    const FilaDia& f = fila(i);
    QStringList partes;
    if (!f.textoMarca.isEmpty()) partes << f.textoMarca;
    // The dots between the parts are drawn; a reader pauses at a comma instead.
    if (!f.texto.isEmpty()) partes << QString(f.texto).replace(QStringLiteral(" · "), QStringLiteral(", "));
    for (const TextoCita& c : f.citas)
        partes << c.leido();
    if (f.hecho) partes << QStringLiteral("gestionada");
    return partes.join(QStringLiteral("; "));
}

// Uses the numbering of destinos: 0 is the hour's mark and k is appointment k - 1. With two
// appointments, 2 names the second and 3 gives an empty name. Both methods must change together.
QString CuerpoDia::nombreDestino(int i, int k) const {
    const FilaDia& f = fila(i);
    if (f.tipo != FilaDia::Tipo::hora) return {};
    if (k == 0) return QStringLiteral("Nueva cita a las ") + f.textoMarca;
    return k - 1 < f.citas.size() ? f.citas[k - 1].leido() : QString();
}

// Rectangles are relative to the row. A row that is not an hour is a single target over its full
// height, and only when it has an active action.
QList<QRect> CuerpoDia::destinos(int i, int ancho) const {
    const FilaDia& f = fila(i);
    QList<QRect> res;
    if (f.tipo == FilaDia::Tipo::hora) {
        // The hour's mark (a new appointment at that hour), then each appointment of the hour.
        res << QRect(0, 0, estilo::margen, kPaso);
        for (int k = 0; k < f.citas.size(); ++k)
            res << caja(i, k, ancho);
    } else if (f.accion.activa()) {
        res << QRect(0, 0, ancho, altoFila(f));
    }
    return res;
}

// Moves the point back to viewport coordinates because accionEn looks up the row again from there.
void CuerpoDia::tocar(int i, const QPoint& enFila) {
    const AccionAgenda a = accionEn(enFila + rectFila(i).topLeft());
    if (alTocar && a.activa()) alTocar(a);
}

void CuerpoDia::pintarCaja(QPainter& p, const TextoCita& t, const QRect& r, bool encima) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(conAlfa(estilo::colorAgenda, encima ? 2 * estilo::alfaCajaCita : estilo::alfaCajaCita));
    p.drawRoundedRect(QRectF(r), estilo::radioCajaCita, estilo::radioCajaCita);
    // Smoothing goes off for the bar so that its straight edges fall on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(r.left(), r.top(), estilo::barraCajaCita, r.height()), QColor(estilo::colorAgenda));
    p.restore();

    // Each line of text sits on its own ruled line.
    QRect linea(r.left() + estilo::barraCajaCita + 6, r.top() - kPadCaja,
                r.width() - estilo::barraCajaCita - 12, kPaso);
    const QFont negrita = fuentesAgenda().negrita;
    const QFont pequena = fuentesAgenda().pequena;
    int x = linea.left();
    if (!t.hora.isEmpty())
        x += pintarLinea(p, QRect(x, linea.top(), linea.right() - x, kPaso), t.hora + QStringLiteral("  "),
                         negrita, QColor(estilo::colorAgenda), false, true);
    const QString repite = t.repite ? QStringLiteral("  ↻") : QString();
    // The width of the repeat sign is set aside before the title is cut, so a long title cannot
    // push the sign out of the box. The sign then follows the title at the width actually used.
    const int anchoRepite = QFontMetrics(fuentesAgenda().normal).horizontalAdvance(repite);
    const int usado =
        pintarLinea(p, QRect(x, linea.top(), std::max(0, linea.right() - x - anchoRepite), kPaso), t.titulo,
                    negrita, QColor(estilo::tinta), false, t.repite);
    if (t.repite)
        pintarLinea(p, QRect(x + usado, linea.top(), anchoRepite + 2, kPaso), repite, fuentesAgenda().normal,
                    QColor(estilo::gris));
    if (!t.detalle.isEmpty())
        pintarLinea(p, linea.translated(0, kPaso), t.detalle, pequena, QColor(estilo::gris));
}

// A negative x in `encima` means that the pointer is not on this row; otherwise the point is
// relative to the row.
void CuerpoDia::pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const {
    const FilaDia& f = fila(i);
    const bool hayPuntero = encima.x() >= 0;
    const int caja = hayPuntero ? cajaEn(i, encima) : -1;
    // The whole row lights up only when a click would run the row's own action; over a box, only
    // that box is highlighted.
    if (hayPuntero && caja < 0 && f.accion.activa())
        p.fillRect(r, conAlfa(estilo::realce, estilo::alfaRealce));

    // One ruled line high, so the mark stays beside the first line of a taller row.
    const QRect margen(r.left(), r.top(), estilo::margen, kPaso);
    const QColor color = colorFila(f);
    if (f.marca == MarcaFila::hora)
        pintarLinea(p, margen.adjusted(6, 0, 0, 0), f.textoMarca, fuentesAgenda().pequena,
                    QColor(estilo::gris));
    else
        pintarGlifo(p, glifoMarca(f), color, margen);

    // QRect::right() is the last pixel inside: a row at 0 with width 300 gives 299, and adding 1
    // gives the real edge. The done mark moves this limit left so that the text ends before it.
    int derecha = r.right() + 1 - estilo::huecoExtremo;
    if (f.hecho) {
        pintarGlifo(p, glifo::hecho, color, QRect(derecha - 24, r.top(), 24, kPaso), 20);
        derecha -= 24 + 4;
    }
    if (!f.texto.isEmpty()) {
        const bool negrita = f.tipo != FilaDia::Tipo::tarea;
        pintarLinea(p, QRect(r.left() + kTexto, r.top(), derecha - r.left() - kTexto, kPaso), f.texto,
                    negrita ? fuentesAgenda().negrita : fuentesAgenda().normal, color, f.tachado);
    }
    for (int k = 0; k < f.citas.size(); ++k)
        pintarCaja(p, f.citas[k], this->caja(i, k, r.width()).translated(r.topLeft()), k == caja);
}

QToolButton* PaginaDia::crearBotonNueva(PaginaDia* pagina) {
    // Made before the page exists, so it must not touch it until it is clicked.
    auto* b = botonPagina(
        glifo::anadir, QStringLiteral("Nueva cita"),
        [pagina] { ejecutarAccion(pagina, AccionAgenda::nueva(pagina->dia())); },
        QColor(estilo::colorAgenda));
    b->setObjectName(QStringLiteral("nuevaCita"));
    b->setToolTip(conAtajo(b->toolTip(), atajo::nuevo));
    return b;
}

// The base class receives the list and the button first, and the members fetch them back from it.
// The new button must stay last in the list of buttons, because m_nueva is taken with last().
PaginaDia::PaginaDia(const QDate& dia, const QList<QWidget*>& botones, bool izquierda, QWidget* padre)
    : Pagina(QString(), QColor(estilo::colorAgenda), new CuerpoDia,
             QList<QWidget*>(botones) << crearBotonNueva(this), izquierda, padre),
      m_dia(dia), m_lista(static_cast<CuerpoDia*>(cuerpo())),
      m_nueva(static_cast<QToolButton*>(acciones().last())) {
    m_lista->alTocar = [this](AccionAgenda a) {
        // An appointment is opened as it falls on this page's day.
        if (a.tipo == AccionAgenda::Tipo::editarCita && !a.dia.isValid()) a.dia = m_dia;
        // Looked up at each click, so a handler set after construction works, and an empty one
        // brings back the page's own handling.
        if (m_alTocar)
            m_alTocar(a);
        else
            ejecutarAccion(this, a);
    };
    actualizar(false);
}

void PaginaDia::fijarAlTocar(std::function<void(const AccionAgenda&)> f) {
    m_alTocar = std::move(f);
}

void PaginaDia::fijarDia(const QDate& dia) {
    // Compared before m_dia changes: the same day keeps its scroll position, another day starts at
    // the top.
    const bool mismo = dia == m_dia;
    m_dia = dia;
    actualizar(mismo);
}

void PaginaDia::refrescar() {
    actualizar(true);
}

// Today is read on every call, so a refresh after midnight moves the "hoy" label. The shorter
// titles go from longer to shorter, both keeping that label.
void PaginaDia::actualizar(bool conservar) {
    const QDate hoy = Reloj::actual().hoy();
    // Where the long date does not fit (two pages at 980): "Mié 23 dic 2026", then without the year.
    const QString hoyTexto = m_dia == hoy ? QStringLiteral(" · hoy") : QString();
    const QString corto = mayus(fDiaCorto(m_dia));
    setTitulo(tituloDia(m_dia, hoy),
              {corto + QLatin1Char(' ') + QString::number(m_dia.year()) + hoyTexto, corto + hoyTexto});
    m_lista->fijar(filasDia(m_dia, hoy, false), conservar);
}
