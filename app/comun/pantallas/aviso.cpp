#include "comun/pantallas/aviso.h"

#include "comun/estilo.h"
#include "comun/pantallas/recursos.h"
#include "comun/reloj.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
constexpr int kMargenAbajo = 16;
constexpr int kMargenLados = 16;
} // namespace

void aviso(QWidget* cualquiera, const QString& texto) {
    QWidget* ventana = cualquiera ? cualquiera->window() : nullptr;
    if (!ventana) {
        qDebug() << "ui: aviso sin ventana:" << texto;
        return;
    }
    for (Aviso* anterior : ventana->findChildren<Aviso*>(QString(), Qt::FindDirectChildrenOnly))
        delete anterior;
    auto* a = new Aviso(ventana, texto);
    a->show();
    a->raise();
}

Aviso::Aviso(QWidget* ventana, const QString& texto)
    : QWidget(ventana), m_etiqueta(new QLabel(texto, this)),
      m_temporizador(Reloj::actual().crearTemporizador(false)) {
    setObjectName(QStringLiteral("aviso"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_etiqueta->setTextFormat(Qt::PlainText);
    m_etiqueta->setWordWrap(true);
    m_etiqueta->setFont(fuentePx(estilo::textoNormal));
    QPalette pal = m_etiqueta->palette();
    pal.setColor(QPalette::WindowText, QColor(estilo::textoAviso));
    m_etiqueta->setPalette(pal);
    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(20, 12, 20, 12);
    capa->addWidget(m_etiqueta);
    ventana->installEventFilter(this);
    connect(m_temporizador.get(), &Temporizador::disparado, this, &QObject::deleteLater);
    m_temporizador->iniciar(estilo::msAviso);
    colocar();
}

Aviso::~Aviso() = default;

QString Aviso::texto() const {
    return m_etiqueta->text();
}

void Aviso::colocar() {
    QWidget* v = parentWidget();
    if (!v) return;
    const int anchoLibre = std::max(120, v->width() - 2 * kMargenLados);
    const int anchoTexto = m_etiqueta->fontMetrics().horizontalAdvance(m_etiqueta->text()) + 40 + 2;
    const int ancho = std::min({anchoTexto, estilo::anchoMaxAviso, anchoLibre});
    const int alto =
        layout()->heightForWidth(ancho) > 0 ? layout()->heightForWidth(ancho) : sizeHint().height();
    setGeometry((v->width() - ancho) / 2, v->height() - kMargenAbajo - alto, ancho, alto);
}

bool Aviso::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && e->type() == QEvent::Resize) colocar();
    return QWidget::eventFilter(o, e);
}

void Aviso::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(estilo::fondoAviso));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}
