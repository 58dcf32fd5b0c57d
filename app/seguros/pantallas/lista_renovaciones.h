#pragma once

#include "comun/pantallas/lista_pintada.h"
#include "seguros/periodos_renovacion.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <functional>
#include <vector>

// One line of the renewal pages and of the portfolio summary.
struct LineaRenovaciones {
    enum class Tipo {
        nota,       // a small grey line in the text column
        vacio,      // a placeholder in italic grey
        titulo,     // a bold line in `color`, with an optional text button (`valor`) at its end
        cifra,      // an icon in the margin, a label and a value at the end
        renovacion, // one renewal: `filaRenovacion`
    };
    Tipo tipo = Tipo::nota;
    QString texto;
    QString valor;
    char32_t glifo = 0;
    int tamGlifo = 20;
    QColor color;
    QColor colorTexto;
    int tamValor = 15;
    int pesoValor = QFont::Bold;
    std::function<void()> accion; // a tap on the line (cifra) or on its button (titulo)
    Renovacion renovacion;
    bool conCheck = true;
};

// One renewal as a ruled line: with its check box in the margin, or the branch's icon.
LineaRenovaciones filaRenovacion(const Renovacion& r, bool conCheck = true);

// What a list shows: lines, and runs of renewal lines kept as the renewals themselves, so that a
// period of thousands of renewals builds a line only for those painted or touched.
class ContenidoRenovaciones {
public:
    void poner(LineaRenovaciones l);
    void poner(QList<Renovacion> renovaciones, bool conCheck = true);
    int cuantas() const { return int(m_total); }

    // One line, or a run of renewal lines starting at line `inicio`.
    struct Tramo {
        qsizetype inicio = 0; // its first line
        LineaRenovaciones linea;
        QList<Renovacion> renovaciones;
        bool seguidas = false; // a run of renewals rather than one line
    };
    const std::vector<Tramo>& tramos() const { return m_tramos; }

private:
    std::vector<Tramo> m_tramos;
    qsizetype m_total = 0;
};

// A page of such lines, painted. A renewal line is two ruled lines high, every other one.
// Tapping a renewal's check box marks it handled (or not); tapping the rest of the line opens
// the client's file when the client exists.
class ListaRenovaciones : public ListaPintada {
    Q_OBJECT
public:
    explicit ListaRenovaciones(QWidget* padre = nullptr);

    void fijar(ContenidoRenovaciones contenido, const QDate& hoy, bool conservar);
    void fijar(const QList<LineaRenovaciones>& lineas, const QDate& hoy, bool conservar);
    // Line i, 0 <= i < numeroFilas().
    const LineaRenovaciones& linea(int i) const;
    // The texts of renewal line i (worked out now if needed).
    const TextoFilaRenovacion& texto(int i) const;
    // Where line i's check box is, in the line's coordinates.
    static QRect rectCasilla();
    // The button of a title line, for a line `ancho` wide.
    QRect rectBoton(int i, int ancho) const;

    QString textoFila(int i) const override;
    // A renewal line stands for its client's file, not for its check box.
    int destinoPrincipal(int i) const override { return int(destinosFila(i).size()) - 1; }

protected:
    void pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const override;
    bool tocable(int i, const QPoint& enFila) const override;
    void tocar(int i, const QPoint& enFila) override;
    QList<QRect> destinos(int i, int ancho) const override;
    QString ayuda(int i, const QPoint& enFila) const override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int alto(const LineaRenovaciones& l, int ancho) const;
    void medir(bool conservar);
    void pintarRenovacion(QPainter& p, int i, const QRect& r, bool encima) const;

    ContenidoRenovaciones m_contenido;
    mutable QHash<int, LineaRenovaciones> m_hechas; // lines of the runs, made when first asked for
    QDate m_hoy;
    int m_anchoMedido = -1;
    mutable QHash<int, TextoFilaRenovacion> m_textos;
};
