#include "seccion_agenda/pantallas/mes.h"

#include "comun/estilo.h"
#include "comun/pantallas/recursos.h"
#include "comun/reloj.h"
#include "seccion_agenda/pantallas/acciones_agenda.h"
#include "seccion_agenda/pantallas/pintura_agenda.h"
#include "seccion_agenda/vista_agenda.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {
constexpr int kMargen = 8;
constexpr int kPad = 4;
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
    const int ancho = width() - 2 * kMargen, alto = height() - 2 * kMargen - estilo::altoIniciales;
    const int col = i % 7, fila = i / 7;
    const int x0 = kMargen + col * ancho / 7, x1 = kMargen + (col + 1) * ancho / 7;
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

void Mes::pintarCelda(QPainter& p, const CeldaMes& c, const QRect& r) const {
    p.drawPixmap(r.topLeft(), fondo(c, r.size(), p.device()->devicePixelRatioF()));
    const FuentesAgenda& f = fuentesAgenda();
    const QRect dentro = r.adjusted(kPad + 1, 1, -kPad, -2);
    const int paso = estilo::altoLineaCelda;
    int y = dentro.top();
    QColor numero(c.delMes ? estilo::tinta : estilo::gris);
    if (!c.delMes) numero.setAlpha(estilo::alfaFueraDeMes);
    pintarLinea(p, QRect(dentro.left(), y, dentro.width(), paso + 1), QString::number(c.dia.day()), f.numero,
                numero);
    y += paso + 1;
    // Only whole lines: what does not fit in the cell is left out.
    const auto linea = [&](const QString& texto, const QFont& fuente, quint32 color) {
        if (y + paso > dentro.bottom() + 1) return;
        pintarLinea(p, QRect(dentro.left(), y, dentro.width(), paso), texto, fuente, QColor(color));
        y += paso;
    };
    if (!c.textoRenovaciones.isEmpty()) linea(c.textoRenovaciones, f.celdaNegrita, estilo::naranja);
    if (!c.aniversario.isEmpty()) linea(c.aniversario, f.celda, estilo::morado);
    for (const QString& t : c.citas)
        linea(t, f.celda, estilo::colorAgenda);
    if (!c.mas.isEmpty()) linea(c.mas, f.celda, estilo::gris);
}

void Mes::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setClipRect(e->rect());
    const int ancho = width() - 2 * kMargen;
    p.setFont(fuentesAgenda().inicial);
    for (int col = 0; col < 7; ++col) {
        const QRect r(kMargen + col * ancho / 7, kMargen, ancho / 7, estilo::altoIniciales);
        p.setPen(QColor(estilo::gris));
        p.drawText(r, Qt::AlignCenter, inicialesSemana()[col]);
    }
    for (int i = 0; i < m_celdas.size(); ++i) {
        const QRect r = rectCelda(i);
        if (r.intersects(e->rect())) pintarCelda(p, m_celdas[i], r);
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
