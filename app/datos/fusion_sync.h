#pragma once

#include "datos/registro.h"

// Which version of a record stays when the service sends one: the merge rule of a pass, on its
// own so that it can be read, and tested, apart from the store and the network.
enum class Gana { local, entrante };

// `local` is the store's record with the identifier of `entrante`, null when there is none.
// - No local record: the incoming one.
// - A local change not yet accepted (dirty) with a higher stamp: the local one; it goes out with
//   a later pass.
// - A clean local record with the same stamp and the same content (kind, deletion, values): the
//   local one, it is already known (normally this computer's own record coming back).
// - Otherwise the incoming one, even with a lower stamp: the service holds the agenda's version.
//   Two computers that stamped different changes alike end with the service's.
Gana fusionar(const Registro* local, const Registro& entrante);
