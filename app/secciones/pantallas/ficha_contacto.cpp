/*
 * Edits an address book entry, shows it as a card and offers the column of letters that filters
 * the book. editarContacto runs the form and turns its answer into a save, a deletion or nothing.
 * FichaContacto only describes its lines and hands them to ListaSeccion, which paints them and
 * runs their click actions. Abecedario keeps the chosen letter but does not change it on a click:
 * it tells its owner through a callback, and the owner sets it with fijarElegida.
 */
#include "secciones/pantallas/ficha_contacto.h"

#include "base/formatos.h"
#include "comun/estilo.h"
#include "comun/pantallas/aviso_deshacer.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "secciones/direcciones.h"
#include "secciones/llamadas.h"
#include "secciones/pantallas/hoja_suelta.h"
#include "secciones/pantallas/seccion_llamadas.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kVerde(0x2E8B57);

// A label that is not in the table gives 0, the default value of char32_t.
char32_t marcaDe(const QString& etiqueta) {
    static const QHash<QString, char32_t> marcas{
        {QStringLiteral("Empresa"), 0xe0af},   // business
        {QStringLiteral("Teléfono"), 0xe0cd},  // phone
        {QStringLiteral("Móvil"), 0xe32c},     // smartphone
        {QStringLiteral("Otro"), 0xe0cf},      // contact_phone
        {QStringLiteral("Correo"), 0xe0be},    // email
        {QStringLiteral("Dirección"), 0xe55f}, // place
        {QStringLiteral("Categoría"), 0xe892}, // label
        {QStringLiteral("Notas"), 0xe26c},     // notes
    };
    return marcas.value(etiqueta);
}

} // namespace

RegistroPtr editarContacto(QWidget* contexto, const RegistroPtr& r) {
    // Taken before the form opens. The QPointer turns null if the window is destroyed while the
    // form is up.
    QPointer<QWidget> ventana(contexto ? contexto->window() : nullptr);
    OpcionesFormulario o;
    o.campos = camposContacto();
    o.datos = r ? r->datos : json::object();
    o.permitirBorrar = bool(r);
    const std::optional<json::object> resp = formulario(
        contexto, kVerde, r ? QStringLiteral("Dirección") : QStringLiteral("Nueva dirección"), std::move(o));
    if (!resp) return r;
    // The form answers a deletion with this key. It has to be looked at before saving, or the key
    // would be stored as one of the entry's values.
    if (resp->contains("__borrar")) {
        if (r) borrarConDeshacer(ventana, r->id, QStringLiteral("Contacto borrado"));
        return nullptr;
    }
    // An empty id makes a new entry.
    return Almacen::yo().guardar(QStringLiteral("contacto"), *resp, r ? r->id : QString());
}

FichaContacto::FichaContacto(QWidget* padre) : ListaSeccion(padre) {
    setObjectName(QStringLiteral("fichaContacto"));
}

void FichaContacto::mostrar(const RegistroPtr& r) {
    QList<LineaSeccion> filas;
    if (!r || r->borrado) {
        // Setting an empty list clears the card shown before.
        fijar(filas, true);
        return;
    }
    // The click actions are stored and run later, so they check through this pointer that the card
    // still exists.
    QPointer<QWidget> yo(this);
    for (const LineaFicha& l : lineasFicha(*r)) {
        LineaSeccion f;
        f.margen = LineaSeccion::Margen::glifo;
        f.glifo = marcaDe(l.etiqueta);
        f.colorMargen = kVerde;
        // Each line of a value gets its own ruled line: "Calle Mayor 1\nMadrid" takes two. Blank
        // lines in between are kept.
        for (const QString& parte : l.valor.split(QLatin1Char('\n')))
            f.lineas << QList<Trozo>{Trozo{parte}};
        // Captures the line by value because the loop variable is gone by the time of the click. A
        // click on either ruled line copies the whole value, line breaks included.
        f.alTocar = [l, yo] {
            QApplication::clipboard()->setText(l.valor);
            if (yo) avisoBreve(yo, l.etiqueta + QStringLiteral(" copiado"));
        };
        filas << f;
    }
    const QList<RegistroPtr> llamadas = llamadasDeContacto(r->id, kLlamadasEnFicha);
    // Without calls there is no heading either. The heading has no alTocar, so it does not react
    // to clicks.
    if (!llamadas.isEmpty()) {
        LineaSeccion h;
        h.lineas << QList<Trozo>{
            Trozo{QStringLiteral("LLAMADAS"), Trozo::Letra::negrita, QColor(estilo::naranja)}};
        filas << h;
        for (const RegistroPtr& c : llamadas) {
            LineaSeccion f;
            f.margen = LineaSeccion::Margen::glifo;
            f.glifo = c->b("hecha") ? char32_t(0xe0b2) : char32_t(0xe8b5); // call_made, schedule
            f.colorMargen = QColor(estilo::naranja);
            const QDate fecha = c->f("fecha");
            // A call without a valid date shows just the two spaces and its subject.
            f.lineas << QList<Trozo>{
                Trozo{(fecha.isValid() ? fFecha(fecha) : QString()) + QStringLiteral("  ") + c->s("asunto")}};
            f.alTocar = [c, yo] {
                if (yo) editarLlamada(yo, c);
            };
            filas << f;
        }
    }
    fijar(filas, true);
}

// ---- Abecedario

Abecedario::Abecedario(const QString& elegida, std::function<void(const QString&)> alElegir, QWidget* padre)
    : QScrollArea(padre), m_elegida(elegida), m_alElegir(std::move(alElegir)) {
    setObjectName(QStringLiteral("abecedario"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolled by the wheel when it does not fit: a bar would take its whole width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(26);
    // medir fixes the column's size itself. If the scroll area resized the column to fit, it could
    // not grow taller than the view and scroll.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    auto* columna = new QWidget;
    columna->setAutoFillBackground(false);
    auto* capa = new QVBoxLayout(columna);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    for (const QString& letra : letrasAbecedario()) {
        auto* b = new QToolButton(columna);
        b->setText(letra);
        b->setObjectName(QStringLiteral("letra-") + letra);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QToolButton::clicked, this, [this, letra] {
            // With "B" chosen, a click on "B" passes an empty string and a click on "C" passes
            // "C". m_elegida stays as it was until fijarElegida is called.
            const QString nueva = letra == m_elegida ? QString() : letra;
            if (m_alElegir) m_alElegir(nueva);
        });
        capa->addWidget(b);
        m_botones << b;
    }
    setWidget(columna);
    pintarBotones();
    // Has to come after setWidget and after the buttons are made: medir divides by their number
    // and sizes widget().
    medir();
}

QToolButton* Abecedario::boton(const QString& letra) const {
    const int i = int(letrasAbecedario().indexOf(letra));
    // The buttons were made in the order of letrasAbecedario, so an index in that list is also an
    // index in m_botones. A text that is not in the list gives null.
    return i >= 0 ? m_botones[i] : nullptr;
}

void Abecedario::fijarElegida(const QString& letra) {
    if (letra == m_elegida) return;
    m_elegida = letra;
    pintarBotones();
}

void Abecedario::pintarBotones() {
    for (QToolButton* b : std::as_const(m_botones)) {
        // An empty m_elegida matches no letter, which leaves every button in the pale style.
        const bool si = b->text() == m_elegida;
        b->setStyleSheet(
            si ? QStringLiteral("QToolButton{background:#2E8B57;color:white;border:none;border-radius:3px}")
               : QStringLiteral(
                     "QToolButton{background:#DDEFE4;color:#2E8B57;border:none;border-radius:3px}"));
    }
}

void Abecedario::medir() {
    const int n = int(m_botones.size());
    // Shares the visible height among the buttons, within 12 to 26 pixels. With 28 letters, a
    // height of 560 gives 20 each and the larger font, and 400 gives 14 and the smaller one. A
    // height of 280 would give 10, is raised to 12, and makes a column of 336 that has to be
    // scrolled.
    const int alto = std::clamp(viewport()->height() / n, 12, 26);
    QFont f = fuentePx(alto >= 16 ? 12 : 9, QFont::Bold);
    for (QToolButton* b : std::as_const(m_botones)) {
        b->setFixedSize(26, alto);
        b->setFont(f);
    }
    widget()->setFixedSize(26, alto * n);
}

// A scroll area receives its viewport's resize events here, so medir reads the new height.
void Abecedario::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    medir();
}
