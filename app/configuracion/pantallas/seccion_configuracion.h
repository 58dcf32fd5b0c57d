#pragma once

#include "marco/pantallas/pantalla_pestana.h"

#include <QPointer>

class BloqueCompanias;
class BloqueGeneral;
class Libro;
class PanelSincronizacion;
class QScrollArea;

// The screen of the "configuracion" tab. With room for two pages: "Configuración" with the
// general block on the left, "Compañías y ramos" on the right; otherwise one page "Configuración"
// with both, one after the other. Each page scrolls. The blocks outlive a change of width, so
// the synchronisation panel keeps its fold, its fields and its result line.
class SeccionConfiguracion : public PantallaPestana {
    Q_OBJECT
public:
    explicit SeccionConfiguracion(bool ancho, QWidget* padre = nullptr);
    ~SeccionConfiguracion() override;

    void refrescar() override;
    bool fijarAncho(bool ancho) override;

    bool ancho() const { return m_ancho; }
    Libro* libro() const;
    BloqueGeneral* general() const { return m_general; }
    BloqueCompanias* companias() const { return m_companias; }
    PanelSincronizacion* panel() const;
    // The scrolling list of a page (0 left, 1 right).
    QScrollArea* desplazable(int pagina) const;
    // Scrolls the page that holds it until the synchronisation panel is in view.
    void mostrarPanel();

private:
    void construir();

    bool m_ancho;
    BloqueGeneral* m_general;
    BloqueCompanias* m_companias;
    QPointer<Libro> m_libro;
    QList<QPointer<QScrollArea>> m_desplazables;
};
