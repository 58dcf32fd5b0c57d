#pragma once

#include <QString>
#include <optional>

// Protection of the synchronisation key for the current user. On Windows it is DPAPI; elsewhere
// libsodium's secretbox with a random per-user key kept in a 0600 file in the user's config folder.
// Both give Base64 text.
QString protegerClave(const QString& clave);
// The plain key, or nullopt when the text is not Base64 or cannot be unprotected here.
std::optional<QString> desprotegerClave(const QString& protegida);
// Makes sure a key can be protected now; false with the reason when not (the per-user key file
// cannot be written: a full disk). Saving the agenda asks first, so that a key is never written
// as nothing.
bool prepararProteccion(QString* error);
// Tests only: forgets the per-user key read or made so far, so that the next use reads it again.
void olvidarClaveUsuario();
