// The rows of the record form whose value is a list: chips and insured persons.
#include "base/formatos.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/caja.h"
#include "comun/pantallas/chip.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/flujo.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

// ---- multiple

FilaMultiple::FilaMultiple(Formulario* form, const Campo& campo)
    : FilaCampo(form, campo), m_caja(new Caja(campo.etiqueta, form->color(), this)),
      m_zona(new QWidget(m_caja)), m_flujo(new Flujo(m_zona, 6)) {
    // No chip is made here: the form calls `actualizar` right after creating the row, and the
    // chips come from there.
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    m_flujo->setContentsMargins(0, 2, 0, 4);
    m_caja->capa()->addWidget(m_zona);
    capa->addWidget(m_caja);
}

// Gives the stored texts in their stored order, repeats included. An absent value, or one that is
// not an array, gives an empty list, so the callers need no check of their own.
QStringList FilaMultiple::guardados() const {
    QStringList res;
    const json::value* v = valor();
    if (v && v->is_array())
        for (const auto& e : v->get_array())
            res << textoDe(e);
    return res;
}

// With choices A, B and stored B, X the chips are A, B, X. Once X is switched off it is neither a
// choice nor stored, so the next redraw drops its chip. While the texts and their order stay the
// same, the chips are kept and only their checked state is set again.
void FilaMultiple::actualizar() {
    const QStringList elegidos = guardados();
    QStringList textos = m_campo.opciones;
    for (const QString& t : elegidos)
        if (!textos.contains(t)) textos << t;
    // The sizes are compared first, so the loop never reads past the end of `m_chips`.
    bool iguales = textos.size() == m_chips.size();
    for (int i = 0; iguales && i < textos.size(); ++i)
        iguales = m_chips[i]->text() == textos[i];
    if (!iguales) {
        // The chip that was just clicked may be among them: it goes once its signal is over.
        for (Chip* c : std::as_const(m_chips)) {
            m_flujo->removeWidget(c);
            // Until the deferred deletion runs, the old chip is still a child of `m_zona` and
            // would be drawn along with the new ones.
            c->hide();
            c->deleteLater();
        }
        m_chips.clear();
        for (const QString& t : textos) {
            auto* c = new Chip(t, m_form->color(), m_zona);
            m_flujo->addWidget(c);
            connect(c, &Chip::clicked, this, [this, t](bool si) { alternar(t, si); });
            m_chips << c;
        }
    }
    for (Chip* c : m_chips) {
        // Showing the stored state must not be announced as a change made by the user.
        const QSignalBlocker b(c);
        c->setChecked(elegidos.contains(c->text()));
    }
}

// Stores the list in a fixed order rather than in the order of the clicks. With choices A, B, C
// and stored X, C, switching A on stores A, C, X. `fijar` then redraws the form, which brings the
// chips into line with the new value.
void FilaMultiple::alternar(const QString& texto, bool encendido) {
    const QStringList antes = guardados();
    QStringList elegidos = antes;
    elegidos.removeAll(texto);
    if (encendido) elegidos << texto;
    // Choices first, then the stored texts that are not choices, each once.
    QStringList orden = m_campo.opciones;
    for (const QString& t : antes)
        if (!m_campo.opciones.contains(t)) orden << t;
    // The loop below walks only `orden`, so a text found in neither list would be lost when
    // switched on.
    if (encendido && !orden.contains(texto)) orden << texto;
    json::array nueva;
    QStringList puestos;
    for (const QString& t : orden) {
        // `orden` may repeat a text that was stored twice; `puestos` lets only the first through.
        if (!elegidos.contains(t) || puestos.contains(t)) continue;
        puestos << t;
        nueva.emplace_back(aJ(t));
    }
    m_form->fijar(m_campo.clave, std::move(nueva));
}

// ---- personas

namespace {

// The button shows just an icon, so the tooltip doubles as its accessible name; a caller can set a
// fuller one afterwards.
QToolButton* botonIcono(char32_t g, const QColor& color, const QString& tooltip, QWidget* padre) {
    auto* b = new QToolButton(padre);
    b->setAutoRaise(true);
    b->setIcon(icono(g, color, 18));
    b->setIconSize(QSize(18, 18));
    b->setFixedSize(28, 28);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Joins the details that are present, so a missing one leaves no stray separator: without a date
// the result is the "dni" text, a dot and the "parentesco" text.
QString detallesPersona(const json::object& p) {
    QStringList partes;
    const auto texto = [&](const char* k) {
        const json::value* v = p.if_contains(k);
        return v ? textoDe(*v) : QString();
    };
    if (!texto("dni").isEmpty()) partes << texto("dni");
    // An empty text or one that is not an ISO date gives an invalid QDate, and the date is then
    // left out.
    const QDate nacimiento = QDate::fromString(texto("fechaNacimiento"), Qt::ISODate);
    if (nacimiento.isValid()) partes << fFecha(nacimiento);
    if (!texto("parentesco").isEmpty()) partes << texto("parentesco");
    return partes.join(QStringLiteral(" · "));
}

} // namespace

// The box, the holder of the lines and the button are made once; `actualizar` replaces only what
// is inside `m_lineas`.
FilaPersonas::FilaPersonas(Formulario* form, const Campo& campo)
    : FilaCampo(form, campo), m_caja(new Caja(campo.etiqueta, form->color(), this)),
      m_lineas(new QWidget(m_caja)), m_capaLineas(new QVBoxLayout(m_lineas)) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    m_capaLineas->setContentsMargins(0, 0, 0, 0);
    m_capaLineas->setSpacing(0);
    m_caja->capa()->addWidget(m_lineas);
    auto* anadir = new BotonPapel(QStringLiteral("Añadir asegurado"), form->color(), BotonPapel::Tipo::texto,
                                  glifo::anadirPersona, m_caja);
    anadir->setObjectName(QStringLiteral("anadirAsegurado"));
    m_caja->capa()->addWidget(anadir, 0, Qt::AlignLeft);
    capa->addWidget(m_caja);
    // The list is read at the moment of the click, and the absent index makes `editarPersona`
    // append a person instead of replacing one.
    connect(anadir, &QPushButton::clicked, this,
            [this] { m_form->editarPersona(m_campo, personasDe(valor()), std::nullopt); });
}

void FilaPersonas::actualizar() {
    const QList<json::object> personas = personasDe(valor());
    m_caja->setEtiqueta(m_campo.etiqueta + QStringLiteral(" (") + QString::number(personas.size()) +
                        QLatin1Char(')'));
    // The lines are few and cheap: build them again.
    while (QLayoutItem* i = m_capaLineas->takeAt(0)) {
        // Deferred: the button that asked for this redraw lives in one of these lines.
        if (QWidget* w = i->widget()) {
            w->hide();
            // The old line lives on for a while, and without its name a search for "persona-0" can
            // find only the new one.
            w->setObjectName(QString());
            w->deleteLater();
        }
        // `takeAt` hands the item over to the caller, and deleting it does not delete its widget.
        delete i;
    }
    const QColor gris(estilo::gris);
    for (int n = 0; n < personas.size(); ++n) {
        auto* linea = new QWidget(m_lineas);
        linea->setObjectName(QStringLiteral("persona-%1").arg(n));
        auto* h = new QHBoxLayout(linea);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(8);
        auto* dibujo = new QLabel(linea);
        dibujo->setPixmap(pixmapIcono(glifo::persona, gris, 20));
        h->addWidget(dibujo);
        auto* texto = new QLabel(linea);
        texto->setTextFormat(Qt::RichText);
        // The label reads HTML, so the stored texts are escaped. The three-argument `arg` fills
        // all places in one pass, so a "%2" inside a name stays as it is.
        texto->setText(
            QStringLiteral("<b>%1</b>&nbsp;&nbsp;<span style=\"color:%2; font-size:12px\">%3</span>")
                .arg(nombrePersona(personas[n]).toHtmlEscaped(), gris.name(),
                     detallesPersona(personas[n]).toHtmlEscaped()));
        texto->setFont(fuentePx(estilo::textoNormal));
        texto->setWordWrap(true);
        h->addWidget(texto, 1);
        auto* modificar = botonIcono(glifo::editar, gris, QStringLiteral("Modificar"), linea);
        auto* quitar = botonIcono(glifo::borrar, QColor(estilo::rojo), QStringLiteral("Quitar"), linea);
        modificar->setObjectName(QStringLiteral("modificar"));
        quitar->setObjectName(QStringLiteral("quitar"));
        const QString quien = nombrePersona(personas[n]);
        // Replaces the name set by `botonIcono`, which would be the same on every line, with one
        // that tells the persons apart.
        modificar->setAccessibleName(QStringLiteral("Modificar a ") + quien);
        quitar->setAccessibleName(QStringLiteral("Quitar a ") + quien);
        h->addWidget(modificar);
        h->addWidget(quitar);
        // The list and the index are copies that belong together. A change made through `fijar`
        // redraws the row, and the new lines get fresh copies.
        connect(modificar, &QToolButton::clicked, this,
                [this, personas, n] { m_form->editarPersona(m_campo, personas, n); });
        // Builds the list without position `n`: removing 1 from persons 0, 1, 2 stores 0 and 2,
        // and removing the last one left stores an empty array.
        connect(quitar, &QToolButton::clicked, this, [this, personas, n] {
            json::array resto;
            for (int k = 0; k < personas.size(); ++k)
                if (k != n) resto.emplace_back(personas[k]);
            m_form->fijar(m_campo.clave, std::move(resto));
        });
        m_capaLineas->addWidget(linea);
    }
}
