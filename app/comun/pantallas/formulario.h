#pragma once

#include "base/json.h"
#include "comun/campo.h"
#include "comun/pantallas/dialogo_papel.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <functional>
#include <optional>

class FilaCampo;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// What the record form is given besides its colour and title.
struct OpcionesFormulario {
    QList<Campo> campos;
    // When given it replaces `campos` and is asked again at every redraw and at acceptance, so
    // the fields follow the values (the policy form changes with its branch).
    std::function<QList<Campo>(const json::object&)> camposDe;
    json::object datos;
    bool permitirBorrar = false;
    // Called when a field is given a value (its key), before the form is drawn again: a value
    // that follows another one is set here (a new appointment's reminder once it has a time).
    std::function<void(json::object& valores, const QString& clave)> alFijar = {};
};

// Opens the record form as a modal dialog. Gives nothing when cancelled or dismissed, the map
// {"__borrar": true} after "Borrar" and "Sí", and otherwise the edited copy of `datos`: every
// key of it, plus the values the fields wrote. The caller's map is never changed.
std::optional<json::object> formulario(QWidget* contexto, const QColor& color, const QString& titulo,
                                       OpcionesFormulario opciones);
// The same, asking `confirmarBorrar` over the form instead of "¿Borrar esta entrada?" before a
// delete request; when it gives false the form stays open as it was.
std::optional<json::object> formulario(QWidget* contexto, const QColor& color, const QString& titulo,
                                       OpcionesFormulario opciones,
                                       std::function<bool(QWidget* sobre)> confirmarBorrar);

// The fields of one insured person.
const QList<Campo>& camposPersona();

// The dialog of the record form. `formulario` is the way in; the class is public so that tests
// can drive it.
class Formulario : public DialogoPapel {
    Q_OBJECT
public:
    Formulario(QWidget* contexto, const QColor& color, const QString& titulo, OpcionesFormulario opciones);
    ~Formulario() override;

    // The question before a delete request (see `formulario`).
    void fijarConfirmarBorrar(std::function<bool(QWidget*)> f) { m_confirmarBorrar = std::move(f); }
    // The answer, once the dialog has closed (see `formulario`).
    const std::optional<json::object>& resultado() const { return m_resultado; }
    const json::object& valores() const { return m_valores; }
    QString error() const { return m_error; }
    QColor color() const { return m_color; }
    QString titulo() const { return m_titulo; }
    // The current field list.
    QList<Campo> campos() const;
    // The editor row of a field ("campo-" + clave), null when the field is not shown.
    FilaCampo* fila(const QString& clave) const { return m_filas.value(clave); }

    // Used by the rows.
    QWidget* ctl(const Campo& c);
    void volcarTextos();
    // Stores a value written by a row and redraws.
    void fijar(const QString& clave, json::value valor);
    void editarPersona(const Campo& c, QList<json::object> lista, std::optional<int> indice);
    void aceptar();
    void pedirBorrar();
    void setVisible(bool visible) override;
    // Whether what the fields hold differs from the values the form was opened with (texts
    // compared trimmed, as they would be saved; an empty text, an unticked box and an absent value
    // count as the same).
    bool hayCambios() const;
    // Esc, a press outside the card and closing the window: with changes, asks first whether to
    // throw them away. "Cancelar" says so itself and closes at once.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void construir();
    void redibujar();
    void ajustarAlto();
    void enfocarInicial();
    // The keyboard to the first control of field `clave`, when it is shown.
    void enfocarCampo(const QString& clave);
    // The controls inside `dentro` that Tab reaches, in the order it reaches them.
    QList<QWidget*> enfocables(QWidget* dentro) const;
    void ordenarTabulacion(const QList<FilaCampo*>& orden);
    FilaCampo* crearFila(const Campo& c);

    QString m_titulo;
    QColor m_color;
    QList<Campo> m_campos;
    std::function<QList<Campo>(const json::object&)> m_camposDe;
    std::function<void(json::object&, const QString&)> m_alFijar;
    bool m_permitirBorrar;
    std::function<bool(QWidget*)> m_confirmarBorrar;
    json::object m_valores;
    json::object m_inicial;
    bool m_preguntando = false;
    // Text controls by key, in order of creation; they outlive their rows.
    QHash<QString, QWidget*> m_controles;
    QStringList m_ordenControles;
    QString m_error;
    std::optional<json::object> m_resultado;

    QHash<QString, FilaCampo*> m_filas;
    QWidget* m_deposito = nullptr; // keeps the controls of fields not shown
    QWidget* m_columna = nullptr;
    QVBoxLayout* m_capaColumna = nullptr;
    QScrollArea* m_desplazable = nullptr;
    QLabel* m_etiquetaError = nullptr;
    QWidget* m_banda = nullptr;
    QWidget* m_pie = nullptr;
};
