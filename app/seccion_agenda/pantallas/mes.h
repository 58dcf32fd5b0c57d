#pragma once

#include "seccion_agenda/celda_mes.h"

#include <QDate>
#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

class Temporizador;

// One line of a cell under the day's number.
struct LineaCelda {
    enum class Tipo { renovaciones, aniversario, cita, mas };
    Tipo tipo;
    QString texto;
};

// The month grid: the weekday initials and six weeks of cells from the Monday on or before the
// 1st. A click on a cell runs the given action (once it is sure that no second click follows);
// a double click opens a new appointment on that day. The keyboard moves a ring over the cells
// (the arrows by day and by week, Home and End to the month's ends) and Enter runs the action of
// its cell; screen readers see the cells as a list of days named with what they show.
class Mes : public QWidget {
    Q_OBJECT
public:
    Mes(const QDate& mes, const QDate& elegido, std::function<void(const QDate&)> alTocar,
        QWidget* padre = nullptr);
    ~Mes() override;

    QDate mes() const { return m_mes; }
    QDate elegido() const { return m_elegido; }
    void fijar(const QDate& mes, const QDate& elegido);
    // The same month again from the store.
    void refrescar();
    const QList<CeldaMes>& celdas() const { return m_celdas; }
    QRect rectCelda(int i) const;
    int celdaEn(const QPoint& p) const;
    // The lines that a cell with room for `caben` lines under its number shows: all of them when
    // they fit; otherwise the last line that fits says "+N más", N counting all that is left out
    // (each renewal and each appointment), so that a full cell never hides that it is full.
    static QList<LineaCelda> lineasVisibles(const CeldaMes& c, int caben);
    // How many lines fit under the number in cell i as laid out now.
    int lineasQueCaben(int i) const;
    // Cell i as read aloud: the long date, "hoy", and what it lists.
    QString textoCelda(int i) const;
    // The cell the keyboard is on; -1 before the keyboard came in.
    int foco() const { return m_foco; }
    void fijarFoco(int i);
    void tocarCelda(int i);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void actualizar();
    void clicSimple();
    void pintarCelda(QPainter& p, const CeldaMes& c, const QRect& r, int caben) const;
    QPixmap fondo(const CeldaMes& c, const QSize& tam, qreal escala) const;

    QDate m_mes;
    QDate m_elegido;
    std::function<void(const QDate&)> m_alTocar;
    QList<CeldaMes> m_celdas;
    int m_pulsada = -1;
    int m_pendiente = -1;
    int m_foco = -1;
    std::unique_ptr<Temporizador> m_esperaDoble;
    mutable QHash<QString, QPixmap> m_fondos;
};
