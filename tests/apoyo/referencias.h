#pragma once

#include "datos/registro.h"
#include "seguros/renovaciones.h"

#include <QDate>
#include <QList>

// The plain algorithms, step by step as written for the program, without indexes or caches: the
// yardstick that the tests compare the indexed versions with, and the benchmarks' reference.
namespace referencia {

QList<RegistroPtr> buscarClientes(const QString& consulta);
QList<Renovacion> renovacionesEntre(const QDate& desde, const QDate& hasta);
// The appointments on that day, the days taken out of a series ("excepciones") left out.
QList<RegistroPtr> citasDelDia(const QDate& dia);
QList<RegistroPtr> tareasDelDia(const QDate& dia);
QList<RegistroPtr> aniversariosDelDia(const QDate& dia);
// Every live policy whose "clienteId" is the client's, in store order.
QList<RegistroPtr> polizasDe(const QString& clienteId);
// A client's file: every live appointment whose "clienteId" is the client's, newest date first
// (equal dates in store order), at most `maximo`.
QList<RegistroPtr> citasCliente(const QString& clienteId, int maximo);
// The address book's list: every live entry by its key, then the search (each value as
// lower-cased text) or else the letter.
QList<RegistroPtr> contactosListados(const QString& letra, const QString& busqueda);

} // namespace referencia
