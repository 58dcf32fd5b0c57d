#pragma once

#include "seguros/textos_polizas.h"

#include <QColor>
#include <QWidget>
#include <functional>

// One filter drop-down of the policy tabs: a rounded box showing the entry of the current value
// (the first entry when the value is empty, the value itself when it is not among the keys),
// outlined light blue at rest and in the page colour while its filter is on. A click (or
// Enter/Space) opens the entries as a menu, with the value last when it is not among them;
// choosing one runs the action with its key.
class Desplegable : public QWidget {
    Q_OBJECT
public:
    Desplegable(const QColor& color, std::function<void(const QString&)> accion, QWidget* padre = nullptr);

    // New entries and value; `activo` says whether the value is a filter in force.
    void fijar(const Entradas& entradas, const QString& actual, bool activo);
    const Entradas& entradas() const { return m_entradas; }
    // What the menu offers: the entries, and the value when it is not among them.
    Entradas entradasMenu() const;
    QString actual() const { return m_actual; }
    QString textoMostrado() const;
    bool activo() const { return m_activo; }
    QColor colorBorde() const;

    // Opens the menu and runs the action with the chosen key, if any.
    void abrir();
    // As if the entry with that key had been chosen.
    void elegir(const QString& clave);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QColor m_color;
    std::function<void(const QString&)> m_accion;
    Entradas m_entradas;
    QString m_actual;
    bool m_activo = false;
    bool m_encima = false;
};
