#pragma once

// The boundary between the program and its window library (data/ventana.so): plain C, like the
// application's. The program loads it only after it has started reading the agenda, so that the
// window's own libraries (Qt Gui, Qt Widgets and what they bring) load while the file is read.

#include "motor/abi_app.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AGENDA_SIMBOLO_VENTANA "agenda_ventana_ejecutar"

// Runs the window until it is closed and gives the program's exit code: 0 when the window was
// closed, 1 when the window, the engine or the application's view could not be made. `argv` must
// live until it returns. `inicioMs` is the monotonic clock (QElapsedTimer's reference) when the
// program started, for the time of the first frame.
typedef int (*AgendaVentanaC)(int argc, char** argv, int64_t inicioMs);

#ifdef __cplusplus
}
#endif
