#include "seccion_agenda/pantallas/mes.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/pantallas/pintura_agenda.h"
#include "comun/pantallas/recursos.h"
#include "seccion_agenda/pantallas/acciones_agenda.h"
#include "seccion_agenda/vista_agenda.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {
constexpr int kMargen = 8;
// The grid starts after the page's red margin line, which would otherwise cut the Monday cells.
constexpr int kMargenIzquierdo = estilo::margen + 6;
constexpr int kPad = 4;

QRect interiorCelda(const QRect& r) {
    return r.adjusted(kPad + 1, 1, -kPad, -2);
}
} // namespace

Mes::Mes(const QDate& mes, const QDate& elegido, std::function<void(const QDate&)> alTocar, QWidget* padre)
    : QWidget(padre), m_mes(primeroDeMes(mes)), m_elegido(elegido), m_alTocar(std::move(alTocar)),
      m_esperaDoble(Reloj::actual().crearTemporizador(false)) {
    setObjectName(QStringLiteral("mes"));
    setMouseTracking(true);
    connect(m_esperaDoble.get(), &Temporizador::disparado, this, &Mes::clicSimple);
    actualizar();
}

Mes::~Mes() = default;

void Mes::fijar(const QDate& mes, const QDate& elegido) {
    m_mes = primeroDeMes(mes);
    m_elegido = elegido;
    // Other cells: a click still waiting for its possible second one no longer points anywhere.
    m_esperaDoble->parar();
    m_pendiente = m_pulsada = -1;
    actualizar();
}

void Mes::refrescar() {
    // Same grid: a click on it stays good while the store changes underneath.
    actualizar();
}

void Mes::actualizar() {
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
    const int x0 = kMargenIzquierdo + col * ancho / 7, x1 = kMargenIzquierdo + (col + 1) * ancho / 7;
    const int y0 = kMargen + estilo::altoIniciales + fila * alto / 6;
    const int y1 = kMargen + estilo::altoIniciales + (fila + 1) * alto / 6;
    const int h = estilo::huecoCeldas / 2;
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
    const QString clave =
        QStringLiteral("%1|%2|%3|%4").arg(estilo).arg(tam.width()).arg(tam.height()).arg(escala);
    if (auto it = m_fondos.constFind(clave); it != m_fondos.cend()) return *it;
    if (m_fondos.size() > 64) m_fondos.clear();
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
    const qreal m = borde / 2.0;
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(tam)).adjusted(m, m, -m, -m), estilo::radioCelda,
                      estilo::radioCelda);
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
    const int sinLista = std::max(0, c.citasTotal - int(c.citas.size()));
    QList<LineaCelda> res;
    if (caben <= 0) return res;
    if (todas.size() + (sinLista > 0 ? 1 : 0) <= caben) {
        for (const Entrada& e : todas)
            res << e.linea;
        if (sinLista > 0) res << LineaCelda{LineaCelda::Tipo::mas, QStringLiteral("+%1 más").arg(sinLista)};
        return res;
    }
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
    const int paso = estilo::altoLineaCelda;
    // Under the number's line (one higher than the others).
    return std::max(0, (dentro.height() - (paso + 1)) / paso);
}

void Mes::pintarCelda(QPainter& p, const CeldaMes& c, const QRect& r, int caben) const {
    p.drawPixmap(r.topLeft(), fondo(c, r.size(), p.device()->devicePixelRatioF()));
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
        if (r.intersects(e->rect())) pintarCelda(p, m_celdas[i], r, lineasQueCaben(i));
    }
}

void Mes::mousePressEvent(QMouseEvent* e) {
    m_pulsada = e->button() == Qt::LeftButton ? celdaEn(e->position().toPoint()) : -1;
    e->accept();
}

void Mes::mouseReleaseEvent(QMouseEvent* e) {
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
    m_pendiente = -1;
    if (i < 0 || i >= m_celdas.size() || !m_alTocar) return;
    // The action may replace this grid: copy what it needs first.
    const QDate dia = m_celdas[i].dia;
    auto accion = m_alTocar;
    accion(dia);
}
