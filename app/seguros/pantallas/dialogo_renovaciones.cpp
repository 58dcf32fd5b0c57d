/*
 * Builds the renewals dialog and returns what was chosen in it. Lines are made one by one through
 * the caller's function: the constructor puts in the first ones and `ponerTramo` the rest, in
 * turns of the event loop. `m_puestas` counts the lines made and is also the index of the next. A
 * tapped line or "Ver en Renovaciones" sets `m_eleccion` and then closes the dialog, and
 * `mostrarAvisoRenovaciones` reads it after `exec`.
 */
#include "seguros/pantallas/dialogo_renovaciones.h"

#include "base/formatos.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/renglon.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

QString DialogoRenovaciones::tituloPara(int dias, int pendientes) {
    return QStringLiteral("Renovaciones de los próximos %1 días (%2)").arg(dias).arg(fCuenta(pendientes));
}

// The 20 is the list's own margins, 10 above and 10 below; past the maximum the list scrolls.
int DialogoRenovaciones::altoLista(int lineas) {
    return std::min(lineas * estilo::altoLineaRenovacion + 20, estilo::altoMaxListaRenovaciones);
}

// The function keeps a copy of the list because later slices ask for lines after the constructor
// has returned.
DialogoRenovaciones::DialogoRenovaciones(QWidget* contexto, int dias, const QList<LineaRenovacion>& lineas)
    : DialogoRenovaciones(contexto, dias, int(lineas.size()), [lineas](int i) { return lineas[i]; }) {}

DialogoRenovaciones::DialogoRenovaciones(QWidget* contexto, int dias, int n, HacerLineaRenovacion linea)
    : DialogoPapel(contexto), m_linea(std::move(linea)), m_total(n) {
    setObjectName(QStringLiteral("avisoRenovaciones"));
    setWindowTitle(tituloPara(dias, n));
    const QColor naranja(estilo::naranjaRenovaciones);
    auto* capa = new QVBoxLayout(tarjeta());
    capa->setContentsMargins(22, 18, 16, 14);
    capa->setSpacing(12);

    auto* titulo = new QLabel(tituloPara(dias, n), tarjeta());
    titulo->setObjectName(QStringLiteral("titulo"));
    titulo->setFont(fuentePx(19, QFont::Bold));
    titulo->setWordWrap(true);
    QPalette pal = titulo->palette();
    pal.setColor(QPalette::WindowText, naranja);
    titulo->setPalette(pal);
    capa->addWidget(titulo);

    m_lista = new QWidget;
    auto* lista = m_lista;
    auto* capaLista = new QVBoxLayout(lista);
    capaLista->setContentsMargins(0, 10, 0, 10);
    capaLista->setSpacing(0);
    // This stretch stays last and takes the spare height; `ponerLinea` inserts each line before
    // it.
    capaLista->addStretch(1);
    // What the list shows when it opens and a good deal more; the rest follows in slices, each
    // short enough for the window to keep answering.
    while (m_puestas < m_total && m_puestas < kLineasPrimeras)
        ponerLinea();
    // A zero timer runs when control is back in the event loop, and having `this` as its receiver
    // it does not fire once the dialog is destroyed.
    if (m_puestas < m_total) QTimer::singleShot(0, this, &DialogoRenovaciones::ponerTramo);
    auto* desplazable = new QScrollArea(tarjeta());
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    desplazable->setWidgetResizable(true);
    desplazable->viewport()->setAutoFillBackground(false);
    lista->setAutoFillBackground(false);
    desplazable->setWidget(lista);
    // The height comes from the total, not from the lines already in, so the dialog does not grow
    // as slices arrive. At least 140 pixels of the available height are left for the rest.
    desplazable->setFixedSize(estilo::anchoListaRenovaciones,
                              std::min(altoLista(n), espacioMaximo().height() - 140));
    capa->addWidget(desplazable);

    auto* pie = new QHBoxLayout;
    pie->addStretch(1);
    auto* ver =
        new BotonPapel(QStringLiteral("Ver en Renovaciones"), naranja, BotonPapel::Tipo::texto, 0, tarjeta());
    auto* entendido =
        new BotonPapel(QStringLiteral("Entendido"), naranja, BotonPapel::Tipo::relleno, 0, tarjeta());
    ver->setObjectName(QStringLiteral("verRenovaciones"));
    entendido->setObjectName(QStringLiteral("entendido"));
    pie->addWidget(ver);
    pie->addWidget(entendido);
    capa->addLayout(pie);
    connect(ver, &QPushButton::clicked, this, [this] {
        // Set before `accept()`, which ends the `exec` whose caller reads it.
        m_eleccion = {EleccionRenovaciones::Que::verRenovaciones, -1};
        accept();
    });
    // Closes without touching `m_eleccion`.
    connect(entendido, &QPushButton::clicked, this, &QDialog::accept);
    entendido->setFocus();
}

void DialogoRenovaciones::ponerLinea() {
    const QColor naranja(estilo::naranjaRenovaciones);
    const QColor gris(estilo::gris);
    auto* capa = static_cast<QVBoxLayout*>(m_lista->layout());
    // A copy for the click handler below: `m_puestas` will have moved on by the time the line is
    // tapped.
    const int i = m_puestas++;
    const LineaRenovacion l = m_linea(i);
    auto* dibujo = new QLabel;
    dibujo->setPixmap(pixmapIcono(l.icono ? l.icono : glifo::evento, naranja, 24));
    auto* texto = new QLabel;
    texto->setTextFormat(Qt::RichText);
    // Rich text would read a "<" in a name as markup, hence the escaping. The three values go in
    // one `arg` call, so a "%2" inside a name is not replaced in turn.
    texto->setText(QStringLiteral("<b>%1</b><br><span style=\"color:%2; font-size:12px\">%3</span>")
                       .arg(l.cliente.toHtmlEscaped(), gris.name(), l.detalle.toHtmlEscaped()));
    texto->setFont(fuentePx(estilo::textoNormal));
    auto* fecha = new QLabel(fFecha(l.fecha));
    fecha->setFont(fuentePx(estilo::textoNormal, QFont::Bold));
    auto* r = new Renglon(
        dibujo, texto,
        [this, i] {
            m_eleccion = {EleccionRenovaciones::Que::linea, i};
            accept();
        },
        fecha, m_lista);
    // The rich-text label would take the press for itself: the whole line is the target.
    for (QWidget* parte :
         {static_cast<QWidget*>(dibujo), static_cast<QWidget*>(texto), static_cast<QWidget*>(fecha)})
        parte->setAttribute(Qt::WA_TransparentForMouseEvents);
    r->setObjectName(QStringLiteral("linea-%1").arg(i));
    r->setFixedHeight(estilo::altoLineaRenovacion);
    // The last item is the stretch: with 3 lines in, the count is 4 and the new one goes to index
    // 3, after them.
    capa->insertWidget(capa->count() - 1, r);
    r->show();
}

void DialogoRenovaciones::ponerTramo() {
    // The time is looked at between lines, so a slice ends with the first line that passes 8 ms.
    QElapsedTimer tramo;
    tramo.start();
    while (m_puestas < m_total && tramo.elapsed() < 8)
        ponerLinea();
    // Each slice books the next until no line is left; `lineasCompletas` follows the last one.
    // When the constructor has already put in every line, no slice runs and the signal is not sent
    // from here.
    if (m_puestas < m_total)
        QTimer::singleShot(0, this, &DialogoRenovaciones::ponerTramo);
    else
        emit lineasCompletas();
}

EleccionRenovaciones mostrarAvisoRenovaciones(QWidget* contexto, int dias,
                                              const QList<LineaRenovacion>& lineas) {
    return mostrarAvisoRenovaciones(contexto, dias, int(lineas.size()),
                                    [lineas](int i) { return lineas[i]; });
}

EleccionRenovaciones mostrarAvisoRenovaciones(QWidget* contexto, int dias, int n,
                                              const HacerLineaRenovacion& linea) {
    // The dialog may be destroyed while `exec` runs, for instance along with its parent. The
    // pointer then reads null, the default choice is returned and the delete does nothing.
    QPointer<DialogoRenovaciones> d = new DialogoRenovaciones(contexto, dias, n, linea);
    d->exec();
    EleccionRenovaciones res;
    if (d) res = d->eleccion();
    delete d.data();
    return res;
}
