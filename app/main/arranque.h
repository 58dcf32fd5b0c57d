#pragma once

#include <functional>

// The application's start, in its fixed order, up to the moment the window may be shown:
// 0. the agenda taken for this program (`InstanciaUnica`), which then answers later starts;
//    throws when another copy of the program holds it;
// 1. `iniciarEscritorio` (desktop services first, so that a drop is never missed);
// 2. the Spanish date data (the default locale);
// 3. `mientrasSeLee`: what does not need the agenda (making the window), while the local file may
//    still be being read on another core;
// 4. the store loaded from the local file, waited for (it also starts the minute timer and a
//    first synchronisation pass, without waiting for that); `alCrecer` is called each time the
//    records read so far were added, while the rest is still being read (see `Almacen::cargar`).
// The caller shows the window afterwards.
void prepararArranque(const std::function<void()>& iniciarEscritorio = {},
                      const std::function<void()>& mientrasSeLee = {},
                      const std::function<void()>& alCrecer = {});

// Called as early as the program can, before the window system is set up: starts reading the
// local file on another core, so that the load of step 3 mostly only waits for what is left.
void precargarArranque();

// The start-up is over (the first frame is up, or the program is closing): what it set up for
// itself goes back to the usual settings. Harmless when repeated.
void terminarArranque();
