#pragma once

#include "seguros/indice_polizas.h"

#include <QList>

// The policy tabs' filter as written for the program, step by step over the store, without the
// index: the yardstick of the tests and the benchmarks' reference.
namespace referencia {

QList<RegistroPtr> filtradas(const FiltroPolizas& f);
// The premiums of the policies of a list that are not cancelled.
double primas(const QList<RegistroPtr>& polizas);

} // namespace referencia
