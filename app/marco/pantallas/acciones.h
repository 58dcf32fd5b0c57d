#pragma once

#include "base/json.h"
#include "datos/registro.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

// What one feature's screens offer the others through the frame, so that no feature includes
// another's screens: the feature registers the action when the library loads, the others run it
// by name. What an action gets: the widget it opens over, the record it acts on (may be none)
// and further values.
using Accion =
    std::function<void(QWidget* contexto, const RegistroPtr& registro, const json::object& valores)>;

// The actions there are.
namespace accion {
// The appointment editor, open until it closes: on `registro`, or on a new appointment with
// `valores` over the proposed ones when there is none.
inline constexpr QLatin1String editarCita{"editarCita"};
// Ctrl+P: the screen that holds `contexto` prints what it shows (see PantallaPestana::imprimir),
// or says that it has nothing to print.
inline constexpr QLatin1String imprimir{"imprimir"};
} // namespace accion

// Registers action `id`, replacing any earlier one; gives the one it replaces.
Accion registrarAccion(const QString& id, Accion accion);
// Runs action `id`: false, and nothing done, when no feature registered it.
bool ejecutarAccion(const QString& id, QWidget* contexto, const RegistroPtr& registro = {},
                    const json::object& valores = {});

// Registers an action when the library loads:
//   static const RegistroAccion r(accion::editarCita, [](QWidget* c, const RegistroPtr& r, ...) {...});
struct RegistroAccion {
    RegistroAccion(const QString& id, Accion accion) { registrarAccion(id, std::move(accion)); }
};

// The keyboard shortcuts of the window, as the settings list them: the keys as they are written
// on a keyboard and what they do. The desk makes the shortcuts; buttons name theirs in their
// tooltips with `conAtajo`.
struct Atajo {
    QString teclas;
    QString que;
};
const QList<Atajo>& atajosTeclado();
namespace atajo {
inline constexpr QLatin1String nuevo{"Ctrl+N"};
inline constexpr QLatin1String volver{"Esc"};
} // namespace atajo
// "Nuevo cliente" with keys "Ctrl+N" gives "Nuevo cliente (Ctrl+N)".
QString conAtajo(const QString& texto, const QString& teclas);
