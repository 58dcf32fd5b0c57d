#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class Temporizador;

// A short message at the bottom of the window, for 3 seconds. A new message replaces the one
// shown. `cualquiera` is any widget of the window; without one the text goes to the debug log.
void aviso(QWidget* cualquiera, const QString& texto);

// The snack itself, a child of the window it speaks in.
class Aviso : public QWidget {
    Q_OBJECT
public:
    Aviso(QWidget* ventana, const QString& texto);
    ~Aviso() override;
    QString texto() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void colocar();

    QLabel* m_etiqueta;
    std::unique_ptr<Temporizador> m_temporizador;
};
