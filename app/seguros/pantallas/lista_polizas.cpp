/*
 * Paints a list of policies as ruled rows and passes taps on them to a callback. A call to fijar
 * replaces the whole data set, drops the cached texts and gives the base class the new row
 * heights; painting, selection and taps then read that data by row index. The texts of a row are
 * built from the policy and its client on first request and kept until the next fijar, so a later
 * change to either record does not reach a row already worked out.
 */
#include "seguros/pantallas/lista_polizas.h"

#include "comun/estilo.h"
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"

#include <QPainter>

namespace {

constexpr int kIcono = 18;
constexpr int kAltoPrimera = 26; // the first line of text, on the first ruling
constexpr int kAltoPequena = 16; // each smaller line after it

int altoFila(bool esAuto) {
    return (esAuto ? 3 : 2) * estilo::renglon;
}

} // namespace

ListaPolizas::ListaPolizas(QWidget* padre) : ListaPintada(padre) {
    setObjectName(QStringLiteral("listaPolizas"));
}

// The texts are cached by row index, so they must go whenever the policies change, or a row would
// show those of the policy that held its place before.
void ListaPolizas::fijar(Datos datos, bool conservar) {
    m_datos = std::move(datos);
    m_textos.clear();
    std::vector<int> altos(size_t(m_datos.polizas.size()));
    // The flags may be fewer than the policies: with five policies and three flags, rows 3 and 4
    // count as not motor and get two rulings.
    for (size_t i = 0; i < altos.size(); ++i)
        altos[i] = altoFila(i < m_datos.autos.size() && m_datos.autos[i]);
    fijarAltos(altos, conservar);
}

// Needs a valid index. The reference points into the hash, so use it before asking for another
// row, whose insertion may move the entries.
const TextoFilaPoliza& ListaPolizas::texto(int i) const {
    auto it = m_textos.find(i);
    if (it != m_textos.end()) return *it;
    const RegistroPtr& p = m_datos.polizas[i];
    // A policy whose client is not found still gets its texts, built with an empty record in the
    // client's place.
    const RegistroPtr c = Almacen::yo().porId(p->s("clienteId"));
    TextoFilaPoliza t = c ? textoFilaPoliza(*p, *c, m_datos.conRamo, m_datos.hoy, m_datos.diasAviso)
                          : textoFilaPoliza(*p, Registro(), m_datos.conRamo, m_datos.hoy, m_datos.diasAviso);
    return *m_textos.insert(i, std::move(t));
}

// Compares ids rather than pointers, so the mark holds when a record is replaced by a newer
// object. No selection or an index out of range gives false.
bool ListaPolizas::marcada(int i) const {
    return m_datos.seleccionada && i >= 0 && i < m_datos.polizas.size() &&
           m_datos.polizas[i]->id == *m_datos.seleccionada;
}

void ListaPolizas::pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const {
    const TextoFilaPoliza& t = texto(i);
    p.save();
    const int x = estilo::margen + estilo::huecoMargen;
    const QRect contenido(r.left() + x, r.top(), r.width() - x, r.height());
    if (marcada(i)) {
        QColor fondo = m_datos.color;
        fondo.setAlpha(31); // 12 %
        p.fillRect(contenido, fondo);
    }
    if (encima.x() >= 0) {
        QColor realce(estilo::realce);
        realce.setAlpha(estilo::alfaRealce);
        p.fillRect(r, realce);
    }
    // Margin: the group's icon on the first line.
    p.drawPixmap(r.left() + (estilo::margen - kIcono) / 2, r.top() + (kAltoPrimera - kIcono) / 2 + 2,
                 pixmapIcono(t.icono.codigo, QColor(t.colorIcono), kIcono, p.device()->devicePixelRatioF()));

    const QFont pequena = fuentePx(estilo::textoPequeno);
    // End: the next renewal date.
    int fin = r.right() - estilo::huecoExtremo;
    // The date is laid out first because the title gets what is left. It is measured in its final
    // weight; a date 60 px wide moves the end 70 px to the left, gap included.
    if (!t.fecha.isEmpty()) {
        QFont f = pequena;
        f.setWeight(t.fechaNegrita ? QFont::Bold : QFont::Normal);
        p.setFont(f);
        const int ancho = p.fontMetrics().horizontalAdvance(t.fecha);
        p.setPen(QColor(t.colorFecha));
        p.drawText(QRect(fin - ancho, r.top() + 2, ancho, kAltoPrimera), Qt::AlignVCenter | Qt::AlignRight,
                   t.fecha);
        fin -= ancho + 10;
    }
    const int ancho = std::max(0, fin - contenido.left());

    // First line: plate and vehicle, or the client and the branch.
    QRect linea(contenido.left(), r.top() + 2, ancho, kAltoPrimera);
    QFont titulo = fuentePx(estilo::textoNormal + 1, t.esAuto ? QFont::Bold : QFont::DemiBold);
    if (t.esAuto) titulo.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(titulo);
    p.setPen(QColor(estilo::tinta));
    const QString cabeza = p.fontMetrics().elidedText(t.titulo, Qt::ElideRight, linea.width());
    p.drawText(linea, Qt::AlignVCenter | Qt::AlignLeft, cabeza);
    const int usado = p.fontMetrics().horizontalAdvance(cabeza);
    // The second text needs more than 16 px after the title. In a line of 200 px, a title of 183
    // leaves it 7 px, starting at 193; a title of 184 drops it.
    if (!t.junto.isEmpty() && usado + 16 < linea.width()) {
        QRect resto = linea.adjusted(usado + 10, 0, 0, 0);
        if (t.esAuto) {
            p.setFont(fuentePx(estilo::textoNormal));
            p.setPen(QColor(estilo::tinta));
        } else {
            p.setFont(pequena);
            p.setPen(QColor(t.colorGrupo));
        }
        p.drawText(resto, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(t.junto, Qt::ElideRight, resto.width()));
    }

    // Smaller grey lines.
    p.setFont(pequena);
    p.setPen(QColor(estilo::gris));
    int y = r.top() + 2 + kAltoPrimera;
    // Gives just a left edge and a width. These lines run under the date, so they do not stop
    // where the title does.
    const QRect todo(contenido.left(), 0, contenido.right() - contenido.left() - estilo::huecoExtremo, 0);
    QStringList pequenas;
    if (t.esAuto) pequenas << t.cliente;
    pequenas << t.datos;
    if (!t.detalle.isEmpty()) pequenas << t.detalle;
    // Each on a ruling of its own when the row has one for each (a motor policy without details:
    // the client and the policy under the plate), else close together under the first line.
    const bool unaPorRenglon = int(pequenas.size()) * estilo::renglon <= r.height() - estilo::renglon;
    // A motor row has two rulings below the first: client and data fit one on each, but with
    // details the three lines are packed 16 px apart from 28 px down. Other rows have one ruling
    // left, enough for the data alone.
    if (unaPorRenglon) y = r.top() + estilo::renglon;
    const int paso = unaPorRenglon ? estilo::renglon : kAltoPequena;
    for (const QString& s : std::as_const(pequenas)) {
        const QRect l(todo.left(), y, todo.width(), paso);
        p.drawText(l, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(s, Qt::ElideRight, l.width()));
        y += paso;
    }
    p.restore();
}

bool ListaPolizas::tocable(int, const QPoint&) const {
    return true;
}

void ListaPolizas::tocar(int i, const QPoint&) {
    if (i < 0 || i >= m_datos.polizas.size()) return;
    // Calling a copy keeps the function alive while it runs, even if it assigns a new alTocar.
    auto accion = alTocar;
    if (accion) accion(m_datos.polizas[i]);
}

QList<QRect> ListaPolizas::destinos(int i, int ancho) const {
    return {QRect(0, 0, ancho, rectFila(i).height())};
}
