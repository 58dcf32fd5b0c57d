#pragma once

#include <QColor>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;
class TituloBarra;

// The top bar: the book icon and the title, the global client search (not when narrow) and the
// synchronisation indicator. The text typed in its search field is its own and lasts as long as
// the bar, also while the field is hidden.
class Barra : public QWidget {
    Q_OBJECT
public:
    explicit Barra(QWidget* padre = nullptr);

    void fijarEstrecho(bool estrecho);
    bool estrecho() const { return m_estrecho; }
    int alto() const;
    // Shows the store's synchronisation state in the indicator.
    void actualizarIndicador();
    // Puts the keyboard focus in the search field (nothing when narrow).
    void enfocarBusqueda();
    // Shows the search of the navigation, typed here or in the clients tab: there is one search,
    // and the field never keeps a text that is no longer searched for. Blanks being typed between
    // words stay.
    void seguirBusqueda();

    QLineEdit* campoBusqueda() const { return m_busqueda; }
    QAction* accionBorrar() const { return m_borrar; }
    QToolButton* indicador() const { return m_indicador; }
    // The lasting warning that the agenda cannot be saved; hidden while saves succeed.
    QToolButton* avisoGuardado() const { return m_avisoGuardado; }
    // Shows or hides that warning from the store's last save.
    void actualizarAvisoGuardado();
    // The title's widget (its text is cut to the room it gets).
    QWidget* titulo() const;
    QColor colorIndicador() const { return m_colorIndicador; }

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The title shows whole or not at all: beside the search there is not always room for it,
    // and a cut "Agend…" reads worse than the book alone (its tooltip names the program).
    void ajustarTitulo();
    void aplicarEstrecho();
    void alEditar(const QString& texto);
    void borrar();

    bool m_estrecho = false;
    QLabel* m_libro;
    TituloBarra* m_titulo;
    QLineEdit* m_busqueda;
    QAction* m_borrar;
    QToolButton* m_indicador;
    QToolButton* m_avisoGuardado;
    QString m_claveIndicador;
    QColor m_colorIndicador;
};
