#pragma once

#include "datos/registro.h"

#include <QDate>
#include <QScrollArea>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

// One policy card: the frame in the group's colour, the branch icon, three lines of text (a tap
// opens the editor) and the buttons to open the policy's page, edit it and delete it.
class Tarjeta : public QWidget {
    Q_OBJECT
public:
    // `diasAviso`: how many days ahead a renewal shows as near (the setting, read once per list).
    Tarjeta(RegistroPtr poliza, const QDate& hoy, int diasAviso, QWidget* padre = nullptr);

    const RegistroPtr& poliza() const { return m_poliza; }
    bool anulada() const { return m_anulada; }
    QColor colorBorde() const { return m_borde; }
    QLabel* texto() const { return m_texto; }
    QToolButton* boton(const QString& tooltip) const;
    void editar();
    void eliminar();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    RegistroPtr m_poliza;
    bool m_anulada = false;
    QColor m_borde;
    QLabel* m_texto = nullptr;
};

// The client's policies as cards, the total of the premiums in force and the latest
// appointments; a scrolling column that starts right of the margin line.
class SegurosCliente : public QScrollArea {
    Q_OBJECT
public:
    explicit SegurosCliente(RegistroPtr cliente, QWidget* padre = nullptr);
    // Makes the cards again, unless the policies, the appointments shown, the settings and the day
    // are those they were made from (records are replaced, never changed, when edited).
    void refrescar();

    QList<Tarjeta*> tarjetas() const;
    // The total line; null when not shown.
    QLabel* total() const { return m_total; }
    QLabel* sinSeguros() const { return m_sinSeguros; }
    // The appointment lines, latest first.
    QList<QWidget*> lineasCitas() const { return m_citas; }

private:
    QString m_id;
    QWidget* m_columna = nullptr;
    QVBoxLayout* m_capa = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_sinSeguros = nullptr;
    QList<QWidget*> m_citas;
    // What the cards shown were made from.
    QList<RegistroPtr> m_polizasVistas;
    QList<RegistroPtr> m_citasVistas;
    RegistroPtr m_configVista;
    QDate m_diaVisto;
};
