#pragma once

#include "comun/pantallas/lista_pintada.h"
#include "datos/registro.h"
#include "seguros/datos_ficha.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

// The lines of a card's text, laid out per width and painted. Each paragraph is a run of pieces in
// their own font and colour that wraps as a whole. The pieces are shaped once: another width only
// breaks the same glyphs into other lines.
class TextoTarjeta {
public:
    struct Trozo {
        QString texto;
        QFont fuente;
        QColor color;
    };
    explicit TextoTarjeta(QList<QList<Trozo>> parrafos);
    ~TextoTarjeta();
    TextoTarjeta(const TextoTarjeta&) = delete;
    TextoTarjeta& operator=(const TextoTarjeta&) = delete;

    const QList<QList<Trozo>>& parrafos() const { return m_parrafos; }
    // The text of paragraph i, its pieces joined.
    QString texto(int i) const;
    // The height of every line at that width.
    int alto(int ancho) const;
    // Paints the lines at that width, their top left corner at `origen`.
    void pintar(QPainter& p, const QPointF& origen, int ancho) const;

private:
    void disponer(int ancho) const;

    QList<QList<Trozo>> m_parrafos;
    mutable std::vector<std::unique_ptr<QTextLayout>> m_capas;
    mutable int m_anchoDispuesto = -1;
    mutable QHash<int, int> m_altos; // height by width
};

// What one policy card shows: the frame in the group's colour, the branch icon, three lines of
// text (a tap opens the editor) and the actions to open the policy's page, edit it and delete it.
// Cards are painted by the list that holds them.
class Tarjeta {
public:
    // `diasAviso`: how many days ahead a renewal shows as near (the setting, read once per list).
    Tarjeta(RegistroPtr poliza, const QDate& hoy, int diasAviso);

    const RegistroPtr& poliza() const { return m_poliza; }
    bool anulada() const { return m_anulada; }
    QColor colorBorde() const { return m_borde; }
    char32_t icono() const { return m_icono; }
    const TextoTarjeta* texto() const { return m_texto.get(); }
    // The tooltips of the card's actions, in their order: the link, edit, delete.
    const QStringList& acciones() const { return m_acciones; }

private:
    RegistroPtr m_poliza;
    bool m_anulada = false;
    QColor m_borde;
    char32_t m_icono = 0;
    // Shared with the cards of the same policy, day and setting made before: a file opened again
    // finds its texts shaped and laid out.
    std::shared_ptr<const TextoTarjeta> m_texto;
    QStringList m_acciones;
};

// The client's policies as cards, the total of the premiums in force and the latest
// appointments: one painted column right of the margin line. Only what is in view is painted, and
// no widget is made per card; Tab enters the column, the arrows go from one action to the next
// and Enter runs it.
class SegurosCliente : public ListaPintada {
    Q_OBJECT
public:
    explicit SegurosCliente(RegistroPtr cliente, QWidget* padre = nullptr);
    // Makes the cards again, unless the policies, the appointments shown, the settings and the day
    // are those they were made from (records are replaced, never changed, when edited).
    void refrescar();

    // Shared, so that one held stays whole when the list is made again.
    QList<std::shared_ptr<const Tarjeta>> tarjetas() const { return m_tarjetas; }
    // The total line; empty when not shown.
    QString total() const { return m_total; }
    // The line shown instead of the cards; empty when there are cards.
    QString sinSeguros() const;
    // The appointment lines, latest first.
    QStringList lineasCitas() const;

    // Where a card's text, a card's action (by its tooltip) and an appointment line are now, in the
    // viewport's coordinates; null when there is none.
    QRect rectTexto(int tarjeta) const;
    QRect rectAccion(int tarjeta, const QString& ayuda) const;
    QRect rectCita(int cita) const;

    void editar(const std::shared_ptr<const Tarjeta>& t);
    void eliminar(const std::shared_ptr<const Tarjeta>& t);

    QString textoFila(int i) const override;
    QString nombreDestino(int i, int k) const override;
    bool conEliminar(int i) const override { return m_filas[size_t(i)].tipo == Tipo::tarjeta; }
    void eliminarFila(int i) override;

protected:
    void pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const override;
    bool tocable(int i, const QPoint& enFila) const override;
    void tocar(int i, const QPoint& enFila) override;
    QString ayuda(int i, const QPoint& enFila) const override;
    QList<QRect> destinos(int i, int ancho) const override;
    void resizeEvent(QResizeEvent* e) override;

private:
    enum class Tipo { tarjeta, vacio, total, titulo, cita };
    struct Fila {
        Tipo tipo;
        int indice; // of the card or the appointment
    };
    // The card's own rectangle and its parts, in the coordinates of its line.
    struct Piezas {
        QRect caja, icono, texto;
        QRect acciones[3];
    };
    Piezas piezas(const Tarjeta& t, int ancho) const;
    // The lines' heights for the viewport's width; `siempre` also when the width is the same.
    void colocar(bool siempre);
    int filaDe(Tipo tipo, int indice) const;

    QString m_id;
    std::vector<Fila> m_filas;
    QList<std::shared_ptr<const Tarjeta>> m_tarjetas;
    QList<RegistroPtr> m_citas;
    QStringList m_textosCitas;
    QString m_total;
    int m_anchoColocado = -1;
    // What the cards shown were made from.
    bool m_hecho = false;
    QList<RegistroPtr> m_polizasVistas;
    RegistroPtr m_configVista;
    QDate m_diaVisto;
};
