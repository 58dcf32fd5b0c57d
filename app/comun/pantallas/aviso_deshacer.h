#pragma once

#include <QString>
#include <functional>

class Deshacer;
class QWidget;

// After a deletion: the message `texto` with "Deshacer" (and Ctrl+Z) for its 3 seconds, which
// puts back what `deshecho` recorded and then runs `trasDeshacer` (when given). Nothing when
// nothing was deleted. `ventana` is the window, taken before the deletion: the screen that asked
// is made again on every change of the store.
void avisoDeshacer(QWidget* ventana, const QString& texto, Deshacer deshecho,
                   std::function<void()> trasDeshacer = {});
// Deletes record `id` and says so with `texto`, offering to undo it.
void borrarConDeshacer(QWidget* ventana, const QString& id, const QString& texto);
