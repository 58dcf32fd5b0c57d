#pragma once

#include "datos/registro.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QScrollArea>
#include <functional>

class QToolButton;

// Opens the entry editor over `contexto`: the entry `r`, or a new one when null. Gives the saved
// record, `r` unchanged when the editor is dismissed, and null after a deletion.
RegistroPtr editarContacto(QWidget* contexto, const RegistroPtr& r = nullptr);

// The card of an address book entry: one line per value that is not blank (a click copies it
// and says so for a second), then its latest calls.
class FichaContacto : public ListaSeccion {
    Q_OBJECT
public:
    explicit FichaContacto(QWidget* padre = nullptr);
    // Shows the card of `r` (nothing when null).
    void mostrar(const RegistroPtr& r);
};

// The letter index: "A" to "Z" with "Ñ", and "#". A click chooses a letter; clicking the chosen
// one again clears the choice.
class Abecedario : public QScrollArea {
    Q_OBJECT
public:
    Abecedario(const QString& elegida, std::function<void(const QString&)> alElegir,
               QWidget* padre = nullptr);
    void fijarElegida(const QString& letra);
    QString elegida() const { return m_elegida; }
    QToolButton* boton(const QString& letra) const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void pintarBotones();
    void medir();

    QString m_elegida;
    std::function<void(const QString&)> m_alElegir;
    QList<QToolButton*> m_botones;
};
