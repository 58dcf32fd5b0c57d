// Entry point of the application library, called by the engine layer once it has loaded it.
#include "main/arranque.h"

extern "C" __attribute__((visibility("default"))) int agenda_app_version() { return 1; }
