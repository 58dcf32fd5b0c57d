#pragma once

// The boundary between the engine layer and the application library (data/app.so). Plain C:
// only bytes and UTF-8 texts cross it, each copied by whoever receives it, so that no object of
// one side is ever owned or freed by the other. The one exception is the root view that the
// entry gives back: a widget without parent that the engine puts into the window.

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define AGENDA_EXPORTA __declspec(dllexport)
#else
#define AGENDA_EXPORTA __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define AGENDA_ABI_VERSION 1
#define AGENDA_SIMBOLO_INICIAR "agenda_app_iniciar"
#define AGENDA_SIMBOLO_CERRAR "agenda_app_cerrar"
// Optional: the program calls it first of all, before the window system exists.
#define AGENDA_SIMBOLO_TOMAR "agenda_app_tomar"

// Receives the reply to one message; `destino` is the asker's. The bytes are only valid during
// the call, so the receiver copies them. Called at most once, before the sending call returns.
typedef void (*AgendaResponderC)(void* destino, const uint8_t* datos, size_t n);

// A handler of one channel: gets one message and may answer it through `responder`.
typedef void (*AgendaManejadorC)(void* datosManejador, const uint8_t* datos, size_t n,
                                 AgendaResponderC responder, void* destino);

// The engine's messenger, as the application sees it.
typedef struct AgendaMensajeroC {
    void* contexto;
    // Delivers a message to the engine side's handler of `canal` (UTF-8, zero-terminated) and
    // waits for it. Gives 1 when a handler took the message, 0 when nothing listens there.
    int (*enviar)(void* contexto, const char* canal, const uint8_t* datos, size_t n,
                  AgendaResponderC responder, void* destino);
    // Installs the application's handler of `canal`; a null `manejador` removes it. The handler
    // and its data must stay valid until they are replaced or removed.
    void (*registrar)(void* contexto, const char* canal, AgendaManejadorC manejador, void* datosManejador);
} AgendaMensajeroC;

// What the entry receives. Everything here is only valid during the call, except `mensajero`,
// which lives until the engine has called AGENDA_SIMBOLO_CERRAR.
typedef struct AgendaArranqueC {
    int version; // AGENDA_ABI_VERSION
    int argc;    // the program's arguments after its name, UTF-8
    const char* const* argv;
    const char* carpetaAssets; // UTF-8
    const AgendaMensajeroC* mensajero;
} AgendaArranqueC;

// Starts the application; gives its root view (a QWidget* without parent, now owned by the
// engine), or null when the application cannot start.
typedef void* (*AgendaIniciarC)(const AgendaArranqueC* arranque);

// Called first of all, before anything reads or writes the agenda: takes the user's agenda for
// this program. Gives 1 when the program goes on; 0 when another copy of the program has it and
// was asked to bring its window to the front (the program then ends with 0); -1 when another
// process holds it and neither lets go nor answers (the program ends with 1).
typedef int (*AgendaTomarC)(void);

// The window is closing: the application finishes what must outlive it (the local file is
// written and waited for) and stops using the messenger. The root view still exists.
typedef void (*AgendaCerrarC)(void);

#ifdef __cplusplus
}
#endif
