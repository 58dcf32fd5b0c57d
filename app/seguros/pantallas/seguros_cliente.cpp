#include "seguros/pantallas/seguros_cliente.h"

#include "comun/estilo.h"
#include "comun/formatos.h"
#include "comun/glifos.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/confirmar.h"
#include "comun/pantallas/recursos.h"
#include "comun/reloj.h"
#include "datos/almacen.h"
#include "datos/config_defecto.h"
#include "seccion_agenda/pantallas/editar_cita.h"
#include "seguros/datos_ficha.h"
#include "seguros/grupos_ramo.h"
#include "seguros/pantallas/editar_poliza.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr quint32 kTinta = 0x1F2A36;
constexpr quint32 kRojo = 0xC0392B;
constexpr quint32 kAzulVerdoso = 0x1F7A8C;
constexpr quint32 kGrisAnulada = 0x9AA3AD;
constexpr char32_t kAbrirFuera = 0xe89e; // open_in_new
constexpr int kMaxCitas = 15;

// A line of the appointments: tappable, like a ruled line.
class LineaCita : public QLabel {
public:
    LineaCita(RegistroPtr cita, QWidget* padre) : QLabel(padre), m_cita(std::move(cita)) {
        setText(lineaCita(*m_cita));
        setTextFormat(Qt::PlainText);
        setFont(fuentePx(estilo::textoPequeno + 1));
        setFixedHeight(estilo::renglon);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setObjectName(QStringLiteral("cita"));
    }
    const RegistroPtr& cita() const { return m_cita; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) abrir();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
            return abrir();
        QLabel::keyPressEvent(e);
    }

private:
    void abrir() {
        const RegistroPtr c = m_cita;
        editarCita(this, {.r = c});
    }
    RegistroPtr m_cita;
};

} // namespace

// --- TextoTarjeta -----------------------------------------------------------------------------

TextoTarjeta::TextoTarjeta(QList<QList<Trozo>> parrafos, QWidget* padre)
    : QWidget(padre), m_parrafos(std::move(parrafos)) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

TextoTarjeta::~TextoTarjeta() = default;

QString TextoTarjeta::texto(int i) const {
    QString t;
    for (const Trozo& x : m_parrafos.value(i))
        t += x.texto;
    return t;
}

void TextoTarjeta::disponer(int ancho) const {
    ancho = std::max(1, ancho);
    if (ancho == m_anchoDispuesto && m_capas.size() == size_t(m_parrafos.size())) return;
    m_capas.clear();
    qreal y = 0;
    for (const QList<Trozo>& parrafo : m_parrafos) {
        QString texto;
        QList<QTextLayout::FormatRange> formatos;
        for (const Trozo& x : parrafo) {
            QTextLayout::FormatRange f;
            f.start = int(texto.size());
            f.length = int(x.texto.size());
            f.format.setFont(x.fuente);
            f.format.setForeground(x.color);
            formatos.append(f);
            texto += x.texto;
        }
        auto capa = std::make_unique<QTextLayout>(texto, parrafo.isEmpty() ? font() : parrafo.first().fuente);
        capa->setFormats(formatos);
        QTextOption opcion;
        opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        capa->setTextOption(opcion);
        capa->beginLayout();
        for (QTextLine linea = capa->createLine(); linea.isValid(); linea = capa->createLine()) {
            linea.setLineWidth(ancho);
            linea.setPosition(QPointF(0, y));
            y += linea.height();
        }
        capa->endLayout();
        m_capas.push_back(std::move(capa));
    }
    m_anchoDispuesto = ancho;
    m_alto = int(std::ceil(y));
}

int TextoTarjeta::heightForWidth(int ancho) const {
    // Layouts ask for a few widths over and over while a file opens: each is laid out once.
    const auto it = m_altos.constFind(ancho);
    if (it != m_altos.cend()) return *it;
    disponer(ancho);
    m_altos.insert(ancho, m_alto);
    return m_alto;
}

QSize TextoTarjeta::sizeHint() const {
    // As wide as the longest paragraph on one line.
    int ancho = 0;
    for (const QList<Trozo>& parrafo : m_parrafos) {
        qreal w = 0;
        for (const Trozo& x : parrafo)
            w += QFontMetricsF(x.fuente).horizontalAdvance(x.texto);
        ancho = std::max(ancho, int(std::ceil(w)) + 1);
    }
    return {ancho, heightForWidth(ancho)};
}

QSize TextoTarjeta::minimumSizeHint() const {
    return {QFontMetrics(fuentePx(estilo::textoNormal)).averageCharWidth() * 8, 0};
}

void TextoTarjeta::paintEvent(QPaintEvent*) {
    disponer(width());
    QPainter p(this);
    for (const auto& capa : m_capas)
        capa->draw(&p, QPointF(0, 0));
}

// --- Tarjeta ----------------------------------------------------------------------------------

Tarjeta::Tarjeta(RegistroPtr poliza, const QDate& hoy, int diasAviso, QWidget* padre)
    : QWidget(padre), m_poliza(std::move(poliza)) {
    setObjectName(QStringLiteral("tarjeta"));
    const TextosTarjeta t = textosTarjeta(*m_poliza, hoy, diasAviso);
    m_anulada = t.anulada;
    m_borde = m_anulada ? QColor(kGrisAnulada) : QColor(grupoPorId(t.grupo).color);

    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(12, 8, 6, 10);
    capa->setSpacing(8);
    auto* icono = new QLabel;
    icono->setPixmap(pixmapIcono(iconoRamo(m_poliza->s("ramo")).codigo,
                                 m_anulada ? QColor(kGrisAnulada) : QColor(estilo::colorClientes), 24));
    icono->setAlignment(Qt::AlignTop);
    capa->addWidget(icono);

    QFont titulo = fuentePx(estilo::textoNormal, QFont::Bold);
    titulo.setStrikeOut(m_anulada);
    QList<TextoTarjeta::Trozo> primera{{t.titulo, titulo, QColor(m_anulada ? kGrisAnulada : kTinta)}};
    if (!t.estado.isEmpty()) {
        primera.append({QStringLiteral("\u00a0\u00a0"), fuentePx(estilo::textoNormal), QColor(kTinta)});
        primera.append({t.estado, fuentePx(11, QFont::Bold), QColor(kRojo)});
    }
    QList<QList<TextoTarjeta::Trozo>> parrafos{primera};
    if (!t.detalle.isEmpty()) parrafos.append({{t.detalle, fuentePx(12), QColor(estilo::gris)}});
    parrafos.append({{t.renovacion, fuentePx(12, t.pronto ? QFont::Bold : QFont::Normal),
                      QColor(t.pronto ? estilo::naranjaRenovaciones : estilo::gris)}});
    m_texto = new TextoTarjeta(std::move(parrafos));
    m_texto->setObjectName(QStringLiteral("textoTarjeta"));
    m_texto->setCursor(Qt::PointingHandCursor);
    m_texto->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_texto->installEventFilter(this);
    capa->addWidget(m_texto, 1);

    QToolButton* enlace = botonPagina(
        kAbrirFuera, t.ayudaEnlace, [this] { abrirEnlacePoliza(this, m_poliza); }, QColor(kAzulVerdoso));
    QToolButton* modificar =
        botonPagina(glifo::editar, QStringLiteral("Modificar el seguro"), [this] { editar(); });
    QToolButton* eliminar_ = botonPagina(
        glifo::borrar, QStringLiteral("Eliminar el seguro"), [this] { eliminar(); }, QColor(kRojo));
    for (QToolButton* b : {enlace, modificar, eliminar_})
        capa->addWidget(b, 0, Qt::AlignTop);
}

QToolButton* Tarjeta::boton(const QString& tooltip) const {
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->toolTip() == tooltip) return b;
    return nullptr;
}

void Tarjeta::editar() {
    const RegistroPtr actual = Almacen::yo().porId(m_poliza->id);
    if (!actual || actual->borrado) return;
    editarPoliza(this, actual->s("clienteId"), actual);
}

void Tarjeta::eliminar() {
    const TextosTarjeta t = textosTarjeta(*m_poliza, Reloj::actual().hoy(), 0);
    const QString id = m_poliza->id;
    if (!confirmar(this, t.preguntaBorrar)) return;
    const RegistroPtr actual = Almacen::yo().porId(id);
    if (actual && !actual->borrado) Almacen::yo().borrar(id);
}

bool Tarjeta::eventFilter(QObject* o, QEvent* e) {
    if (o == m_texto && e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton && m_texto->rect().contains(m->position().toPoint())) {
            editar();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void Tarjeta::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A scrolling column does not ask wrapped labels for their height at a width: the card grows
    // by itself to show every line of its text.
    const int alto = m_texto->heightForWidth(m_texto->width());
    if (alto > 0 && alto != m_texto->minimumHeight()) m_texto->setMinimumHeight(alto);
}

void Tarjeta::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caja = QRectF(rect()).adjusted(1, 0, -2, -3);
    // A light shadow: two offset sheets, only where the translucent card does not cover them.
    QPainterPath carta;
    carta.addRoundedRect(caja, 6, 6);
    QPainterPath fuera;
    fuera.addRect(QRectF(rect()));
    p.save();
    p.setClipPath(fuera.subtracted(carta));
    p.setPen(Qt::NoPen);
    for (int i = 2; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 14 * (3 - i)));
        p.drawRoundedRect(caja.translated(0, i), 6, 6);
    }
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(m_anulada ? QColor(0x80, 0x80, 0x80, 31) : QColor(255, 255, 255, 179));
    p.drawRoundedRect(caja, 6, 6);
    p.setBrush(m_borde);
    QPainterPath borde;
    borde.addRoundedRect(caja, 6, 6);
    p.setClipPath(borde);
    p.fillRect(QRectF(caja.left(), caja.top(), 4, caja.height()), m_borde);
}

// --- SegurosCliente ---------------------------------------------------------------------------

SegurosCliente::SegurosCliente(RegistroPtr cliente, QWidget* padre) : QScrollArea(padre), m_id(cliente->id) {
    setObjectName(QStringLiteral("segurosCliente"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    refrescar();
}

QList<Tarjeta*> SegurosCliente::tarjetas() const {
    return m_columna ? m_columna->findChildren<Tarjeta*>(Qt::FindDirectChildrenOnly) : QList<Tarjeta*>();
}

void SegurosCliente::refrescar() {
    const QDate hoy = soloDia(Reloj::actual().ahoraLocal()).date();
    const QList<RegistroPtr> polizas = polizasOrdenadas(m_id);
    const QList<RegistroPtr> citas = citasCliente(m_id, kMaxCitas);
    const RegistroPtr config = Almacen::yo().porId(QString::fromLatin1(kIdConfig));
    if (m_columna && polizas == m_polizasVistas && citas == m_citasVistas && config == m_configVista &&
        hoy == m_diaVisto)
        return;
    m_polizasVistas = polizas;
    m_citasVistas = citas;
    m_configVista = config;
    m_diaVisto = hoy;

    const int desplazado = verticalScrollBar()->value();
    auto* columna = new QWidget;
    columna->setAutoFillBackground(false);
    auto* capa = new QVBoxLayout(columna);
    capa->setContentsMargins(estilo::sangria, 8, 10, 12);
    capa->setSpacing(8);
    m_total = nullptr;
    m_sinSeguros = nullptr;
    m_citas.clear();

    if (polizas.isEmpty()) {
        m_sinSeguros =
            new QLabel(QStringLiteral("Este cliente todavía no tiene seguros. Pulsa + para añadir uno."));
        m_sinSeguros->setObjectName(QStringLiteral("sinSeguros"));
        m_sinSeguros->setWordWrap(true);
        QFont f = fuentePx(estilo::textoNormal);
        f.setItalic(true);
        m_sinSeguros->setFont(f);
        m_sinSeguros->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(estilo::gris).name()));
        capa->addWidget(m_sinSeguros);
    }
    const int diasAviso = polizas.isEmpty() ? 0 : Almacen::yo().diasAviso();
    for (const RegistroPtr& p : polizas)
        capa->addWidget(new Tarjeta(p, hoy, diasAviso, columna));
    if (const std::optional<double> total = totalPrimas(polizas)) {
        m_total = new QLabel(textoTotalPrimas(*total));
        m_total->setObjectName(QStringLiteral("totalPrimas"));
        m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_total->setFont(fuentePx(estilo::textoNormal, QFont::Bold));
        capa->addWidget(m_total);
    }
    if (!citas.isEmpty()) {
        capa->addSpacing(10);
        auto* titulo = new QLabel(QStringLiteral("CITAS"));
        titulo->setFont(fuentePx(estilo::textoNormal, QFont::Bold));
        titulo->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(estilo::colorAgenda).name()));
        capa->addWidget(titulo);
        auto* lista = new QVBoxLayout;
        lista->setSpacing(0);
        for (const RegistroPtr& c : citas) {
            auto* l = new LineaCita(c, columna);
            lista->addWidget(l);
            m_citas << l;
        }
        capa->addLayout(lista);
    }
    capa->addStretch(1);
    // The old column goes with its cards; one of them may be the sender of this refresh.
    if (QWidget* vieja = takeWidget()) {
        vieja->hide();
        vieja->deleteLater();
    }
    m_columna = columna;
    setWidget(columna);
    columna->setAutoFillBackground(false); // setWidget fills it: the page shows through
    verticalScrollBar()->setValue(desplazado);
}
