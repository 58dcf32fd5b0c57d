#pragma once

#include "datos/registro.h"

#include <QDate>
#include <QHash>
#include <QScrollArea>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QTextLayout;
class QToolButton;
class QVBoxLayout;

// The lines of a card's text, laid out once per width and painted. Each paragraph is a run of
// pieces in their own font and colour that wraps as a whole. (A word-wrapped rich-text label was
// laid out several times per card whenever a file opened.)
class TextoTarjeta : public QWidget {
    Q_OBJECT
public:
    struct Trozo {
        QString texto;
        QFont fuente;
        QColor color;
    };
    explicit TextoTarjeta(QList<QList<Trozo>> parrafos, QWidget* padre = nullptr);
    ~TextoTarjeta() override;

    const QList<QList<Trozo>>& parrafos() const { return m_parrafos; }
    // The text of paragraph i, its pieces joined.
    QString texto(int i) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // Lays the paragraphs out at that width; kept until another width is asked for.
    void disponer(int ancho) const;

    QList<QList<Trozo>> m_parrafos;
    mutable std::vector<std::unique_ptr<QTextLayout>> m_capas;
    mutable int m_anchoDispuesto = -1;
    mutable int m_alto = 0;
    mutable QHash<int, int> m_altos; // height by width
};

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
    TextoTarjeta* texto() const { return m_texto; }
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
    TextoTarjeta* m_texto = nullptr;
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
