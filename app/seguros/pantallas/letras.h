#pragma once

#include <QScrollArea>
#include <functional>

// The letter index of the clients' list: a column 26 wide of 27 cells, "A" to "N", "Ñ", "O" to
// "Z", the selected one filled in the clients' colour. Each cell is the available height / 27,
// held between 12 and 26; the column scrolls when even the smallest cells do not fit.
// Tab reaches it: the arrows, Home and End move a ring from cell to cell, Enter or Space (or the
// letter itself) chooses. Screen readers see a list of the letters, the chosen one selected.
class Letras : public QScrollArea {
    Q_OBJECT
public:
    explicit Letras(std::function<void(const QString&)> alTocar, QWidget* padre = nullptr);

    QString seleccion() const { return m_seleccion; }
    void fijarSeleccion(const QString& letra);
    // Height of one cell for a column of this height.
    static int altoCelda(int disponible);
    // The cell of a letter, in the coordinates of the painted column (widget()).
    QRect rectLetra(const QString& letra) const;
    void tocar(const QString& letra);
    // The cell the keyboard is on (0 for "A"); -1 before the keyboard came in.
    int foco() const { return m_foco; }
    void fijarFoco(int i);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QString m_seleccion;
    int m_foco = -1;
    std::function<void(const QString&)> m_alTocar;
};
