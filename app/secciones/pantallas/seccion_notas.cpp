#include "secciones/pantallas/seccion_notas.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/aviso_deshacer.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/confirmar.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "marco/pantallas/acciones.h"
#include "secciones/notas.h"
#include "secciones/pantallas/hoja_suelta.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

namespace {

const QColor kOcre(estilo::colorNotas);
constexpr char32_t kVolver = 0xe5c4; // arrow_back
// The user state of a block that continues the line of the block before it: a piece of a line
// too long to be laid out whole.
constexpr int kContinuacion = 1;

bool finDeBloque(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The body as the editor shows it. Every line longer than `EditorNota::kTrozoLinea` is cut into
// pieces (after a blank near the end of a piece when one comes), each piece a paragraph of its
// own; `continuaciones` gets the positions where a continuation piece starts. With `agrupar`
// (large bodies) short lines are also gathered into paragraphs of about that size, joined by line
// separators: the editor's cost of taking a document grows with its number of paragraphs. Every
// character keeps its position; a cut adds one.
QString trocear(const QString& texto, bool agrupar, std::vector<int>* continuaciones) {
    const qsizetype trozo = EditorNota::kTrozoLinea;
    if (!agrupar) {
        bool largo = false;
        for (qsizetype i = 0, linea = 0; i < texto.size() && !largo; ++i) {
            linea = finDeBloque(texto[i]) ? 0 : linea + 1;
            largo = linea > trozo;
        }
        if (!largo) return texto;
    }
    QString res;
    res.reserve(texto.size() + texto.size() / (trozo - 256) + 1);
    qsizetype bloque = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (finDeBloque(c)) {
            if (agrupar && c == u'\n' && bloque < trozo) {
                res += QChar::LineSeparator;
                ++bloque;
            } else {
                res += c;
                bloque = 0;
            }
            continue;
        }
        if (bloque >= trozo) {
            res += QChar::ParagraphSeparator;
            continuaciones->push_back(int(res.size()));
            bloque = 0;
        }
        res += c;
        ++bloque;
        if (c == u' ' && bloque >= trozo - 256 && i + 1 < texto.size() && !finDeBloque(texto[i + 1]))
            bloque = trozo; // the next character starts the next piece
    }
    return res;
}

void marcarContinuaciones(QTextDocument* d, const std::vector<int>& continuaciones) {
    auto p = continuaciones.begin();
    for (QTextBlock b = d->begin(); b.isValid() && p != continuaciones.end(); b = b.next()) {
        while (p != continuaciones.end() && *p < b.position())
            ++p;
        if (p != continuaciones.end() && *p == b.position()) b.setUserState(kContinuacion);
    }
}

// The text of the blocks from position `desde` to `hasta`, continuation pieces joined to the
// block before them without a line break.
QString textoEntre(const QTextDocument* d, int desde, int hasta) {
    QString res;
    for (QTextBlock b = d->findBlock(desde); b.isValid() && b.position() <= hasta; b = b.next()) {
        if (b.position() > desde && b.userState() != kContinuacion) res += u'\n';
        const int ini = std::max(desde, b.position()) - b.position();
        const int fin = std::min(hasta, b.position() + b.length() - 1) - b.position();
        if (fin > ini) res += QStringView(b.text()).mid(ini, fin - ini);
    }
    // Lines gathered into one paragraph (and a line break typed with Shift+Return) are lines.
    res.replace(QChar::LineSeparator, u'\n');
    return res;
}

// The body field: copying a selection joins the pieces of a long line again.
class TextoNota : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    bool conTrozos = false;

protected:
    QMimeData* createMimeDataFromSelection() const override {
        if (!conTrozos) return QPlainTextEdit::createMimeDataFromSelection();
        const QTextCursor c = textCursor();
        auto* m = new QMimeData;
        m->setText(textoEntre(document(), c.selectionStart(), c.selectionEnd()));
        return m;
    }
};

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
    titulo->setAccessibleName(QStringLiteral("Título de la nota"));
    auto* texto = new TextoNota(cuerpo);
    texto->setAccessibleName(QStringLiteral("Texto de la nota"));
    // A word longer than the line (a pasted address, a run of digits) breaks where it must
    // instead of running off the page.
    texto->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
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
    const RegistroPtr n = Almacen::yo().porId(id);
    m_modVisto = n ? n->mod : -1;
    m_vivoVisto = n && !n->borrado;
    // A deleted note keeps its values: shown, so that typing into it brings it back whole.
    if (n) {
        fijarBase(n->s("titulo"), n->s("texto"));
        m_ignorar = true;
        m_titulo->setText(m_baseTitulo);
        m_ignorar = false;
        ponerTexto(m_baseTexto, 0);
    }
    connect(m_titulo, &QLineEdit::textChanged, this, &EditorNota::cambio);
    connect(m_texto, &QPlainTextEdit::textChanged, this, &EditorNota::cambio);
    connect(&Almacen::yo(), &Almacen::cambio, this, &EditorNota::alCambiarAlmacen);
}

EditorNota::~EditorNota() {
    // Going away (another note, the page closed, another tab, the window closing): whatever was
    // typed is saved now instead of 800 ms later. No message: the window may be going too.
    escribir(false, false);
}

bool EditorNota::guardadoPendiente() const {
    return m_temporizador && m_temporizador->activo();
}

QString EditorNota::texto() const {
    if (!m_hayTrozos) return m_texto->toPlainText();
    const QTextDocument* d = m_texto->document();
    return textoEntre(d, 0, d->characterCount() - 1);
}

bool EditorNota::cambiosLocales() const {
    return m_pendiente && (m_titulo->text() != m_baseTitulo || texto() != m_baseTexto);
}

void EditorNota::fijarBase(const QString& titulo, const QString& texto) {
    m_baseTitulo = titulo;
    m_baseTexto = texto;
}

void EditorNota::guardar() {
    escribir(false, true);
}

void EditorNota::escribir(bool forzar, bool conAviso) {
    if (m_temporizador) m_temporizador->parar();
    if (m_seguido) m_seguido->parar();
    // Until the body is all in the editor there is nothing of it to write (and nothing typed:
    // the fields are read-only meanwhile).
    if (m_borradoAqui || m_cargando || (!m_pendiente && !forzar)) return;
    const QString titulo = m_titulo->text();
    const QString cuerpoTexto = texto();
    const RegistroPtr n = Almacen::yo().porId(m_id);
    const bool vivo = n && !n->borrado && n->tipo == QLatin1String("nota");
    RegistroPtr hecho;
    m_guardando = true;
    if (vivo) {
        if (guardarNota(m_id, titulo, cuerpoTexto)) hecho = Almacen::yo().porId(m_id);
    } else if (forzar || titulo != m_baseTitulo || cuerpoTexto != m_baseTexto) {
        // Deleted on another computer while it was being written here: what was typed brings it
        // back.
        hecho = recuperarNota(m_id, titulo, cuerpoTexto);
        if (conAviso)
            aviso(this, QStringLiteral("Esta nota se había borrado en otro equipo; se ha recuperado "
                                       "con lo que has escrito."));
    }
    m_guardando = false;
    m_pendiente = false;
    fijarBase(titulo, cuerpoTexto);
    if (hecho) {
        m_modPropio = m_modVisto = hecho->mod;
        m_vivoVisto = true;
        m_sinConfirmar = hecho->sucio;
    }
}

void EditorNota::cambio() {
    if (m_ignorar) return;
    m_pendiente = true;
    if (!m_temporizador) {
        m_temporizador = Reloj::actual().crearTemporizador(false);
        connect(m_temporizador.get(), &Temporizador::disparado, this, &EditorNota::guardar);
        m_seguido = Reloj::actual().crearTemporizador(false);
        connect(m_seguido.get(), &Temporizador::disparado, this, &EditorNota::guardar);
    }
    m_temporizador->iniciar(kMsGuardar);
    // Typing that never pauses still reaches the store every few seconds.
    if (!m_seguido->activo()) m_seguido->iniciar(kMsGuardarSeguido);
}

void EditorNota::alCambiarAlmacen() {
    if (m_guardando || m_borradoAqui) return;
    const RegistroPtr n = Almacen::yo().porId(m_id);
    const bool vivo = n && !n->borrado && n->tipo == QLatin1String("nota");
    // The service took the editor's last save.
    if (n && m_sinConfirmar && n->mod == m_modPropio && !n->sucio) m_sinConfirmar = false;
    const qint64 mod = n ? n->mod : -1;
    if (mod == m_modVisto && vivo == m_vivoVisto) return;
    m_modVisto = mod;
    m_vivoVisto = vivo;
    // Changes of this editor that the note does not hold (typed, or saved here but lost to the
    // other computer's version in the merge).
    const bool locales = m_sinConfirmar || cambiosLocales();
    if (!vivo) {
        if (locales) escribir(true, true);
        return;
    }
    const QString titulo = n->s("titulo");
    const QString cuerpoTexto = n->s("texto");
    if (titulo == m_baseTitulo && cuerpoTexto == m_baseTexto) return;
    if (!locales || m_cargando) {
        // Nothing typed here: the editor shows what the note holds now, the cursor kept.
        fijarBase(titulo, cuerpoTexto);
        m_pendiente = false;
        m_sinConfirmar = false;
        m_ignorar = true;
        const int enTitulo = m_titulo->cursorPosition();
        m_titulo->setText(titulo);
        m_titulo->setCursorPosition(std::min(enTitulo, int(titulo.size())));
        m_ignorar = false;
        ponerTexto(cuerpoTexto, m_texto->textCursor().position());
        return;
    }
    if (m_titulo->text() == titulo && texto() == cuerpoTexto) {
        // The same change on both sides.
        fijarBase(titulo, cuerpoTexto);
        m_pendiente = false;
        return;
    }
    // Both sides changed it: this editor's text stays in the note (saved again, now the newest),
    // and the other version is kept beside it.
    const RegistroPtr copia = notaEnConflicto(*n);
    fijarBase(titulo, cuerpoTexto);
    escribir(true, false);
    aviso(this, QStringLiteral("Esta nota se ha cambiado también en otro equipo; su versión se ha "
                               "guardado aparte como «%1».")
                    .arg(tituloNota(*copia)));
}

void EditorNota::ponerTexto(const QString& texto, int cursor) {
    ++m_turnoCarga;
    if (texto.size() < kCargaEnHilo) {
        std::vector<int> continuaciones;
        const QString mostrado = trocear(texto, false, &continuaciones);
        const int desplazado = m_texto->verticalScrollBar()->value();
        m_ignorar = true;
        m_texto->setPlainText(mostrado);
        marcarContinuaciones(m_texto->document(), continuaciones);
        m_ignorar = false;
        m_hayTrozos = !continuaciones.empty();
        static_cast<TextoNota*>(m_texto)->conTrozos = m_hayTrozos;
        colocarCursor(cursor);
        m_texto->verticalScrollBar()->setValue(desplazado);
        m_cargando = false;
        emit cargada();
        return;
    }
    // A large body: its document is made on a worker thread; the editor waits read-only.
    m_cargando = true;
    m_titulo->setReadOnly(true);
    m_texto->setReadOnly(true);
    m_ignorar = true;
    m_texto->clear();
    m_ignorar = false;
    m_texto->setPlaceholderText(QStringLiteral("Abriendo la nota…"));
    QPointer<EditorNota> yo(this);
    const quint64 turno = m_turnoCarga;
    QThread* principal = thread();
    QThreadPool::globalInstance()->start([yo, texto, turno, cursor, principal] {
        std::vector<int> continuaciones;
        const QString mostrado = trocear(texto, true, &continuaciones);
        auto* d = new QTextDocument;
        d->setUndoRedoEnabled(false);
        d->setPlainText(mostrado);
        marcarContinuaciones(d, continuaciones);
        d->setUndoRedoEnabled(true);
        d->moveToThread(principal);
        const bool trozos = true; // lines gathered: texto() must part them again
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || !QMetaObject::invokeMethod(
                        app,
                        [yo, d, turno, cursor, trozos] {
                            if (yo)
                                yo->documentoListo(d, turno, cursor, trozos);
                            else
                                delete d;
                        },
                        Qt::QueuedConnection))
            delete d;
    });
}

void EditorNota::documentoListo(QTextDocument* d, quint64 turno, int cursor, bool trozos) {
    if (turno != m_turnoCarga) {
        delete d; // a newer text was asked for meanwhile
        return;
    }
    d->setParent(m_texto);
    d->setDefaultFont(m_texto->font());
    d->setDocumentLayout(new QPlainTextDocumentLayout(d));
    QPointer<QTextDocument> viejo = m_texto->document();
    m_ignorar = true;
    m_texto->setDocument(d);
    m_texto->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_ignorar = false;
    // The editor deletes a previous document that is its child; the first one, its own, too.
    if (viejo && viejo != d && viejo->parent() == m_texto) delete viejo.data();
    m_hayTrozos = trozos;
    static_cast<TextoNota*>(m_texto)->conTrozos = trozos;
    m_texto->setPlaceholderText(QStringLiteral("Escribe aquí…"));
    m_titulo->setReadOnly(false);
    m_texto->setReadOnly(false);
    colocarCursor(cursor);
    m_cargando = false;
    emit cargada();
}

void EditorNota::colocarCursor(int posicion) {
    QTextCursor c(m_texto->document());
    c.setPosition(std::clamp(posicion, 0, m_texto->document()->characterCount() - 1));
    m_texto->setTextCursor(c);
}

void EditorNota::borrarNota() {
    if (!confirmar(this, QStringLiteral("¿Borrar esta nota?"))) return;
    if (m_temporizador) m_temporizador->parar();
    if (m_seguido) m_seguido->parar();
    // A save pending of the note deleted here is dropped, never written back.
    m_borradoAqui = true;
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
    nueva->setToolTip(conAtajo(nueva->toolTip(), atajo::nuevo));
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
    if (!m_ancho) return abrirMovil(n->id);
    seleccionar(n->id);
    // A new note is there to be written in.
    if (m_editor) m_editor->campoTexto()->setFocus(Qt::OtherFocusReason);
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
