/*
 * Shows several days as one flat list of painted rows of equal height. `actualizar` builds the
 * rows without working out their texts, and `linea` completes a row when painting, clicking, the
 * tooltip or the spoken text asks for it. `accionFila` decides what a point in a row does, for
 * `tocar`, `tocable` and `accionEn` alike, so the three agree. The header button's place comes
 * from `botonNueva`, in coordinates of the row, and callers move it to where the row lies.
 */
#include "seccion_agenda/pantallas/bloque_dias.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/pintura_agenda.h"
#include "comun/pantallas/recursos.h"
#include "seccion_agenda/pantallas/acciones_agenda.h"

#include <QPainter>

namespace {
constexpr int kPaso = estilo::altoLineaBloque;
constexpr int kTexto = estilo::margen + estilo::huecoMargen;
} // namespace

BloqueDias::BloqueDias(const QList<QDate>& dias, std::function<void(const QDate&)> irADia, QWidget* padre)
    : ListaPintada(padre), m_dias(dias), m_irADia(std::move(irADia)) {
    setObjectName(QStringLiteral("bloqueDias"));
    actualizar(false);
}

void BloqueDias::fijarDias(const QList<QDate>& dias) {
    // Compared before `m_dias` is overwritten: the scroll position is kept when the days are the
    // same, and a different list starts from the top.
    const bool mismos = dias == m_dias;
    m_dias = dias;
    actualizar(mismos);
}

void BloqueDias::refrescar() {
    actualizar(true);
}

void BloqueDias::actualizar(bool conservar) {
    const QDate hoy = Reloj::actual().hoy();
    m_lineas.clear();
    for (const QDate& d : m_dias)
        m_lineas << lineasBloque(d, hoy, false);
    // One height per line: rows and `m_lineas` share their index, so both must be rebuilt
    // together. Two days of 3 and 5 lines give 8 rows.
    fijarAltos(std::vector<int>(size_t(m_lineas.size()), kPaso), conservar);
}

// Writes into the mutable list although const. The reference points into `m_lineas`, so it must
// not be kept across a call to `actualizar`.
const LineaBloque& BloqueDias::linea(int i) const {
    LineaBloque& l = m_lineas[i];
    completarLinea(l);
    return l;
}

QRect BloqueDias::botonNueva(int ancho) const {
    return QRect(ancho - estilo::huecoExtremo - estilo::botonPagina, 0, estilo::botonPagina, kPaso);
}

QRect BloqueDias::rectBotonNueva(int i) const {
    // The type is known even for a line not yet completed, so this reads `m_lineas` directly and
    // works out no text.
    if (i < 0 || i >= m_lineas.size() || m_lineas[i].tipo != LineaBloque::Tipo::cabecera) return {};
    const QRect r = rectFila(i);
    return botonNueva(r.width()).translated(r.topLeft());
}

AccionAgenda BloqueDias::accionFila(int i, const QPoint& enFila) const {
    const LineaBloque& l = linea(i);
    // The button is tested first because it lies inside the header row, whose own action covers
    // the rest of the line.
    if (l.tipo == LineaBloque::Tipo::cabecera && botonNueva(viewport()->width()).contains(enFila))
        return AccionAgenda::nueva(l.dia);
    return l.accion;
}

AccionAgenda BloqueDias::accionEn(const QPoint& p) const {
    const int i = filaEn(p);
    return i < 0 ? AccionAgenda() : accionFila(i, p - rectFila(i).topLeft());
}

bool BloqueDias::tocable(int i, const QPoint& enFila) const {
    return accionFila(i, enFila).activa();
}

void BloqueDias::tocar(int i, const QPoint& enFila) {
    // `accionFila` returns a copy, so the action stays good if the list is rebuilt while the
    // editor is open.
    ejecutarAccion(this, accionFila(i, enFila), m_irADia);
}

QList<QRect> BloqueDias::destinos(int i, int ancho) const {
    const LineaBloque& l = linea(i);
    if (l.tipo == LineaBloque::Tipo::cabecera) {
        const QRect boton = botonNueva(ancho);
        // The date part ends where the button begins, so the two targets of a header do not
        // overlap.
        return {QRect(0, 0, boton.left(), kPaso), boton};
    }
    if (l.accion.activa()) return {QRect(0, 0, ancho, kPaso)};
    return {};
}

QString BloqueDias::textoFila(int i) const {
    const LineaBloque& l = linea(i);
    // The dots between the parts are drawn; a reader pauses at a comma instead.
    const QString t = QString(l.texto).replace(QStringLiteral(" · "), QStringLiteral(", "));
    return l.tachado ? t + QStringLiteral(", gestionada") : t;
}

QString BloqueDias::ayuda(int i, const QPoint& enFila) const {
    const LineaBloque& l = linea(i);
    if (l.tipo == LineaBloque::Tipo::cabecera && botonNueva(viewport()->width()).contains(enFila))
        return QStringLiteral("Nueva cita");
    return {};
}

void BloqueDias::pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const {
    const LineaBloque& l = linea(i);
    // A negative x stands for no pointer over this row.
    const bool hayPuntero = encima.x() >= 0;
    const QRect boton = botonNueva(r.width()).translated(r.topLeft());
    const bool sobreBoton = l.tipo == LineaBloque::Tipo::cabecera && boton.contains(encima + r.topLeft());
    if (hayPuntero && l.accion.activa() && !sobreBoton)
        p.fillRect(r, conAlfa(estilo::realce, estilo::alfaRealce));

    // `QRect::right()` is the last pixel inside, hence the 1: a row from 0 with width 300 has
    // right() 299 and its edge at 300.
    int derecha = r.right() + 1 - estilo::huecoExtremo;
    switch (l.tipo) {
    case LineaBloque::Tipo::cabecera: {
        // The rule between days lies on the ruled line above every block but the first.
        if (i > 0) p.fillRect(QRect(r.left(), r.top(), r.width(), 2), QColor(estilo::colorAgenda));
        if (sobreBoton) {
            // The row's painter is used again below, so the brush, pen and smoothing of the disc
            // are undone after it.
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(conAlfa(estilo::colorAgenda, estilo::alfaCajaCita));
            p.drawEllipse(boton.center(), kPaso / 2 - 1, kPaso / 2 - 1);
            p.restore();
        }
        pintarGlifo(p, glifo::anadir, QColor(estilo::colorAgenda), boton, estilo::iconoPagina);
        derecha = boton.left() - 4;
        pintarLinea(p, QRect(r.left() + kTexto, r.top(), derecha - r.left() - kTexto, kPaso), l.texto,
                    fuentesAgenda().cabecera, QColor(l.hoy ? estilo::rojoHoy : estilo::colorAgenda));
        break;
    }
    case LineaBloque::Tipo::renovacion:
        pintarLinea(p, QRect(r.left() + kTexto, r.top(), derecha - r.left() - kTexto, kPaso), l.texto,
                    fuentesAgenda().negrita, QColor(estilo::naranja), l.tachado);
        break;
    case LineaBloque::Tipo::aniversario:
        pintarLinea(p, QRect(r.left() + kTexto, r.top(), derecha - r.left() - kTexto, kPaso), l.texto,
                    fuentesAgenda().normal, QColor(estilo::morado));
        break;
    case LineaBloque::Tipo::cita:
        pintarLinea(p, QRect(r.left() + kTexto, r.top(), derecha - r.left() - kTexto, kPaso), l.texto,
                    fuentesAgenda().normal, QColor(estilo::colorAgenda));
        break;
    }
}
