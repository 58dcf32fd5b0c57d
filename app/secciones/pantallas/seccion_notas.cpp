#include "secciones/pantallas/seccion_notas.h"

#include "comun/estilo.h"
#include "comun/formatos.h"
#include "comun/glifos.h"
#include "comun/pantallas/aviso_deshacer.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/confirmar.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/recursos.h"
#include "comun/reloj.h"
#include "datos/almacen.h"
#include "secciones/notas.h"
#include "secciones/pantallas/hoja_suelta.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

const QColor kOcre(estilo::colorNotas);
constexpr char32_t kVolver = 0xe5c4; // arrow_back
constexpr int kMsGuardar = 800;

QWidget* cuerpoEditor() {
    auto* cuerpo = new QWidget;
    auto* capa = new QVBoxLayout(cuerpo);
    capa->setContentsMargins(estilo::sangria, 4, 12, 8);
    capa->setSpacing(4);
    auto* titulo = new QLineEdit(cuerpo);
    titulo->setObjectName(QStringLiteral("tituloNota"));
    titulo->setPlaceholderText(QStringLiteral("Título"));
    titulo->setFrame(false);
    titulo->setFont(fuentePx(20, QFont::Bold));
    titulo->setStyleSheet(QStringLiteral("QLineEdit{background:transparent}"));
    auto* texto = new QPlainTextEdit(cuerpo);
    texto->setObjectName(QStringLiteral("textoNota"));
    texto->setPlaceholderText(QStringLiteral("Escribe aquí…"));
    texto->setFrameShape(QFrame::NoFrame);
    texto->setFont(fuentePx(estilo::textoNormal));
    texto->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent}"));
    capa->addWidget(titulo);
    capa->addWidget(texto, 1);
    return cuerpo;
}

QList<QWidget*> botonesEditor(EditorNota* ed, const std::function<void()>& volver) {
    QList<QWidget*> res;
    if (volver) {
        auto* b = botonPagina(kVolver, QStringLiteral("Volver"), volver);
        b->setObjectName(QStringLiteral("volver"));
        res << b;
    }
    auto* borrar = botonPagina(glifo::borrar, QStringLiteral("Borrar la nota"), [ed] { ed->borrarNota(); });
    borrar->setObjectName(QStringLiteral("borrarNota"));
    res << borrar;
    return res;
}

} // namespace

// ---- EditorNota

EditorNota::EditorNota(const QString& id, bool izquierda, std::function<void()> trasBorrar,
                       std::function<void()> volver, QWidget* padre)
    : Pagina(QStringLiteral("Nota"), kOcre, cuerpoEditor(), {}, izquierda, padre), m_id(id),
      m_trasBorrar(std::move(trasBorrar)),
      m_titulo(cuerpo()->findChild<QLineEdit*>(QStringLiteral("tituloNota"))),
      m_texto(cuerpo()->findChild<QPlainTextEdit*>(QStringLiteral("textoNota"))) {
    setObjectName(QStringLiteral("editorNota"));
    setAcciones(botonesEditor(this, volver));
    if (const RegistroPtr n = Almacen::yo().porId(id); n && !n->borrado) {
        m_titulo->setText(n->s("titulo"));
        m_texto->setPlainText(n->s("texto"));
    }
    // Connected only now: filling the fields is not a change.
    connect(m_titulo, &QLineEdit::textChanged, this, &EditorNota::cambio);
    connect(m_texto, &QPlainTextEdit::textChanged, this, &EditorNota::cambio);
}

EditorNota::~EditorNota() {
    // Going away (another note, the page closed, another tab, the window closing): whatever was
    // typed is saved now instead of 800 ms later.
    if (m_temporizador) m_temporizador->parar();
    guardar();
}

bool EditorNota::guardadoPendiente() const {
    return m_temporizador && m_temporizador->activo();
}

void EditorNota::guardar() {
    if (m_temporizador) m_temporizador->parar();
    guardarNota(m_id, m_titulo->text(), m_texto->toPlainText());
}

void EditorNota::cambio() {
    if (!m_temporizador) {
        m_temporizador = Reloj::actual().crearTemporizador(false);
        connect(m_temporizador.get(), &Temporizador::disparado, this, &EditorNota::guardar);
    }
    m_temporizador->iniciar(kMsGuardar);
}

void EditorNota::borrarNota() {
    if (!confirmar(this, QStringLiteral("¿Borrar esta nota?"))) return;
    if (m_temporizador) m_temporizador->parar();
    borrarConDeshacer(window(), m_id, QStringLiteral("Nota borrada"));
    if (m_trasBorrar) m_trasBorrar();
}

// ---- SeccionNotas

SeccionNotas::SeccionNotas(bool ancho, QWidget* padre) : PantallaPestana(padre), m_ancho(ancho) {
    setObjectName(QStringLiteral("seccionNotas"));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    construir();
}

SeccionNotas::~SeccionNotas() {
    // The narrow page lies over the window, outside this screen: it goes with it (and its
    // editor saves).
    delete m_hoja;
}

void SeccionNotas::construir() {
    delete m_libro;
    auto* nueva = botonPagina(
        glifo::anadir, QStringLiteral("Nueva nota"), [this] { nuevaNota(); }, kOcre);
    nueva->setObjectName(QStringLiteral("nuevaNota"));
    m_lista = new ListaSeccion;
    m_indice = new Pagina(QStringLiteral("Bloc de notas"), kOcre, m_lista, {nueva}, true);
    m_derecha = nullptr;
    m_editor = nullptr;
    m_libro = new Libro(m_ancho, m_indice,
                        m_ancho ? new Pagina(QStringLiteral("Nota"), kOcre, new QWidget, {}, false) : nullptr,
                        this);
    m_derecha = m_libro->derecha();
    layout()->addWidget(m_libro);
    actualizarIndice(false);
    ponerDerecha();
}

void SeccionNotas::refrescar() {
    // Only the index: the open editor keeps its fields and cursor.
    actualizarIndice(true);
}

bool SeccionNotas::fijarAncho(bool ancho) {
    if (ancho != m_ancho) {
        m_ancho = ancho;
        construir();
    }
    return true;
}

void SeccionNotas::actualizarIndice(bool conservar) {
    if (!m_lista) return;
    const QList<RegistroPtr> notas = notasOrdenadas();
    if (notas.isEmpty()) {
        LineaSeccion f;
        f.vacio = true;
        f.lineas << QList<Trozo>{Trozo{QStringLiteral("No hay notas. Pulsa + para escribir una.")}};
        m_lista->fijar(QList<LineaSeccion>{f}, conservar);
        return;
    }
    QPointer<SeccionNotas> yo(this);
    const QString seleccion = m_seleccion;
    const bool ancho = m_ancho;
    m_lista->fijar(
        std::vector<int>(size_t(notas.size()), 1),
        [notas, yo, seleccion, ancho](int i) {
            const RegistroPtr& n = notas[i];
            LineaSeccion f;
            f.margen = LineaSeccion::Margen::glifo;
            f.glifo = glifo::documento;
            f.colorMargen = kOcre;
            f.lineas << QList<Trozo>{Trozo{tituloNota(*n), Trozo::Letra::seminegrita, {}}};
            f.extremo << Trozo{fFecha(QDateTime::fromMSecsSinceEpoch(n->mod).date()), Trozo::Letra::pequena,
                               QColor(estilo::gris)};
            if (ancho && n->id == seleccion) f.tinte = QColor(0xC9, 0xA1, 0x0C, 38); // 15 %
            const QString id = n->id;
            f.alTocar = [yo, id, ancho] {
                if (!yo) return;
                if (ancho)
                    yo->seleccionar(id);
                else
                    yo->abrirMovil(id);
            };
            return f;
        },
        conservar);
}

void SeccionNotas::seleccionar(const QString& id) {
    if (id == m_seleccion && (id.isEmpty() || m_editor)) return;
    m_seleccion = id;
    ponerDerecha();
    actualizarIndice(true);
}

void SeccionNotas::ponerDerecha() {
    if (!m_ancho || !m_libro) return;
    // The editor of the note shown before saves what it holds before the next one reads the store.
    if (EditorNota* viejo = std::exchange(m_editor, nullptr)) viejo->guardar();
    Pagina* pagina = nullptr;
    if (m_seleccion.isEmpty()) {
        auto* aviso = new QWidget;
        auto* capa = new QVBoxLayout(aviso);
        capa->setContentsMargins(0, 0, 0, 0);
        auto* lista = new ListaSeccion(aviso);
        LineaSeccion f;
        f.vacio = true;
        f.lineas << QList<Trozo>{Trozo{QStringLiteral("Elige una nota del índice o crea una nueva.")}};
        lista->fijar(QList<LineaSeccion>{f}, false);
        capa->addWidget(lista);
        pagina = new Pagina(QStringLiteral("Nota"), kOcre, aviso, {}, false);
    } else {
        QPointer<SeccionNotas> yo(this);
        m_editor = new EditorNota(m_seleccion, false, [yo] {
            if (yo) yo->seleccionar(QString());
        });
        pagina = m_editor;
    }
    // Only the right page is exchanged: the index, and the keyboard in it after a click on a
    // note, stay where they are.
    Pagina* vieja = m_libro->cambiarDerecha(pagina);
    m_derecha = pagina;
    if (!vieja) return;
    // The page going may hold the keyboard (its note just deleted), or be where it goes back to
    // once the confirmation closes: hidden, the window would give it to its first field, the bar's
    // search. The index takes it instead.
    if (vieja->isAncestorOf(window()->focusWidget()) && m_lista) m_lista->setFocus(Qt::OtherFocusReason);
    vieja->hide();
    vieja->deleteLater();
}

void SeccionNotas::nuevaNota() {
    const RegistroPtr n = nueva();
    actualizarIndice(true);
    if (m_ancho)
        seleccionar(n->id);
    else
        abrirMovil(n->id);
}

void SeccionNotas::abrirMovil(const QString& id) {
    delete m_hoja;
    QPointer<SeccionNotas> yo(this);
    auto cerrar = [yo] {
        if (yo && yo->m_hoja) {
            yo->m_hoja->hide();
            yo->m_hoja->deleteLater();
            // Its editor saves as it goes; before that, now.
            if (yo->m_editorMovil) yo->m_editorMovil->guardar();
        }
    };
    m_editorMovil = new EditorNota(id, true, cerrar, cerrar);
    m_hoja = new HojaSuelta(this, m_editorMovil);
    m_editorMovil->campoTexto()->setFocus();
}
