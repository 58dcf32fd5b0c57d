#pragma once

#include <QScrollArea>
#include <functional>

// The letter index of the clients' list: a column 26 wide of 27 cells, "A" to "N", "Ñ", "O" to
// "Z", the selected one filled in the clients' colour. Each cell is the available height / 27,
// held between 12 and 26; the column scrolls when even the smallest cells do not fit.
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

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QString m_seleccion;
    std::function<void(const QString&)> m_alTocar;
};
