#pragma once

#include "seccion_agenda/celda_mes.h"

#include <QDate>
#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

class Temporizador;

// The month grid: the weekday initials and six weeks of cells from the Monday on or before the
// 1st. A click on a cell runs the given action (once it is sure that no second click follows);
// a double click opens a new appointment on that day.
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

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void actualizar();
    void clicSimple();
    void pintarCelda(QPainter& p, const CeldaMes& c, const QRect& r) const;
    QPixmap fondo(const CeldaMes& c, const QSize& tam, qreal escala) const;

    QDate m_mes;
    QDate m_elegido;
    std::function<void(const QDate&)> m_alTocar;
    QList<CeldaMes> m_celdas;
    int m_pulsada = -1;
    int m_pendiente = -1;
    std::unique_ptr<Temporizador> m_esperaDoble;
    mutable QHash<QString, QPixmap> m_fondos;
};
