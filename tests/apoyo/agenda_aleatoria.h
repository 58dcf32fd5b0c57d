#pragma once

#include <QtGlobal>

// Fills the store with a varied agenda (accents, ñ, odd spacing and punctuation, lists, maps,
// numbers, deleted records, policies of missing clients, repeating appointments...) for tests
// that compare the indexed rules with the plain ones.
void llenarAgendaAleatoria(quint64 semilla, int clientes, int polizas, int citas);
