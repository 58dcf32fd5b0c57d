#include "comun/pantallas/formulario.h"

#include "base/limites.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/confirmar.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/franjas.h"
#include "comun/pantallas/recursos.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Runs `alCambiar` whenever the watched widget's layout asks to be redone: the column's rows
// settle their sizes only once polished and shown, after the form has measured them.
class VigiaDisposicion : public QObject {
public:
    VigiaDisposicion(QObject* padre, std::function<void()> alCambiar)
        : QObject(padre), m_alCambiar(std::move(alCambiar)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) m_alCambiar();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_alCambiar;
};

constexpr int kRellenoColumna = 20;
constexpr int kEntreCampos = 12;

// The coloured band with the title, rounded at its top corners like the card.
class Banda : public QWidget {
public:
    Banda(const QString& titulo, const QColor& color, QWidget* padre)
        : QWidget(padre), m_titulo(titulo), m_color(color) {
        setFixedHeight(estilo::altoBandaTitulo);
        setFont(fuentePx(18, QFont::Bold));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        const qreal r = estilo::radioDialogo;
        p.drawRoundedRect(QRectF(rect()), r, r);
        p.fillRect(QRect(0, height() / 2, width(), height() - height() / 2), m_color);
        p.setPen(Qt::white);
        const QRect t = rect().adjusted(kRellenoColumna, 0, -kRellenoColumna, 0);
        p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(m_titulo, Qt::ElideRight, t.width()));
    }

private:
    QString m_titulo;
    QColor m_color;
};

// The multi-line text field: between 3 and 8 lines high, following its text.
class TextoVarias : public QPlainTextEdit {
public:
    explicit TextoVarias(QWidget* padre = nullptr) : QPlainTextEdit(padre) {
        setTabChangesFocus(true);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(document(), &QTextDocument::contentsChanged, this, [this] { ajustar(); });
        ajustar();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QPlainTextEdit::resizeEvent(e);
        ajustar();
    }

private:
    void ajustar() {
        // The plain-text layout measures its document in lines (wrapped lines included).
        const int lineas = std::clamp(int(document()->size().height()), estilo::lineasMinMultilinea,
                                      estilo::lineasMaxMultilinea);
        const int alto = lineas * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + 4;
        if (height() != alto) setFixedHeight(alto);
    }
};

// A value that saves as nothing: absent, null, a blank text, false or an empty list.
bool vacio(const json::value* v) {
    if (!v || v->is_null()) return true;
    if (v->is_string()) return textoDe(*v).trimmed().isEmpty();
    if (v->is_bool()) return !v->as_bool();
    if (v->is_array()) return v->as_array().empty();
    if (v->is_object()) return v->as_object().empty();
    return false;
}

bool mismoValor(const json::value* a, const json::value* b) {
    const bool va = vacio(a), vb = vacio(b);
    if (va || vb) return va == vb;
    // A number shown in a text field comes back as its text.
    if (a->is_string() || b->is_string()) return textoDe(*a).trimmed() == textoDe(*b).trimmed();
    return *a == *b;
}

void estilizarTexto(QWidget* w) {
    w->setFont(fuentePx(estilo::textoNormal));
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, QColor(estilo::papel));
    pal.setColor(QPalette::Text, QColor(estilo::tinta));
    w->setPalette(pal);
}

} // namespace

const QList<Campo>& camposPersona() {
    static const QList<Campo> campos = {
        {QStringLiteral("nombre"), QStringLiteral("Nombre"), TipoCampo::texto, {}, true},
        {QStringLiteral("apellidos"), QStringLiteral("Apellidos"), TipoCampo::texto, {}, false},
        {QStringLiteral("dni"), QStringLiteral("DNI / NIE"), TipoCampo::texto, {}, false},
        {QStringLiteral("fechaNacimiento"),
         QStringLiteral("Fecha de nacimiento"),
         TipoCampo::fecha,
         {},
         false},
        {QStringLiteral("parentesco"),
         QStringLiteral("Parentesco (titular, cónyuge, hijo…)"),
         TipoCampo::texto,
         {},
         false},
    };
    return campos;
}

std::optional<json::object> formulario(QWidget* contexto, const QColor& color, const QString& titulo,
                                       OpcionesFormulario opciones) {
    // On the heap: the window under the form may go away while it is open.
    QPointer<Formulario> f = new Formulario(contexto, color, titulo, std::move(opciones));
    f->exec();
    std::optional<json::object> res;
    if (f) res = f->resultado();
    delete f.data();
    return res;
}

std::optional<json::object> formulario(QWidget* contexto, const QColor& color, const QString& titulo,
                                       OpcionesFormulario opciones,
                                       std::function<bool(QWidget* sobre)> confirmarBorrar) {
    QPointer<Formulario> f = new Formulario(contexto, color, titulo, std::move(opciones));
    f->fijarConfirmarBorrar(std::move(confirmarBorrar));
    f->exec();
    std::optional<json::object> res;
    if (f) res = f->resultado();
    delete f.data();
    return res;
}

Formulario::Formulario(QWidget* contexto, const QColor& color, const QString& titulo,
                       OpcionesFormulario opciones)
    : DialogoPapel(contexto), m_titulo(titulo), m_color(color), m_campos(std::move(opciones.campos)),
      m_camposDe(std::move(opciones.camposDe)), m_alFijar(std::move(opciones.alFijar)),
      m_permitirBorrar(opciones.permitirBorrar), m_valores(std::move(opciones.datos)), m_inicial(m_valores) {
    setObjectName(QStringLiteral("formulario"));
    setWindowTitle(titulo);
    construir();
    redibujar();
    enfocarInicial();
}

Formulario::~Formulario() = default;

QList<Campo> Formulario::campos() const {
    return m_camposDe ? m_camposDe(m_valores) : m_campos;
}

void Formulario::construir() {
    auto* capa = new QVBoxLayout(tarjeta());
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    m_banda = new Banda(m_titulo, m_color, tarjeta());
    capa->addWidget(m_banda);

    m_desplazable = new QScrollArea(tarjeta());
    m_desplazable->setFrameShape(QFrame::NoFrame);
    m_desplazable->setAccessibleName(m_titulo);
    m_desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_desplazable->verticalScrollBar()->setStyle(estiloBarras());
    m_desplazable->setWidgetResizable(true);
    m_desplazable->viewport()->setAutoFillBackground(false);
    m_columna = new QWidget;
    m_columna->setAutoFillBackground(false);
    m_capaColumna = new QVBoxLayout(m_columna);
    m_capaColumna->setContentsMargins(kRellenoColumna, 16, kRellenoColumna, 8);
    m_capaColumna->setSpacing(kEntreCampos);
    m_etiquetaError = new QLabel(m_columna);
    m_etiquetaError->setObjectName(QStringLiteral("error"));
    m_etiquetaError->setWordWrap(true);
    m_etiquetaError->setFont(fuentePx(estilo::textoNormal, QFont::DemiBold));
    QPalette pal = m_etiquetaError->palette();
    pal.setColor(QPalette::WindowText, QColor(estilo::rojo));
    m_etiquetaError->setPalette(pal);
    m_etiquetaError->hide();
    m_desplazable->setWidget(m_columna);
    m_columna->installEventFilter(new VigiaDisposicion(this, [this] { ajustarAlto(); }));
    capa->addWidget(m_desplazable);

    m_deposito = new QWidget(this);
    m_deposito->hide();

    m_pie = new QWidget(tarjeta());
    auto* pie = new QHBoxLayout(m_pie);
    pie->setContentsMargins(14, 10, 16, 14);
    pie->setSpacing(8);
    if (m_permitirBorrar) {
        auto* borrar = new BotonPapel(QStringLiteral("Borrar"), QColor(estilo::rojo), BotonPapel::Tipo::texto,
                                      glifo::borrar, m_pie);
        borrar->setObjectName(QStringLiteral("borrar"));
        connect(borrar, &QPushButton::clicked, this, &Formulario::pedirBorrar);
        pie->addWidget(borrar);
    }
    pie->addStretch(1);
    auto* cancelar = new BotonPapel(QStringLiteral("Cancelar"), m_color, BotonPapel::Tipo::texto, 0, m_pie);
    auto* guardar = new BotonPapel(QStringLiteral("Guardar"), m_color, BotonPapel::Tipo::relleno, 0, m_pie);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    guardar->setObjectName(QStringLiteral("guardar"));
    connect(cancelar, &QPushButton::clicked, this, [this] { DialogoPapel::reject(); });
    connect(guardar, &QPushButton::clicked, this, &Formulario::aceptar);
    pie->addWidget(cancelar);
    pie->addWidget(guardar);
    capa->addWidget(m_pie);
    // The card takes the keyboard only when no field does (see enfocarInicial).
    tarjeta()->setFocusPolicy(Qt::ClickFocus);
}

QWidget* Formulario::ctl(const Campo& c) {
    const bool varias = c.tipo == TipoCampo::multilinea;
    QWidget* viejo = m_controles.value(c.clave);
    QString inicial;
    if (viejo) {
        if (bool(qobject_cast<QPlainTextEdit*>(viejo)) == varias) return viejo;
        // The same key now wants the other kind of editor: carry the typed text over.
        if (auto* l = qobject_cast<QLineEdit*>(viejo))
            inicial = l->text();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(viejo))
            inicial = t->toPlainText();
        viejo->deleteLater();
    } else if (const json::value* v = m_valores.if_contains(aStd(c.clave))) {
        inicial = textoDe(*v);
    }
    QWidget* nuevo;
    if (varias) {
        auto* t = new TextoVarias(m_deposito);
        t->setPlainText(inicial);
        nuevo = t;
    } else {
        auto* l = new QLineEdit(inicial, m_deposito);
        l->setFrame(false);
        l->setMinimumHeight(26);
        l->setCursorPosition(0);
        if (c.tipo == TipoCampo::numero) l->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(l, &QLineEdit::returnPressed, this, &Formulario::aceptar);
        nuevo = l;
    }
    estilizarTexto(nuevo);
    nuevo->setObjectName(QStringLiteral("ctl-") + c.clave);
    if (!viejo) m_ordenControles << c.clave;
    m_controles.insert(c.clave, nuevo);
    return nuevo;
}

void Formulario::volcarTextos() {
    for (const QString& clave : std::as_const(m_ordenControles)) {
        QWidget* w = m_controles.value(clave);
        QString t;
        if (auto* l = qobject_cast<QLineEdit*>(w))
            t = l->text();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            t = p->toPlainText();
        m_valores[aStd(clave)] = aJ(t.trimmed());
    }
}

bool Formulario::hayCambios() const {
    json::object ahora = m_valores;
    for (const QString& clave : std::as_const(m_ordenControles)) {
        QWidget* w = m_controles.value(clave);
        if (auto* l = qobject_cast<QLineEdit*>(w))
            ahora[aStd(clave)] = aJ(l->text());
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            ahora[aStd(clave)] = aJ(p->toPlainText());
    }
    for (const auto& kv : ahora)
        if (!mismoValor(m_inicial.if_contains(kv.key()), &kv.value())) return true;
    for (const auto& kv : m_inicial)
        if (!ahora.contains(kv.key()) && !vacio(&kv.value())) return true;
    return false;
}

void Formulario::reject() {
    if (m_preguntando) return;
    if (hayCambios()) {
        m_preguntando = true;
        QPointer<Formulario> yo(this);
        const bool descartar = confirmar(this, QStringLiteral("¿Descartar los cambios?"),
                                         QStringLiteral("Descartar"), QStringLiteral("Seguir editando"));
        // The window under the form may have gone while the question was open.
        if (!yo) return;
        m_preguntando = false;
        if (!descartar) return;
    }
    DialogoPapel::reject();
}

void Formulario::fijar(const QString& clave, json::value valor) {
    m_valores[aStd(clave)] = std::move(valor);
    if (m_alFijar) m_alFijar(m_valores, clave);
    redibujar();
}

FilaCampo* Formulario::crearFila(const Campo& c) {
    switch (c.tipo) {
    case TipoCampo::texto:
    case TipoCampo::multilinea:
    case TipoCampo::numero:
        return new FilaTexto(this, c);
    case TipoCampo::fecha:
        return new FilaFecha(this, c);
    case TipoCampo::hora:
        return new FilaHora(this, c);
    case TipoCampo::check:
        return new FilaCheck(this, c);
    case TipoCampo::opciones:
        return new FilaOpciones(this, c);
    case TipoCampo::multiple:
        return new FilaMultiple(this, c);
    case TipoCampo::personas:
        return new FilaPersonas(this, c);
    case TipoCampo::seccion:
        return new FilaSeccion(this, c);
    }
    return new FilaSeccion(this, c);
}

void Formulario::redibujar() {
    const QList<Campo> lista = campos();
    QHash<QString, FilaCampo*> antes = std::move(m_filas);
    m_filas.clear();
    QList<FilaCampo*> orden;
    orden.reserve(lista.size());
    QList<FilaCampo*> retiradas;
    for (const Campo& c : lista) {
        if (m_filas.contains(c.clave)) {
            qDebug() << "formulario: clave repetida" << c.clave;
            continue;
        }
        FilaCampo* f = antes.take(c.clave);
        if (f && !(f->campo() == c)) {
            // Same key, other description: a new row, but the text control stays.
            f->retirar(m_deposito);
            retiradas << f;
            f = nullptr;
        }
        if (!f) {
            f = crearFila(c);
            f->setParent(m_columna);
        }
        f->actualizar();
        m_filas.insert(c.clave, f);
        orden << f;
    }
    for (FilaCampo* f : std::as_const(antes)) {
        f->retirar(m_deposito);
        retiradas << f;
    }
    // Rows keep their place by key; only the order of the column is laid again.
    while (QLayoutItem* i = m_capaColumna->takeAt(0))
        delete i;
    for (FilaCampo* f : std::as_const(orden)) {
        m_capaColumna->addWidget(f);
        f->show();
    }
    m_capaColumna->addWidget(m_etiquetaError);
    m_capaColumna->addStretch(1);
    ordenarTabulacion(orden);
    for (FilaCampo* f : std::as_const(retiradas)) {
        // Deferred: the row's own editor may be what asked for this redraw.
        f->hide();
        f->setObjectName(QString());
        f->deleteLater();
    }
    m_etiquetaError->setText(m_error);
    m_etiquetaError->setVisible(!m_error.isEmpty());
    ajustarAlto();
}

QList<QWidget*> Formulario::enfocables(QWidget* dentro) const {
    QList<QWidget*> res;
    // The focus chain is a ring through the whole dialog.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && dentro->isAncestorOf(w) &&
            w->isVisibleTo(dentro))
            res << w;
    return res;
}

void Formulario::ordenarTabulacion(const QList<FilaCampo*>& orden) {
    // Rows are made as fields come and go, after the buttons at the foot: Tab goes through the
    // fields in the order shown, and only then to the buttons.
    QList<QWidget*> cadena;
    for (FilaCampo* f : orden)
        cadena += enfocables(f);
    cadena += enfocables(m_pie);
    for (qsizetype i = 1; i < cadena.size(); ++i)
        QWidget::setTabOrder(cadena[i - 1], cadena[i]);
}

void Formulario::enfocarCampo(const QString& clave) {
    FilaCampo* f = m_filas.value(clave);
    const QList<QWidget*> lista = f ? enfocables(f) : QList<QWidget*>();
    if (lista.isEmpty()) return;
    lista.first()->setFocus(Qt::OtherFocusReason);
    if (auto* l = qobject_cast<QLineEdit*>(lista.first())) l->end(false);
}

void Formulario::ajustarAlto() {
    // The scroll bar's room is always kept, so the column does not jump when it appears. In a
    // window too narrow for the whole column the column gives way rather than the window.
    const int barra = m_desplazable->verticalScrollBar()->sizeHint().width();
    const int ancho =
        std::min(estilo::anchoFormulario + 2 * kRellenoColumna, espacioMaximo().width() - barra);
    if (m_columna->width() != ancho || m_desplazable->width() != ancho + barra) {
        m_columna->setFixedWidth(ancho);
        m_desplazable->setFixedWidth(ancho + barra);
    }
    m_columna->ensurePolished();
    m_capaColumna->activate();
    // The height the column needs at the width it has: rows that wrap (long labels, the error
    // line, multi-line texts) need more than their plain size hint says, and a few pixels short
    // would show a scroll bar and cut the last field.
    int contenido = std::max(m_columna->sizeHint().height(), m_columna->minimumSizeHint().height());
    if (m_capaColumna->hasHeightForWidth())
        contenido = std::max(contenido, m_capaColumna->totalHeightForWidth(ancho));
    const int resto = m_banda->height() + m_pie->sizeHint().height();
    const int maximo = std::max(120, espacioMaximo().height() - resto);
    m_desplazable->setFixedHeight(std::min(contenido, maximo));
}

void Formulario::showEvent(QShowEvent* e) {
    DialogoPapel::showEvent(e);
    ajustarAlto();
}

void Formulario::resizeEvent(QResizeEvent* e) {
    DialogoPapel::resizeEvent(e);
    // The window under the form changed size: the column may scroll more or less.
    if (m_desplazable) ajustarAlto();
}

void Formulario::setVisible(bool visible) {
    DialogoPapel::setVisible(visible);
    // Showing the rows posts a repaint of each of them for later, which came after the window's
    // first frame and painted the whole form a second time. Taken now, they join that frame.
    if (visible) QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    // QDialog announces the first focus as a Tab, and a line edit then selects all its text: a
    // first keystroke would wipe the value being edited. The cursor goes to the end instead.
    if (visible)
        if (auto* l = qobject_cast<QLineEdit*>(focusWidget())) {
            l->deselect();
            l->end(false);
        }
}

void Formulario::enfocarInicial() {
    // Set before the dialog shows, so that Qt does not hand the focus (with all the text
    // selected) to whatever comes first in the tab chain. The first field typed into has it:
    // a drop-down first (the client's kind) would take the first letters of a name as a choice
    // ("E" picks "Empresa"). Without any, the first field that takes the keyboard; headings
    // take none.
    const auto escrito = [](TipoCampo t) {
        return t == TipoCampo::texto || t == TipoCampo::multilinea || t == TipoCampo::numero;
    };
    for (const bool soloEscritos : {true, false})
        for (const Campo& c : campos()) {
            if (soloEscritos && !escrito(c.tipo)) continue;
            FilaCampo* f = m_filas.value(c.clave);
            if (f && !enfocables(f).isEmpty()) return enfocarCampo(c.clave);
        }
    tarjeta()->setFocus(Qt::OtherFocusReason);
}

void Formulario::editarPersona(const Campo& c, QList<json::object> lista, std::optional<int> indice) {
    volcarTextos();
    const bool hay = indice && *indice >= 0 && *indice < lista.size();
    OpcionesFormulario o;
    o.campos = camposPersona();
    o.datos = hay ? lista[*indice] : json::object();
    const auto res = formulario(
        this, m_color, hay ? QStringLiteral("Asegurado") : QStringLiteral("Nuevo asegurado"), std::move(o));
    if (!res || res->contains("__borrar")) return;
    json::object persona = *res;
    const json::value* dni = persona.if_contains("dni");
    QString limpio = dni ? textoDe(*dni).toUpper() : QString();
    limpio.remove(QRegularExpression(QStringLiteral("\\s")));
    persona["dni"] = aJ(limpio);
    if (hay)
        lista[*indice] = std::move(persona);
    else
        lista.append(std::move(persona));
    json::array nueva;
    nueva.reserve(lista.size());
    for (auto& p : lista)
        nueva.emplace_back(std::move(p));
    fijar(c.clave, std::move(nueva));
}

void Formulario::aceptar() {
    volcarTextos();
    for (const Campo& c : campos()) {
        const std::string clave = aStd(c.clave);
        // A drop-down keeps what it shows, also an empty value or one that is not among its
        // choices: a required one left empty is missing like any other field.
        if (c.obligatorio) {
            const json::value* v = m_valores.if_contains(clave);
            if ((v ? textoDe(*v) : QString()).trimmed().isEmpty()) {
                m_error = QStringLiteral("Falta: ") + c.etiqueta;
                redibujar();
                enfocarCampo(c.clave);
                // Once the column has been laid out again, bring the line into view, and then the
                // field, which has the keyboard.
                QTimer::singleShot(0, this, [this, clave = c.clave] {
                    m_desplazable->ensureWidgetVisible(m_etiquetaError);
                    if (FilaCampo* f = m_filas.value(clave)) m_desplazable->ensureWidgetVisible(f);
                });
                return;
            }
        }
    }
    m_resultado = m_valores;
    ajustarValores(*m_resultado); // what a record may hold: numbers and nesting the file keeps
    accept();
}

void Formulario::pedirBorrar() {
    const bool si = m_confirmarBorrar ? m_confirmarBorrar(this)
                                      : confirmar(this, QStringLiteral("¿Borrar esta entrada?"));
    if (!si) return;
    json::object marca;
    marca["__borrar"] = true;
    m_resultado = std::move(marca);
    accept();
}
