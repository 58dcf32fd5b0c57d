#pragma once

#include "comun/pantallas/dialogo_papel.h"

struct ResumenCopia;

// The question before a backup copy replaces the agenda: which copy, of when, what it holds, and
// what happens to the agenda there is now. "Cancelar" has the keyboard; "Restaurar" answers yes.
class DialogoRestaurar : public DialogoPapel {
    Q_OBJECT
public:
    DialogoRestaurar(QWidget* contexto, const QString& ruta, const ResumenCopia& resumen, bool conServidor);

    // True only when "Restaurar" was pressed.
    static bool preguntar(QWidget* contexto, const QString& ruta, const ResumenCopia& resumen,
                          bool conServidor);
};
