#pragma once

#include <functional>

// The application's start, in its fixed order, up to the moment the window may be shown:
// 0. the agenda taken for this program (`InstanciaUnica`), which then answers later starts;
//    throws when another copy of the program holds it;
// 1. the local file starts being read on another thread (`Almacen::precargar`);
// 2. `iniciarEscritorio` (desktop services first, so that a drop is never missed);
// 3. the Spanish date data (the default locale);
// 4. `mientrasSeLee`: what does not need the agenda (making the window), while the file is read;
// 5. the store loaded from that read, taken whole once it is over (it also starts the minute
//    timer and a first synchronisation pass, without waiting for that).
// The caller shows the window afterwards.
void prepararArranque(const std::function<void()>& iniciarEscritorio = {},
                      const std::function<void()>& mientrasSeLee = {});
