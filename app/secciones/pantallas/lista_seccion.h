#pragma once

#include "comun/pantallas/lista_pintada.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// A piece of text of a line, in one of the few faces of the office sections.
struct Trozo {
    enum class Letra { normal, negrita, seminegrita, pequena, pequenaNegrita, cursiva };
    Trozo(QString t = {}, Letra l = Letra::normal, QColor c = {}, bool tachar = false)
        : texto(std::move(t)), letra(l), color(c), tachado(tachar) {}
    QString texto;
    Letra letra = Letra::normal;
    QColor color;
    bool tachado = false;
};

// One line of an office section's list, described rather than built from widgets: the margin
// (a mark, a text or a check box), the content lines (each on its own ruled line), the right
// end (right-aligned, one text per ruled line, or a small button), a tint, and what clicks do.
struct LineaSeccion {
    enum class Margen { nada, glifo, texto, casilla };
    Margen margen = Margen::nada;
    char32_t glifo = 0;
    QString textoMargen;
    QColor colorMargen;
    bool marcada = false;       // the check box
    QList<QList<Trozo>> lineas; // content, one list of pieces per ruled line
    QList<Trozo> extremo;       // right end, one piece per ruled line
    char32_t botonExtremo = 0;  // a button at the right end instead of texts...
    QString ayudaBoton;         // ...with this tooltip
    std::function<void()> alBoton;
    QColor tinte;                  // invalid: none
    bool vacio = false;            // the italic grey line of an empty page (indented, inert)
    std::function<void()> alTocar; // the line outside its box or button
    std::function<void(bool)> alMarcar;

    // Every text of the line, for searching and tests: the margin's, the content's (lines
    // joined by "\n") and the right end's, separated by " | ".
    QString textoPlano() const;
};

// The list of an office section's page. Only the lines in view are made and painted: the screen
// gives how many ruled lines each takes and a maker for a line, asked when it is first shown.
class ListaSeccion : public ListaPintada {
    Q_OBJECT
public:
    explicit ListaSeccion(QWidget* padre = nullptr);

    using Hacedor = std::function<LineaSeccion(int)>;
    void fijar(std::vector<int> lineas, Hacedor hacer, bool conservar);
    // Lines made beforehand (short lists).
    void fijar(QList<LineaSeccion> filas, bool conservar);
    const LineaSeccion& fila(int i) const;

    // Where the check box, the right-end button and the content of line i are, in viewport
    // coordinates.
    QRect rectCasilla(int i) const;
    QRect rectBoton(int i) const;
    QPoint puntoContenido(int i) const;

    QString textoFila(int i) const override;
    QString nombreDestino(int i, int k) const override;
    int destinoPrincipal(int i) const override;

protected:
    void pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const override;
    bool tocable(int i, const QPoint& enFila) const override;
    void tocar(int i, const QPoint& enFila) override;
    QString ayuda(int i, const QPoint& enFila) const override;
    QList<QRect> destinos(int i, int ancho) const override;

private:
    enum class Zona { nada, casilla, boton, fila };
    Zona zonaEn(int i, const QPoint& enFila) const;
    static QRect casillaEnFila();
    QRect botonEnFila(int ancho) const;

    Hacedor m_hacer;
    mutable std::vector<std::optional<LineaSeccion>> m_filas;
};
