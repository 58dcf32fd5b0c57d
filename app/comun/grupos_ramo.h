#pragma once

#include "datos/registro.h"

#include <QHash>
#include <QList>
#include <QString>

// A glyph of the Material Icons font (MaterialIcons-Regular.ttf): its codepoint and its ligature
// name. Screens draw `codigo` with that font; `nombre` keeps the choice readable.
struct IconoMaterial {
    char16_t codigo = 0;
    const char* nombre = "";

    QChar caracter() const { return QChar(codigo); }
    bool operator==(const IconoMaterial& o) const { return codigo == o.codigo; }
};

// One of the seven fixed branch groups. `color` is written "#RRGGBB" (QColor reads it as is).
struct GrupoRamo {
    QString id;
    QString etiqueta;
    IconoMaterial icono;
    QString color;
};

// The seven groups in tab order; the last one, "otros", is the fallback.
const QList<GrupoRamo>& gruposRamo();

// Lower case with the Spanish accents folded (ñ stays); nothing trimmed.
QString normalizar(const QString& texto);
// The group that follows from the words of a branch name alone.
QString grupoPorNombre(const QString& nombre);
// The group of a branch: the settings override when it names a group, else the name rule.
QString grupoDe(const QString& ramo);
// The settings' overrides (branch name to group id) as they are now, and the group of a branch
// under some overrides: what `grupoDe` does, without its shared caches, for another thread.
QHash<QString, QString> gruposElegidos();
QString grupoSegun(const QHash<QString, QString>& elegidos, const QString& ramo);
// The table entry with that id, or "otros".
const GrupoRamo& grupoPorId(const QString& id);
QString grupoPoliza(const Registro& poliza);
bool esAuto(const Registro& poliza);
// The icon of one branch name (finer than the group's; overrides are not looked at).
IconoMaterial iconoRamo(const QString& ramo);

namespace iconos {
inline constexpr IconoMaterial coche{0xe531, "directions_car"};
inline constexpr IconoMaterial moto{0xe9f9, "two_wheeler"};
inline constexpr IconoMaterial camion{0xe558, "local_shipping"};
inline constexpr IconoMaterial casa{0xe88a, "home"};
inline constexpr IconoMaterial edificio{0xea40, "apartment"};
inline constexpr IconoMaterial tienda{0xea12, "storefront"};
inline constexpr IconoMaterial oficina{0xe0af, "business"};
inline constexpr IconoMaterial corazon{0xe87e, "favorite_border"};
inline constexpr IconoMaterial hospital{0xe548, "local_hospital"};
inline constexpr IconoMaterial herido{0xe6da, "personal_injury"};
inline constexpr IconoMaterial loto{0xeb4c, "spa"};
inline constexpr IconoMaterial mazo{0xe90e, "gavel"};
inline constexpr IconoMaterial huella{0xe91d, "pets"};
inline constexpr IconoMaterial avion{0xe539, "flight"};
inline constexpr IconoMaterial escudo{0xe9e0, "shield"};
} // namespace iconos
