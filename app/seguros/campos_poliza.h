#pragma once

#include "base/json.h"
#include "comun/campo.h"

#include <QList>
#include <QSet>
#include <QStringList>

// Fields of the policy editor for these values: the common head (branches and companies of the
// settings plus the current ones), the block of the branch's group, the earlier data that the
// group no longer shows, and the tail. Recomputed at every redraw of the form.
QList<Campo> camposPoliza(const json::object& valores);
// The constant field list of a group; any id but the first six gives the "otros" list.
const QList<Campo>& camposGrupo(const QString& grupo);
// `lista` plus `actual` at the end when it is not empty and not already there.
QStringList conActual(const QStringList& lista, const QString& actual);
// Every key of the group lists (headings excluded): what a policy of another group may drop.
const QSet<QString>& clavesDeGrupo();

// Choices shared with the screens that filter policies.
const QStringList& estadosPoliza();
const QStringList& periodosRenovacion();
const QStringList& formasPago();
