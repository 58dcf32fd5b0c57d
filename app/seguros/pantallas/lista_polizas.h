#pragma once

#include "comun/pantallas/lista_pintada.h"
#include "seguros/textos_polizas.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <functional>
#include <optional>

// The lines of a policy tab, painted: motor policies three ruled lines high (plate, client, data and
// details), the others two. A line's texts are worked out the first time it is shown.
class ListaPolizas : public ListaPintada {
    Q_OBJECT
public:
    explicit ListaPolizas(QWidget* padre = nullptr);

    struct Datos {
        QList<RegistroPtr> polizas;
        std::vector<char> autos; // by line: a motor policy
        QColor color;            // the page's
        bool conRamo = true;
        std::optional<QString> seleccionada;
        QDate hoy;
        int diasAviso = 30;
    };
    // New lines; the view stays where it was when `conservar`.
    void fijar(Datos datos, bool conservar);
    const QList<RegistroPtr>& polizas() const { return m_datos.polizas; }
    // The texts of line i (worked out now if needed).
    const TextoFilaPoliza& texto(int i) const;
    bool marcada(int i) const;

    std::function<void(const RegistroPtr&)> alTocar;

    QString textoFila(int i) const override { return texto(i).leido(); }

protected:
    void pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const override;
    bool tocable(int i, const QPoint& enFila) const override;
    void tocar(int i, const QPoint& enFila) override;
    QList<QRect> destinos(int i, int ancho) const override;

private:
    Datos m_datos;
    mutable QHash<int, TextoFilaPoliza> m_textos;
};
