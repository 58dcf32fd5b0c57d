#pragma once

#include <functional>

// The application's start, in its fixed order, up to the moment the window may be shown:
// 1. `iniciarEscritorio` (desktop services first, so that a drop is never missed);
// 2. the Spanish date data (the default locale);
// 3. the store loaded from the local file, waited for (it also starts the minute timer and a
//    first synchronisation pass, without waiting for that).
// The caller shows the window afterwards.
void prepararArranque(const std::function<void()>& iniciarEscritorio = {});
