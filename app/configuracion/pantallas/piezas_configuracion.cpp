/*
 * Small builders that give the configuration screens one look: the same colour, fonts and
 * plain-text labels. Most return a widget without a parent, which the caller must add to a layout
 * or otherwise own, while `lineaDialogo` takes its parent directly. Colours are set through the
 * palette of each label or line.
 */
#include "configuracion/pantallas/piezas_configuracion.h"

#include "comun/estilo.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/recursos.h"

#include <QHBoxLayout>
#include <QLabel>

namespace piezas {

QColor color() {
    return QColor(estilo::colorConfiguracion);
}

// `boton` may be null, and the title then takes the whole row. Otherwise the layout makes the
// button a child of the title, which will destroy it.
QWidget* titulo(const QString& texto, QWidget* boton) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("titulo"));
    auto* capa = new QHBoxLayout(w);
    capa->setContentsMargins(0, 10, 0, 2);
    auto* l = new QLabel(texto, w);
    l->setObjectName(QStringLiteral("textoTitulo"));
    l->setTextFormat(Qt::PlainText);
    l->setFont(fuentePx(estilo::textoNormal, QFont::Bold));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color());
    l->setPalette(pal);
    capa->addWidget(l, 1);
    if (boton) capa->addWidget(boton);
    return w;
}

QLabel* lineaDialogo(const QString& texto, QWidget* padre, int px, QFont::Weight peso, quint32 color,
                     const QString& nombre, int anchoMinimo, int anchoMaximo) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    // Plain text keeps a path or message containing `<` or `&` from being read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(fuentePx(px, peso));
    l->setMinimumWidth(anchoMinimo);
    l->setMaximumWidth(anchoMaximo);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(color));
    l->setPalette(pal);
    return l;
}

QLabel* texto(const QString& t, bool gris) {
    auto* l = new QLabel(t);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(fuentePx(gris ? estilo::textoPequeno + 1 : estilo::textoNormal));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(gris ? estilo::gris : estilo::tinta));
    l->setPalette(pal);
    return l;
}

QPushButton* boton(const QString& t, char32_t glifo, std::function<void()> accion) {
    auto* b = new BotonPapel(t, color(), BotonPapel::Tipo::texto, glifo);
    b->setAccessibleName(t);
    // An empty `accion` leaves the button unconnected, since calling an empty `std::function`
    // throws. The button is also the context object, so the connection ends with it; whatever the
    // action captures must be guarded by the caller.
    if (accion) QObject::connect(b, &QPushButton::clicked, b, [accion = std::move(accion)] { accion(); });
    return b;
}

QWidget* divisoria() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("divisoria"));
    // 4 px above, the 1 px line and 4 px below make the 9.
    w->setFixedHeight(9);
    w->setAutoFillBackground(false);
    auto* capa = new QVBoxLayout(w);
    capa->setContentsMargins(0, 4, 0, 4);
    auto* linea = new QWidget(w);
    linea->setFixedHeight(1);
    // Without this the child would not paint its `Window` colour and the line would not be seen.
    linea->setAutoFillBackground(true);
    QPalette pal = linea->palette();
    pal.setColor(QPalette::Window, color());
    linea->setPalette(pal);
    capa->addWidget(linea);
    return w;
}

QLabel* iconoEtiqueta(char32_t glifo, const QColor& c, int tam) {
    auto* l = new QLabel;
    l->setPixmap(pixmapIcono(glifo, c, tam));
    // Leaves 2 px free on each side: an icon of 24 gets a label of 28.
    l->setFixedSize(tam + 4, tam + 4);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace piezas
