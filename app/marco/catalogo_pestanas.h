#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One tab of the diary. Its screen is made by the factory registered for `id` on the widget side
// (marco/pantallas/pantalla_pestana.h), given the desk's `ancho` flag.
struct Pestana {
    QString id;
    QString etiqueta;
    char32_t icono = 0; // code point of the icon font (comun/glifos.h)
    quint32 color = 0;  // 0xRRGGBB
};

// Every tab, in the order of the strip: the sections, one policies tab per branch group, the
// optional office tabs and the settings last.
const QList<Pestana>& todasLasPestanas();
// The tabs that are always visible; the rest show only when the setting "pestanasExtra" names them.
const QStringList& fijas();

// The visible tabs in catalogue order, for the given "pestanasExtra" (unknown names ignored).
QList<Pestana> pestanasVisibles(const QStringList& extra);
// Same, with the store's current settings.
QList<Pestana> pestanasVisibles();

// The tab to show for `actual` (Nav's current tab): the visible tab with that id, otherwise the
// first visible one. `actual` itself stays as it is, so a tab hidden and shown again comes back.
Pestana pestanaMostrada(const QList<Pestana>& visibles, const QString& actual);
