#pragma once

#include <QPointer>
#include <QWidget>

class Libro;
class Pagina;

// A page of its own over the whole window, on the desk's background: the narrow window's card
// of an address book entry and its open note. It follows the window's size and goes with the
// screen that opened it (the screen deletes it), so that leaving the tab closes it too.
class HojaSuelta : public QWidget {
    Q_OBJECT
public:
    // Takes `pagina`; lies over the window of `sobre`.
    HojaSuelta(QWidget* sobre, Pagina* pagina);
    Pagina* pagina() const { return m_pagina; }
    // Puts another page in place of the one shown (the old one is deleted).
    void cambiarPagina(Pagina* pagina);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void colocar();

    Libro* m_libro = nullptr;
    Pagina* m_pagina = nullptr;
};

// A snack message that stays for one second instead of three.
void avisoBreve(QWidget* cualquiera, const QString& texto);
