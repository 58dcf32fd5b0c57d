#pragma once

#include "base/json.h"
#include "comun/campo.h"

#include <QStringList>
#include <QWidget>
#include <optional>

class Caja;
class Chip;
class Flujo;
class Formulario;
class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;
class Selector;

// The editor row of one field of the record form, named "campo-" + clave. Rows live as long as
// their field stays in the list unchanged; `actualizar` shows the form's current values again.
class FilaCampo : public QWidget {
    Q_OBJECT
public:
    FilaCampo(Formulario* form, const Campo& campo);
    const Campo& campo() const { return m_campo; }
    virtual void actualizar() {}
    // Called before the row goes: hands back what must outlive it.
    virtual void retirar(QWidget* deposito) {}

protected:
    const json::value* valor() const;
    QString textoValor() const;

    Formulario* m_form;
    Campo m_campo;
};

// texto, multilinea, numero: the form's text control in a labelled box.
class FilaTexto : public FilaCampo {
    Q_OBJECT
public:
    FilaTexto(Formulario* form, const Campo& campo);
    void retirar(QWidget* deposito) override;
    QWidget* control() const { return m_control; }

private:
    QWidget* m_control;
};

// fecha and hora: a selector that opens the picker.
class FilaFecha : public FilaCampo {
    Q_OBJECT
public:
    FilaFecha(Formulario* form, const Campo& campo);
    void actualizar() override;
    Selector* selector() const { return m_selector; }

private:
    // `tecleado`: the figure typed on the line, which the picker goes on from.
    void elegir(const QString& tecleado = {});
    Selector* m_selector;
};

class FilaHora : public FilaCampo {
    Q_OBJECT
public:
    FilaHora(Formulario* form, const Campo& campo);
    void actualizar() override;
    Selector* selector() const { return m_selector; }
    // Where the picker starts for a stored text.
    static QTime horaInicial(const QString& texto);

private:
    // `tecleado`: the figure typed on the line, which the picker goes on from.
    void elegir(const QString& tecleado = {});
    Selector* m_selector;
};

class FilaCheck : public FilaCampo {
    Q_OBJECT
public:
    FilaCheck(Formulario* form, const Campo& campo);
    void actualizar() override;
    QCheckBox* casilla() const { return m_casilla; }

private:
    QCheckBox* m_casilla;
};

// opciones: the choices, and the value the field held when the row was made when it is not one
// of them: an empty first entry for an empty value, or the value itself at the end. The list
// always shows what the field holds, and choosing that entry again gives the value back.
class FilaOpciones : public FilaCampo {
    Q_OBJECT
public:
    FilaOpciones(Formulario* form, const Campo& campo);
    void actualizar() override;
    QComboBox* lista() const { return m_lista; }

private:
    // The entries in order, and what each one stores.
    struct Entrada {
        QString texto;
        json::value valor;
    };
    QList<Entrada> entradas() const;

    QComboBox* m_lista;
    // The value when the row was made, when it is not among the choices.
    std::optional<json::value> m_ajeno;
    QList<Entrada> m_entradas;
};

// multiple: one chip per choice, then one per stored text that is not a choice.
class FilaMultiple : public FilaCampo {
    Q_OBJECT
public:
    FilaMultiple(Formulario* form, const Campo& campo);
    void actualizar() override;
    QList<Chip*> chips() const { return m_chips; }

private:
    void alternar(const QString& texto, bool encendido);
    QStringList guardados() const;

    Caja* m_caja;
    QWidget* m_zona;
    Flujo* m_flujo;
    QList<Chip*> m_chips;
};

// personas: the insured persons with their buttons, and "Añadir asegurado".
class FilaPersonas : public FilaCampo {
    Q_OBJECT
public:
    FilaPersonas(Formulario* form, const Campo& campo);
    void actualizar() override;

private:
    Caja* m_caja;
    QWidget* m_lineas;
    QVBoxLayout* m_capaLineas;
};

// seccion: a heading with a rule.
class FilaSeccion : public FilaCampo {
    Q_OBJECT
public:
    FilaSeccion(Formulario* form, const Campo& campo);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
};
