#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class Temporizador;

// A short message at the bottom of the window, for 3 seconds. A new message replaces the one
// shown. `cualquiera` is any widget of the window; without one the text goes to the debug log.
void aviso(QWidget* cualquiera, const QString& texto);
// The same with an action: a button `accion` in the message, and Ctrl+Z while it shows, run
// `alPulsar` once and close the message. Once the message is gone (its 3 seconds are over, or
// another one replaced it) the action can no longer run.
void aviso(QWidget* cualquiera, const QString& texto, const QString& accion, std::function<void()> alPulsar);

// The snack itself, a child of the window it speaks in.
class Aviso : public QWidget {
    Q_OBJECT
public:
    Aviso(QWidget* ventana, const QString& texto);
    ~Aviso() override;
    QString texto() const;
    // Adds the action button; the message then takes the mouse.
    void ponerAccion(const QString& accion, std::function<void()> alPulsar);
    // The action button, or null.
    QPushButton* boton() const { return m_boton; }
    // Runs the action (once) and closes the message; nothing without an action.
    void ejecutarAccion();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void colocar();

    QLabel* m_etiqueta;
    QPushButton* m_boton = nullptr;
    std::function<void()> m_accion;
    std::unique_ptr<Temporizador> m_temporizador;
};
