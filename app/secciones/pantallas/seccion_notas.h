#pragma once

#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "main/pantallas/pantalla_pestana.h"
#include "secciones/pantallas/hoja_suelta.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QPointer>
#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class Temporizador;

// The page of one open note. It saves by itself 800 ms after the last change of its title or
// body, and once more when it goes away, so nothing typed is lost; a note deleted here or on
// another computer is never written back.
class EditorNota : public Pagina {
    Q_OBJECT
public:
    // `trasBorrar` runs after "Borrar la nota" is confirmed; with `volver`, a "Volver" button
    // runs it.
    EditorNota(const QString& id, bool izquierda, std::function<void()> trasBorrar,
               std::function<void()> volver = {}, QWidget* padre = nullptr);
    ~EditorNota() override;

    QString id() const { return m_id; }
    QLineEdit* campoTitulo() const { return m_titulo; }
    QPlainTextEdit* campoTexto() const { return m_texto; }
    bool guardadoPendiente() const;

    // Writes the fields into the note when they differ from it.
    void guardar();
    // A field changed: the save waits 800 ms more.
    void cambio();
    // "Borrar la nota", after asking.
    void borrarNota();

private:
    QString m_id;
    std::function<void()> m_trasBorrar;
    QLineEdit* m_titulo;
    QPlainTextEdit* m_texto;
    std::unique_ptr<Temporizador> m_temporizador;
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
