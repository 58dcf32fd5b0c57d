/*
 * Turns the fields of a form into rows, each made for one type of field. The form owns the values:
 * a row reads its own through valor() when actualizar runs, and a change by the user goes back
 * through the form's fijar under the field's key. Showing a value must therefore never write one.
 * Text rows differ in that they borrow their control from the form and have to give it back with
 * retirar before they are destroyed. Option rows also remember a value that is not among the
 * choices.
 */
#include "comun/pantallas/filas_formulario.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/caja.h"
#include "comun/pantallas/elegir_fecha_hora.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/selector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A stored date as the records read it: an ISO date, or the date of an ISO date-time.
QDate fechaDeTexto(const QString& t) {
    if (t.isEmpty()) return {};
    // Ten characters are a plain date such as 2027-03-01, read as it stands with no time zone
    // involved.
    if (t.size() == 10) return QDate::fromString(t, Qt::ISODate);
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    // The day is the local one: 2027-03-01T23:30:00Z is 2 March where the clock is an hour ahead
    // of UTC.
    if (dt.isValid()) return dt.toLocalTime().date();
    return QDate::fromString(t, Qt::ISODate);
}

} // namespace

FilaCampo::FilaCampo(Formulario* form, const Campo& campo) : QWidget(nullptr), m_form(form), m_campo(campo) {
    setObjectName(QStringLiteral("campo-") + campo.clave);
}

// Null when the form holds nothing under the key. The pointer looks into the form's own values, so
// use it at once and do not keep it across a call to fijar.
const json::value* FilaCampo::valor() const {
    return m_form->valores().if_contains(aStd(m_campo.clave));
}

QString FilaCampo::textoValor() const {
    const json::value* v = valor();
    return v ? textoDe(*v) : QString();
}

// ---- texto, multilinea, numero

FilaTexto::FilaTexto(Formulario* form, const Campo& campo)
    : FilaCampo(form, campo), m_control(form->ctl(campo)) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    auto* caja = new Caja(campo.etiqueta, form->color(), this);
    // Putting the control in the box's layout makes it a child of this row, so it would be
    // destroyed with the row unless retirar moves it out first.
    caja->capa()->addWidget(m_control);
    // A control that has been through retirar was hidden explicitly and would stay so in its new
    // row.
    m_control->show();
    capa->addWidget(caja);
    setFocusProxy(m_control);
}

// Hands the borrowed control over to `deposito`, which becomes its parent, so that it outlives
// this row and can be placed in another one.
void FilaTexto::retirar(QWidget* deposito) {
    m_control->hide();
    m_control->setParent(deposito);
}

// ---- fecha

FilaFecha::FilaFecha(Formulario* form, const Campo& campo)
    : FilaCampo(form, campo), m_selector(new Selector(campo.etiqueta, form->color(), glifo::evento, this)) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(m_selector);
    connect(m_selector, &Selector::tocado, this, [this] { elegir(); });
    // A typed character opens the same picker as a press, but is passed on so that the typing
    // continues there.
    connect(m_selector, &Selector::tecleado, this, [this](const QString& c) { elegir(c); });
    // Clearing stores an empty string under the key; it does not remove the key.
    connect(m_selector, &Selector::borrado, this, [this] { m_form->fijar(m_campo.clave, json::string()); });
}

// A stored text that does not read as a date shows as a dash and cannot be cleared from here,
// though it stays in the form until a date is picked.
void FilaFecha::actualizar() {
    const QDate d = fechaDeTexto(textoValor());
    m_selector->setTexto(d.isValid() ? mayus(fDiaLargo(d)) : QStringLiteral("—"));
    // A required date may be changed but never emptied.
    m_selector->setBorrable(d.isValid() && !m_campo.obligatorio);
}

void FilaFecha::elegir(const QString& tecleado) {
    const QDate actual = fechaDeTexto(textoValor());
    // Without a readable date the picker opens on today. Cancelling gives no value, and the form
    // is left as it was.
    const auto elegida = elegirFecha(m_form, actual.isValid() ? actual : Reloj::actual().hoy(),
                                     m_form->color(), QDate(1900, 1, 1), QDate(2100, 1, 1), tecleado);
    if (elegida) m_form->fijar(m_campo.clave, aJ(fIso(*elegida)));
}

// ---- hora

FilaHora::FilaHora(Formulario* form, const Campo& campo)
    : FilaCampo(form, campo), m_selector(new Selector(campo.etiqueta, form->color(), glifo::reloj, this)) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(m_selector);
    connect(m_selector, &Selector::tocado, this, [this] { elegir(); });
    connect(m_selector, &Selector::tecleado, this, [this](const QString& c) { elegir(c); });
    connect(m_selector, &Selector::borrado, this, [this] { m_form->fijar(m_campo.clave, json::string()); });
}

void FilaHora::actualizar() {
    const QString t = textoValor();
    // The stored text is shown as it is, even when it is not a proper time; only the picker needs
    // it parsed.
    m_selector->setTexto(t.isEmpty() ? QStringLiteral("Sin hora") : t);
    m_selector->setBorrable(!t.isEmpty());
}

// Finds the time the picker opens at, falling back part by part: an empty text or "8:30:15" does
// not split in two and gives 9:00, "x:15" gives 9:15 and "8:x" gives 8:00.
QTime FilaHora::horaInicial(const QString& texto) {
    const QStringList partes = texto.split(QLatin1Char(':'));
    if (partes.size() != 2) return QTime(9, 0);
    bool ok = false;
    int h = partes[0].toInt(&ok);
    if (!ok) h = 9;
    int m = partes[1].toInt(&ok);
    if (!ok) m = 0;
    // "25:70" is a whole number of hours all the same; the picker cannot show it.
    return QTime(std::clamp(h, 0, 23), std::clamp(m, 0, 59));
}

void FilaHora::elegir(const QString& tecleado) {
    const auto elegida = elegirHora(m_form, horaInicial(textoValor()), m_form->color(), tecleado);
    // Stored with two digits for each part, so that 8:05 is written as "08:05".
    if (elegida) m_form->fijar(m_campo.clave, aJ(elegida->toString(QStringLiteral("HH:mm"))));
}

// ---- check

FilaCheck::FilaCheck(Formulario* form, const Campo& campo)
    : FilaCampo(form, campo), m_casilla(new QCheckBox(campo.etiqueta, this)) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(4, 0, 0, 0);
    m_casilla->setFont(fuentePx(estilo::textoNormal));
    m_casilla->setCursor(Qt::PointingHandCursor);
    QPalette pal = m_casilla->palette();
    pal.setColor(QPalette::WindowText, QColor(estilo::tinta));
    pal.setColor(QPalette::Highlight, form->color());
    pal.setColor(QPalette::Base, QColor(estilo::papel));
    m_casilla->setPalette(pal);
    capa->addWidget(m_casilla);
    setFocusProxy(m_casilla);
    // `clicked` comes from the user's action and not from setChecked, so actualizar can set the
    // box without writing to the form.
    connect(m_casilla, &QCheckBox::clicked, this, [this](bool si) { m_form->fijar(m_campo.clave, si); });
}

void FilaCheck::actualizar() {
    const json::value* v = valor();
    const QSignalBlocker b(m_casilla);
    // A missing value, or one that is not a boolean, shows as unticked and is left as it is until
    // the user clicks.
    m_casilla->setChecked(v && v->is_bool() && v->get_bool());
}

// ---- opciones

namespace {
// The drop-down inside a field's box: the box is its outline, so it draws only its text and the
// arrow (the style would draw a button's frame of its own inside the box).
class ListaSinMarco : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int flecha = 20;
        // Leaves the arrow's 20 pixels and a gap of 2: in a width of 200 the text gets 178, and is
        // elided beyond that.
        const QRect texto = rect().adjusted(0, 0, -flecha - 2, 0);
        // An empty value says so in grey: nothing has been chosen, and nothing will be saved.
        const bool vacia = currentText().isEmpty();
        p.setPen(isEnabled() && !vacia ? QColor(estilo::tinta) : QColor(estilo::gris));
        p.setFont(font());
        p.drawText(texto, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(vacia ? QStringLiteral("Sin elegir") : currentText(),
                                            Qt::ElideRight, texto.width()));
        const QRect r(width() - flecha, (height() - flecha) / 2, flecha, flecha);
        p.drawPixmap(r, pixmapIcono(glifo::desplegar, QColor(estilo::gris), flecha));
    }
};
} // namespace

namespace {
// The text an option value shows: a missing or null value is empty.
QString textoOpcion(const json::value* v) {
    return v && !v->is_null() ? textoDe(*v) : QString();
}
} // namespace

FilaOpciones::FilaOpciones(Formulario* form, const Campo& campo)
    : FilaCampo(form, campo), m_lista(new ListaSinMarco(this)) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    auto* caja = new Caja(campo.etiqueta, form->color(), this);
    m_lista->setFrame(false);
    m_lista->setFont(fuentePx(estilo::textoNormal));
    m_lista->setAccessibleName(campo.etiqueta);
    // The width is asked for from eight characters, not from the longest option, so one long
    // choice does not widen the whole form; paintEvent elides what does not fit.
    m_lista->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_lista->setMinimumContentsLength(8);
    m_lista->setMaxVisibleItems(14);
    QPalette pal = m_lista->palette();
    pal.setColor(QPalette::Button, QColor(estilo::papel));
    pal.setColor(QPalette::Base, QColor(estilo::papel));
    pal.setColor(QPalette::Highlight, form->color());
    m_lista->setPalette(pal);
    caja->capa()->addWidget(m_lista);
    capa->addWidget(caja);
    setFocusProxy(m_lista);
    // A value from elsewhere (another computer, a choice since removed, nothing yet) stays
    // selectable as it is, so that saving without touching the field keeps it.
    const json::value* v = valor();
    // Taken once, when the row is built, with its exact JSON value: a null is kept as null. It
    // stays on offer after the user picks something else, so the choice can be undone.
    if (!m_campo.opciones.contains(textoOpcion(v))) m_ajeno = v ? *v : json::value(json::string());
    // Only a choice of the user counts: showing a value must not write it.
    connect(m_lista, &QComboBox::activated, this, [this](int i) {
        if (i < 0 || i >= m_entradas.size()) return;
        // Copied out before the form is touched: actualizar replaces m_entradas, and a reference
        // into it would dangle if the form refreshed this row meanwhile.
        const json::value elegido = m_entradas[i].valor;
        m_form->volcarTextos();
        m_form->fijar(m_campo.clave, elegido);
    });
}

// Builds the list anew from the choices, the value kept at construction and the one held now. With
// choices A and B and a stored X it gives A, B, X, also after A is picked; if the form then comes
// to hold Y, it gives A, B, X, Y. A field that began empty gives the empty entry, A, B.
QList<FilaOpciones::Entrada> FilaOpciones::entradas() const {
    QList<Entrada> res;
    const QString actual = textoOpcion(valor());
    const auto ajena = [this](const QString& t) { return !t.isEmpty() && !m_campo.opciones.contains(t); };
    const QString original = m_ajeno ? textoOpcion(&*m_ajeno) : QString();
    // Empty first, unknown values last; the one held now, whatever it is, is always there.
    if ((m_ajeno && original.isEmpty()) || (actual.isEmpty() && !m_campo.opciones.contains(actual)))
        res.append({QString(), m_ajeno && original.isEmpty() ? *m_ajeno : json::value(json::string())});
    for (const QString& o : m_campo.opciones)
        res.append({o, aJ(o)});
    if (m_ajeno && ajena(original)) res.append({original, *m_ajeno});
    // Dereferencing is sound here: `ajena` is true only for a text that is not empty, which needs
    // a value. The comparison keeps the original from being listed twice.
    if (ajena(actual) && actual != original) res.append({actual, *valor()});
    return res;
}

void FilaOpciones::actualizar() {
    const QList<Entrada> nuevas = entradas();
    const QSignalBlocker b(m_lista);
    // Only the texts are compared, as they are all the drop-down holds; when they match, its items
    // are not rebuilt.
    bool iguales = nuevas.size() == m_entradas.size();
    for (int k = 0; iguales && k < nuevas.size(); ++k)
        iguales = nuevas[k].texto == m_entradas[k].texto;
    if (!iguales) {
        m_lista->clear();
        for (const Entrada& e : nuevas)
            m_lista->addItem(e.texto);
    }
    // Replaced even when the texts are the same, because the values behind them may differ, and
    // the index given by `activated` is looked up in this list. Its order must match the
    // drop-down's.
    m_entradas = nuevas;
    const QString actual = textoOpcion(valor());
    // Takes the first entry with the text held now. If none matched, -1 would leave the drop-down
    // with no current item.
    int i = -1;
    for (int k = 0; k < m_entradas.size() && i < 0; ++k)
        if (m_entradas[k].texto == actual) i = k;
    m_lista->setCurrentIndex(i);
}

// ---- seccion

namespace {
// Shared by sizeHint and paintEvent, so the height reserved is measured with the same font that is
// drawn.
QFont fuenteSeccion() {
    QFont f = fuentePx(13, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}
} // namespace

FilaSeccion::FilaSeccion(Formulario* form, const Campo& campo) : FilaCampo(form, campo) {
    // Fixed in height, so spare room in the form does not stretch the headings.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize FilaSeccion::sizeHint() const {
    // The 14 over the font's height are the 8 that paintEvent leaves above the text and 6 below
    // it.
    return QSize(100, QFontMetrics(fuenteSeccion()).height() + 14);
}

void FilaSeccion::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFont f = fuenteSeccion();
    const QFontMetrics fm(f);
    const QColor c = m_form->color();
    p.setFont(f);
    p.setPen(c);
    const QRect texto(0, 8, fm.horizontalAdvance(m_campo.etiqueta) + 2, fm.height());
    p.drawText(texto, Qt::AlignLeft | Qt::AlignVCenter, m_campo.etiqueta);
    QColor regla = c;
    regla.setAlpha(estilo::alfaReglaSeccion);
    // The rule starts a little after the label: one 80 wide has a rectangle 82 wide ending at 81,
    // so the rule begins at 91. A label that fills the row leaves no room, and no rule is drawn.
    const int x = texto.right() + 10;
    if (x < width()) p.fillRect(QRect(x, texto.center().y(), width() - x, 1), regla);
}
