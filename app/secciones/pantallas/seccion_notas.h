#pragma once

#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "secciones/pantallas/hoja_suelta.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QPointer>
#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QTextDocument;
class Temporizador;

// The page of one open note. It saves by itself 800 ms after the last change of its title or
// body, at least every 5 s while the typing goes on, and once more when it goes away, so nothing
// typed is lost. It never writes what was not typed: when the note changes in the store (another
// computer's edit arriving) an editor without changes follows it, and one with changes keeps
// them and keeps the other version too, as a note of its own titled "(conflicto) …". A note
// deleted on another computer is written back only when something was typed into it.
//
// A long note opens without holding up the window: lines longer than `kTrozoLinea` are shown in
// pieces (blocks marked as continuations, joined again by `texto()`), and a body larger than
// `kCargaEnHilo` is read into its document on a worker thread while the editor waits read-only.
class EditorNota : public Pagina {
    Q_OBJECT
public:
    static constexpr int kTrozoLinea = 4096;
    static constexpr qsizetype kCargaEnHilo = qsizetype(1) << 20;
    static constexpr int kMsGuardar = 800;
    static constexpr int kMsGuardarSeguido = 5000;

    // `trasBorrar` runs after "Borrar la nota" is confirmed; with `volver`, a "Volver" button
    // runs it.
    EditorNota(const QString& id, bool izquierda, std::function<void()> trasBorrar,
               std::function<void()> volver = {}, QWidget* padre = nullptr);
    ~EditorNota() override;

    QString id() const { return m_id; }
    QLineEdit* campoTitulo() const { return m_titulo; }
    QPlainTextEdit* campoTexto() const { return m_texto; }
    bool guardadoPendiente() const;
    // The body as it is stored (the pieces of a long line joined again).
    QString texto() const;
    // The body is still being read into the editor.
    bool cargando() const { return m_cargando; }
    // Something was typed that the note does not hold yet.
    bool cambiosLocales() const;

    // Writes the fields into the note when something was typed and they differ from it.
    void guardar();
    // A field changed: the save waits 800 ms more (but no more than 5 s in all).
    void cambio();
    // "Borrar la nota", after asking.
    void borrarNota();

signals:
    // The body is in the editor (at once for a small note, later for a large one).
    void cargada();

private:
    void escribir(bool forzar, bool conAviso);
    void alCambiarAlmacen();
    void fijarBase(const QString& titulo, const QString& texto);
    void ponerTexto(const QString& texto, int cursor);
    void documentoListo(QTextDocument* d, quint64 turno, int cursor, bool trozos);
    void colocarCursor(int posicion);

    QString m_id;
    std::function<void()> m_trasBorrar;
    QLineEdit* m_titulo;
    QPlainTextEdit* m_texto;
    std::unique_ptr<Temporizador> m_temporizador;
    std::unique_ptr<Temporizador> m_seguido;
    // What the note held when the editor last read it or wrote it.
    QString m_baseTitulo;
    QString m_baseTexto;
    // The stamp and liveness of the note as last seen in the store.
    qint64 m_modVisto = -1;
    bool m_vivoVisto = false;
    // The stamp of the editor's own last save, and whether the service has not taken it yet.
    qint64 m_modPropio = -1;
    bool m_sinConfirmar = false;
    bool m_pendiente = false; // typed since the last read or save
    bool m_borradoAqui = false;
    bool m_guardando = false;
    bool m_ignorar = false; // the editor itself is filling its fields
    bool m_cargando = false;
    bool m_hayTrozos = false;
    quint64 m_turnoCarga = 0;
};

// The "notas" tab: the index of notes and the open note beside it (two pages), or the index
// alone with each note on a page of its own (narrow window).
class SeccionNotas : public PantallaPestana {
    Q_OBJECT
public:
    explicit SeccionNotas(bool ancho, QWidget* padre = nullptr);
    ~SeccionNotas() override;

    void refrescar() override;
    bool fijarAncho(bool ancho) override;
    bool nuevo() override {
        nuevaNota();
        return true;
    }

    QString seleccion() const { return m_seleccion; }
    void seleccionar(const QString& id);
    // "Nueva nota".
    void nuevaNota();
    // The narrow window's page of note `id`.
    void abrirMovil(const QString& id);

    Libro* libro() const { return m_libro; }
    Pagina* indice() const { return m_indice; }
    ListaSeccion* lista() const { return m_lista; }
    // The editor on the right page, or on the narrow page; null when none.
    EditorNota* editor() const { return m_editor; }
    EditorNota* editorMovil() const { return m_editorMovil; }
    HojaSuelta* hoja() const { return m_hoja; }

private:
    void construir();
    void actualizarIndice(bool conservar);
    void ponerDerecha();

    bool m_ancho;
    QString m_seleccion;
    QPointer<Libro> m_libro;
    QPointer<Pagina> m_indice;
    QPointer<Pagina> m_derecha;
    QPointer<ListaSeccion> m_lista;
    QPointer<EditorNota> m_editor;
    QPointer<HojaSuelta> m_hoja;
    QPointer<EditorNota> m_editorMovil;
};
