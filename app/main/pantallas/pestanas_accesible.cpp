/*
 * Describes the painted tabs to assistive technology as a tab list, since they are not widgets of
 * their own. Elements are indexes into the strip's m_elementos, read afresh at each call, so they
 * hold only until fijar rebuilds the list. fijar then calls avisarPestanas to renew the elements
 * and announce the current one.
 */
#include "main/pantallas/pestanas_accesible.h"

#include "comun/pantallas/accesible_pintado.h"
#include "main/pantallas/pestanas.h"
#include "marco/nav.h"

#include <QAccessibleActionInterface>
#include <QPointer>

class PestanasAccesible : public AccesiblePintado {
public:
    explicit PestanasAccesible(Pestanas* p)
        : AccesiblePintado(p, QAccessible::PageTabList, QAccessible::PageTab) {}
    Pestanas* tira() const { return static_cast<Pestanas*>(widget()); }
    QString id(int i) const { return tira()->m_elementos[i].pestana.id; }

    int elementos() const override { return int(tira()->m_elementos.size()); }
    QString nombre(int i, int) const override { return tira()->m_elementos[i].pestana.etiqueta; }
    QRect rectElemento(int i, int) const override { return tira()->rectDe(id(i)); }
    int actual() const override {
        for (int i = 0; i < elementos(); ++i)
            if (id(i) == tira()->mostrada()) return i;
        return -1;
    }
    QAccessible::State estado(int i, int k) const override {
        QAccessible::State s = AccesiblePintado::estado(i, k);
        // Scrolled out of the strip's visible part.
        s.offscreen = !rectElemento(i, k).intersects(tira()->zonaPestanas());
        return s;
    }
    void hacer(int i, int, const QString&) override {
        // From the event loop: showing a tab may build a whole screen.
        const QString destino = id(i);
        QMetaObject::invokeMethod(
            tira(), [destino] { Nav::yo().ir(destino); }, Qt::QueuedConnection);
    }
};

void instalarAccesibilidadPestanas() {
    // The static's initialiser runs once, so further strips do not install the factory again.
    static const bool hecho = [] {
        QAccessible::installFactory([](const QString&, QObject* o) -> QAccessibleInterface* {
            if (auto* p = qobject_cast<Pestanas*>(o)) return new PestanasAccesible(p);
            // Null for other objects lets Qt try the remaining factories.
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(hecho);
}

void avisarPestanas(Pestanas* tira) {
    AccesiblePintado::renovar(tira);
    AccesiblePintado* a = AccesiblePintado::de(tira);
    if (a) AccesiblePintado::avisarActual(tira, a->actual());
}
