#pragma once

#include "base/json.h"

#include <QList>
#include <QString>
#include <optional>

// The shared lists of the settings tab: the insurance companies and the branch names with the
// tab each branch goes to. Every change goes at once to the settings record.

// One company of the list, read leniently (a value that is not text counts as "").
struct Compania {
    QString nombre;
    QString web;
    QString telefono;

    static Compania de(const json::object& o);
    json::object aJson() const;
    // "web" and "telefono" that are not empty, joined by "  ·  ".
    QString linea() const;
    bool operator==(const Compania&) const = default;
};

// The companies sorted by name compared in lower case (equal names keep their stored order).
// The stored order itself never changes.
QList<Compania> companiasOrdenadas();

// How many live policies carry exactly this company name.
int polizasConCompania(const QString& nombre);

// Writes the company list: every entry named like `vieja` goes, `nueva` is added at the end.
// Duplicate names are accepted.
void guardarCompania(const std::optional<Compania>& vieja, const std::optional<Compania>& nueva);

// What the company editor gives back on acceptance: the three values trimmed; when an existing
// company's name changed, every live policy with the old name is saved again with the new one
// (each a normal change, so it travels to the other PCs). Gives how many policies were renamed.
int aceptarCompania(const std::optional<Compania>& vieja, const json::object& valores);

// Sets (a group id) or clears (nothing, or the group the name already gives) the branch's entry
// in "ramosGrupo".
void ponerGrupo(const QString& ramo, const std::optional<QString>& grupo);

// Removes the first occurrence of the branch and its group entry, in one settings change.
void quitarRamo(const QString& nombre);

// Adds a branch at the end, with the group whose label is `etiquetaPestana` when there is one.
// Empty and already listed names are refused (false) and nothing changes.
bool anadirRamo(const QString& nombre, const QString& etiquetaPestana);
