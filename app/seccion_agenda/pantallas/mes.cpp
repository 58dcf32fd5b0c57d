/*
 * Paints a month as a grid of cells and answers the mouse, the keyboard and screen readers on it.
 * `actualizar` fills `m_celdas` from the month and the chosen day, and `rectCelda` gives the
 * geometry that painting, hit testing and accessibility share. Choosing a day ends in
 * `clicSimple`, which uses up `m_pendiente`: a mouse click reaches it through a timer, the
 * keyboard and screen readers through `tocarCelda` without that wait. `fijar` drops a waiting
 * click because the cells change, while `refrescar` leaves it alone.
 */
#include "seccion_agenda/pantallas/mes.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/pantallas/accesible_pintado.h"
#include "comun/pantallas/franjas.h"
#include "comun/pantallas/pintura_agenda.h"
#include "comun/pantallas/recursos.h"
#include "seccion_agenda/pantallas/acciones_agenda.h"
#include "seccion_agenda/vista_agenda.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

namespace {
constexpr int kMargen = 8;
// The grid starts after the page's red margin line, which would otherwise cut the Monday cells.
constexpr int kMargenIzquierdo = estilo::margen + 6;
constexpr int kPad = 4;

// The area for text inside a cell's border: a cell of 100 by 80 leaves 91 by 77. `lineasQueCaben`
// and `pintarCelda` both use it, so the lines counted are the lines that fit.
QRect interiorCelda(const QRect& r) {
    return r.adjusted(kPad + 1, 1, -kPad, -2);
}
} // namespace

namespace {
// Keeps no copy of the cells: each answer is read from the widget when asked, with the cell's
// index as the element's index.
class MesAccesible : public AccesiblePintado {
public:
    explicit MesAccesible(Mes* m) : AccesiblePintado(m, QAccessible::List, QAccessible::ListItem) {}
    Mes* mes() const { return static_cast<Mes*>(widget()); }
    int elementos() const override { return int(mes()->celdas().size()); }
    QString nombre(int i, int) const override { return mes()->textoCelda(i); }
    QRect rectElemento(int i, int) const override { return mes()->rectCelda(i); }
    QAccessible::State estado(int i, int k) const override {
        QAccessible::State s = AccesiblePintado::estado(i, k);
        s.selected = mes()->celdas()[i].elegido;
        s.focused = i == mes()->foco() && mes()->hasFocus();
        return s;
    }
    int actual() const override { return mes()->foco(); }
    int elementoEn(const QPoint& p) const override { return mes()->celdaEn(p); }
    void hacer(int i, int, const QString&) override {
        // Queued so that the screen reader's call returns before the action runs, as the action
        // may replace the grid; the QPointer covers a grid destroyed in between.
        QPointer<Mes> m(mes());
        QMetaObject::invokeMethod(
            m,
            [m, i] {
                if (m) m->tocarCelda(i);
            },
            Qt::QueuedConnection);
    }
};
} // namespace

Mes::Mes(const QDate& mes, const QDate& elegido, std::function<void(const QDate&)> alTocar, QWidget* padre)
    : QWidget(padre), m_mes(primeroDeMes(mes)), m_elegido(elegido), m_alTocar(std::move(alTocar)),
      m_esperaDoble(Reloj::actual().crearTemporizador(false)) {
    setObjectName(QStringLiteral("mes"));
    setFocusPolicy(Qt::StrongFocus);
    // The initializer of a local static runs once, so the factory is installed with the first grid
    // and not again with later ones. It returns null for other objects, leaving them to other
    // factories.
    static const bool instalada = [] {
        QAccessible::installFactory([](const QString&, QObject* o) -> QAccessibleInterface* {
            if (auto* m = qobject_cast<Mes*>(o)) return new MesAccesible(m);
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(instalada);
    setAccessibleName(QStringLiteral("Mes"));
    // Without tracking, move events come only while a button is held, and the hand cursor would
    // not follow the pointer.
    setMouseTracking(true);
    connect(m_esperaDoble.get(), &Temporizador::disparado, this, &Mes::clicSimple);
    actualizar();
}

Mes::~Mes() = default;

QString Mes::textoCelda(int i) const {
    if (i < 0 || i >= m_celdas.size()) return {};
    const CeldaMes& c = m_celdas[i];
    QStringList partes{QLocale().toString(c.dia, QStringLiteral("dddd d 'de' MMMM"))};
    if (c.hoy) partes << QStringLiteral("hoy");
    // Everything the cell stands for, not only what fits in it.
    for (const LineaCelda& l : lineasVisibles(c, 1000))
        partes << l.texto;
    return partes.join(QStringLiteral(", "));
}

void Mes::fijarFoco(int i) {
    if (i < 0 || i >= m_celdas.size()) return;
    // Both the old and the new cell are repainted, 3 pixels wider than the cell because the focus
    // ring is drawn outside it. With no earlier focus the old rectangle is null and the extra
    // repaint is a tiny corner.
    const QRect antes = rectCelda(m_foco);
    const bool otra = i != m_foco;
    m_foco = i;
    update(antes.adjusted(-3, -3, 3, 3));
    update(rectCelda(i).adjusted(-3, -3, 3, 3));
    if (otra) AccesiblePintado::avisarActual(this, i);
}

void Mes::tocarCelda(int i) {
    // Replaces a mouse click that may still be waiting. If its timer fires later, `clicSimple`
    // finds -1 and does nothing.
    m_pendiente = i;
    clicSimple();
}

void Mes::keyPressEvent(QKeyEvent* e) {
    const int n = int(m_celdas.size());
    const int desde = m_foco;
    // The target cell, -1 for none. A target outside the grid is dropped below: Up from cell 3
    // gives -4 and the ring stays, while Left from cell 7 goes to cell 6, the end of the row
    // above.
    int a = -1;
    switch (e->key()) {
    case Qt::Key_Left:
        a = desde - 1;
        break;
    case Qt::Key_Right:
        a = desde + 1;
        break;
    case Qt::Key_Up:
        a = desde - 7;
        break;
    case Qt::Key_Down:
        a = desde + 7;
        break;
    case Qt::Key_Home:
    case Qt::Key_End: {
        // Looks for the first or last cell of the month itself, not of the grid: when the 1st is a
        // Wednesday, Home goes to cell 2.
        const bool inicio = e->key() == Qt::Key_Home;
        for (int k = 0; k < n; ++k) {
            const int j = inicio ? k : n - 1 - k;
            if (m_celdas[j].delMes) {
                a = j;
                break;
            }
        }
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_foco >= 0) {
            tocarCelda(m_foco);
            // Only the event is touched after the action, which may have replaced this grid.
            return e->accept();
        }
        break;
    default:
        return QWidget::keyPressEvent(e);
    }
    if (a >= 0 && a < n) fijarFoco(a);
    e->accept();
}

void Mes::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // The first time, the ring starts on the chosen day, or on cell 0 when that day is not in the
    // grid. Later it stays where it was, and the cell is announced here because `fijarFoco` speaks
    // only on a change.
    if (m_foco < 0) {
        int elegida = 0;
        for (int k = 0; k < m_celdas.size(); ++k)
            if (m_celdas[k].elegido) elegida = k;
        fijarFoco(elegida);
    } else {
        AccesiblePintado::avisarActual(this, m_foco);
    }
    update();
}

void Mes::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

void Mes::fijar(const QDate& mes, const QDate& elegido) {
    m_mes = primeroDeMes(mes);
    m_elegido = elegido;
    // Other cells: a click still waiting for its possible second one no longer points anywhere.
    m_esperaDoble->parar();
    m_pendiente = m_pulsada = -1;
    actualizar();
    AccesiblePintado::renovar(this);
    // The keyboard's ring goes to the chosen day of the new grid.
    if (m_foco >= 0) {
        // If the chosen day is not in the new grid this stays -1, and the next time the focus
        // comes in a cell is picked again.
        m_foco = -1;
        for (int k = 0; k < m_celdas.size(); ++k)
            if (m_celdas[k].elegido) m_foco = k;
    }
}

void Mes::refrescar() {
    // Same grid: a click on it stays good while the store changes underneath.
    actualizar();
}

void Mes::actualizar() {
    // Read again on each rebuild, so a refresh after midnight moves the mark of today.
    const QDate hoy = Reloj::actual().hoy();
    m_celdas.clear();
    for (const QDate& d : diasMes(m_mes))
        m_celdas << celda(d, m_mes, m_elegido, hoy);
    update();
}

QRect Mes::rectCelda(int i) const {
    if (i < 0 || i >= 42) return {};
    const int ancho = width() - kMargenIzquierdo - kMargen,
              alto = height() - 2 * kMargen - estilo::altoIniciales;
    const int col = i % 7, fila = i / 7;
    // Multiplying before dividing spreads the leftover pixels and makes neighbours share an edge:
    // a width of 703 gives edges at 0, 100, 200, 301 and so on up to exactly 703.
    const int x0 = kMargenIzquierdo + col * ancho / 7, x1 = kMargenIzquierdo + (col + 1) * ancho / 7;
    const int y0 = kMargen + estilo::altoIniciales + fila * alto / 6;
    const int y1 = kMargen + estilo::altoIniciales + (fila + 1) * alto / 6;
    const int h = estilo::huecoCeldas / 2;
    // Half the gap is taken from each side, and 1 more because a QRect includes its last pixel:
    // edges 0 and 100 with a gap of 4 give pixels 2 to 97. A point in a gap belongs to no cell.
    return QRect(QPoint(x0 + h, y0 + h), QPoint(x1 - h - 1, y1 - h - 1));
}

int Mes::celdaEn(const QPoint& p) const {
    for (int i = 0; i < m_celdas.size(); ++i)
        if (rectCelda(i).contains(p)) return i;
    return -1;
}

QPixmap Mes::fondo(const CeldaMes& c, const QSize& tam, qreal escala) const {
    // Six weeks of cells in a handful of looks: each look is drawn once per size.
    const int estilo = (c.elegido ? 1 : 0) | (c.delMes ? 2 : 0) | (c.hoy ? 4 : 0);
    // Whatever changes the picture must be in this key, or a cell would get the background of
    // another look.
    const QString clave =
        QStringLiteral("%1|%2|%3|%4").arg(estilo).arg(tam.width()).arg(tam.height()).arg(escala);
    if (auto it = m_fondos.constFind(clave); it != m_fondos.cend()) return *it;
    // Resizing adds new sizes all the time, so the cache is emptied once it has grown past 64
    // pictures.
    if (m_fondos.size() > 64) m_fondos.clear();
    // Sized in device pixels to stay sharp on scaled screens; with the ratio set, the drawing
    // below still uses logical units.
    QPixmap pm(tam * escala);
    pm.setDevicePixelRatio(escala);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor relleno =
        c.elegido ? conAlfa(estilo::colorAgenda, estilo::alfaCeldaElegida)
                  : QColor(255, 255, 255, c.delMes ? estilo::alfaCeldaMes : estilo::alfaCeldaFuera);
    const int borde = c.hoy ? estilo::bordeCeldaHoy : 1;
    p.setPen(QPen(QColor(c.hoy ? estilo::rojoHoy : estilo::lineaAzul), borde));
    p.setBrush(relleno);
    // A pen is centred on its path, so moving in by half its width keeps the whole border inside
    // the pixmap.
    const qreal m = borde / 2.0;
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(tam)).adjusted(m, m, -m, -m), estilo::radioCelda,
                      estilo::radioCelda);
    // The painter must let go of the pixmap before it is copied into the cache.
    p.end();
    m_fondos.insert(clave, pm);
    return pm;
}

QList<LineaCelda> Mes::lineasVisibles(const CeldaMes& c, int caben) {
    struct Entrada {
        LineaCelda linea;
        int cuenta; // how many things the line stands for
    };
    QList<Entrada> todas;
    if (!c.textoRenovaciones.isEmpty())
        todas.append({{LineaCelda::Tipo::renovaciones, c.textoRenovaciones}, std::max(1, c.renovaciones)});
    if (!c.aniversario.isEmpty()) todas.append({{LineaCelda::Tipo::aniversario, c.aniversario}, 1});
    for (const QString& t : c.citas)
        todas.append({{LineaCelda::Tipo::cita, t}, 1});
    // Appointments that are counted in the total but have no text in the cell's list.
    const int sinLista = std::max(0, c.citasTotal - int(c.citas.size()));
    QList<LineaCelda> res;
    if (caben <= 0) return res;
    if (todas.size() + (sinLista > 0 ? 1 : 0) <= caben) {
        for (const Entrada& e : todas)
            res << e.linea;
        if (sinLista > 0) res << LineaCelda{LineaCelda::Tipo::mas, QStringLiteral("+%1 más").arg(sinLista)};
        return res;
    }
    // Three renewals on one line, four listed appointments and a total of six, with room for 3:
    // the renewals and one appointment are shown, and the last line says 3 + 2 = "+5 más". With
    // room for 1 it says "+9 más", since the hidden renewal line counts as three.
    int ocultas = sinLista;
    for (qsizetype k = 0; k < todas.size(); ++k) {
        if (k < caben - 1)
            res << todas[k].linea;
        else
            ocultas += todas[k].cuenta;
    }
    res << LineaCelda{LineaCelda::Tipo::mas, QStringLiteral("+%1 más").arg(ocultas)};
    return res;
}

int Mes::lineasQueCaben(int i) const {
    const QRect dentro = interiorCelda(rectCelda(i));
    // With lines of 14 and an interior of 77 this gives (77 - 15) / 14 = 4. `pintarCelda` must
    // advance by the same steps, or lines would run out of the cell.
    const int paso = estilo::altoLineaCelda;
    // Under the number's line (one higher than the others).
    return std::max(0, (dentro.height() - (paso + 1)) / paso);
}

void Mes::pintarCelda(QPainter& p, const CeldaMes& c, const QRect& r, int caben) const {
    pixmapPorFranjas(p, r.topLeft(), fondo(c, r.size(), p.device()->devicePixelRatioF()));
    const FuentesAgenda& f = fuentesAgenda();
    const QRect dentro = interiorCelda(r);
    const int paso = estilo::altoLineaCelda;
    int y = dentro.top();
    QColor numero(c.delMes ? estilo::tinta : estilo::gris);
    if (!c.delMes) numero.setAlpha(estilo::alfaFueraDeMes);
    pintarLinea(p, QRect(dentro.left(), y, dentro.width(), paso + 1), QString::number(c.dia.day()), f.numero,
                numero);
    y += paso + 1;
    for (const LineaCelda& l : lineasVisibles(c, caben)) {
        const QFont& fuente = l.tipo == LineaCelda::Tipo::renovaciones ? f.celdaNegrita : f.celda;
        const quint32 color = l.tipo == LineaCelda::Tipo::renovaciones  ? estilo::naranja
                              : l.tipo == LineaCelda::Tipo::aniversario ? estilo::morado
                              : l.tipo == LineaCelda::Tipo::cita        ? estilo::colorAgenda
                                                                        : estilo::gris;
        pintarLinea(p, QRect(dentro.left(), y, dentro.width(), paso), l.texto, fuente, QColor(color));
        y += paso;
    }
}

void Mes::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setClipRect(e->rect());
    const int ancho = width() - kMargenIzquierdo - kMargen;
    p.setFont(fuentesAgenda().inicial);
    for (int col = 0; col < 7; ++col) {
        const QRect r(kMargenIzquierdo + col * ancho / 7, kMargen, ancho / 7, estilo::altoIniciales);
        p.setPen(QColor(estilo::gris));
        p.drawText(r, Qt::AlignCenter, inicialesSemana()[col]);
    }
    for (int i = 0; i < m_celdas.size(); ++i) {
        const QRect r = rectCelda(i);
        // Cells outside the area to repaint are skipped, so moving the ring does not redraw the
        // whole month.
        if (r.intersects(e->rect())) pintarCelda(p, m_celdas[i], r, lineasQueCaben(i));
    }
    // Drawn after all the cells, because it reaches outside its own and a neighbour painted later
    // could cover it.
    if (hasFocus() && m_foco >= 0) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(estilo::tinta), 2, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rectCelda(m_foco)).adjusted(-1, -1, 1, 1), estilo::radioCelda,
                          estilo::radioCelda);
    }
}

void Mes::mousePressEvent(QMouseEvent* e) {
    m_pulsada = e->button() == Qt::LeftButton ? celdaEn(e->position().toPoint()) : -1;
    e->accept();
}

void Mes::mouseReleaseEvent(QMouseEvent* e) {
    // A click counts when the button goes down and up on the same cell; dragging to another one
    // cancels it.
    const int pulsada = m_pulsada;
    m_pulsada = -1;
    if (e->button() != Qt::LeftButton || pulsada < 0 || celdaEn(e->position().toPoint()) != pulsada) return;
    // A click is taken only once no second click can follow: the first click of a double click
    // would otherwise move the grid (or leave the month view) under the second one.
    m_pendiente = pulsada;
    m_esperaDoble->iniciar(QApplication::doubleClickInterval());
}

void Mes::mouseDoubleClickEvent(QMouseEvent* e) {
    m_esperaDoble->parar();
    // The release that ends a double click then finds no pressed cell and does not start the wait
    // again.
    m_pendiente = m_pulsada = -1;
    if (e->button() != Qt::LeftButton) return;
    const int i = celdaEn(e->position().toPoint());
    if (i < 0) return;
    ejecutarAccion(this, AccionAgenda::nueva(m_celdas[i].dia));
}

void Mes::mouseMoveEvent(QMouseEvent* e) {
    setCursor(celdaEn(e->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(e);
}

void Mes::clicSimple() {
    const int i = m_pendiente;
    // Cleared before the action runs, so the same click cannot be taken twice.
    m_pendiente = -1;
    if (i < 0 || i >= m_celdas.size() || !m_alTocar) return;
    // The action may replace this grid: copy what it needs first.
    const QDate dia = m_celdas[i].dia;
    auto accion = m_alTocar;
    accion(dia);
}
