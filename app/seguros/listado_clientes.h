#pragma once

#include "base/json.h"
#include "datos/registro.h"

#include <QList>
#include <QString>
#include <QStringList>

// The 27 letters of the clients' index: "A" to "N", "Ñ", "O" to "Z".
const QStringList& letrasIndice();

// The clients of the list: those found by `busqueda` (all when it is empty), by their sort key
// in character-code order ("Ñ" after "Z"; equal keys in store order); with an empty search and a
// letter, only the keys that start with it. The sort keys of every client are kept between calls
// and made again only after the store changes, so a keystroke costs the search and one sort of
// whole numbers.
QList<RegistroPtr> clientesListados(const QString& busqueda, const QString& letra);
// Starts making the sort keys of every client on another thread, from a snapshot of the store;
// the next `clientesListados` takes them (waiting if need be) and follows the changes since.
void prepararListadoEnSegundoPlano();
// Whether that is started and not yet taken.
bool listadoEnPreparacion();
// How many live clients the list holds with no search (what it keeps, not a walk of the store).
int clientesVivos();

// "Clientes (12)"
QString tituloListado(int n);
// The placeholder of an empty list.
QString textoListaVacia(const QString& busqueda);

// The texts of one row of the list.
struct FilaCliente {
    QString margen;         // first character of the sort key (empty when the key is)
    QString nombre;         // display name
    QString dni;            // "dni", possibly empty
    QString contacto;       // mobile (else landline) and town joined with "  ·  "
    QString via;            // "   ⟶ ramo matricula" when found through a policy, else empty
    QStringList matriculas; // plates of the active motor policies (non-blank ones)
    bool auto_ = false;     // has active motor policies
    int activas = 0;        // live policies not cancelled

    // The line as one text, read by screen readers: "Álvarez Díaz, Ana, 38195740K, 671334525,
    // León, 2 seguros" (and the policy the search found it through).
    QString leido() const;
};
FilaCliente filaCliente(const Registro& cliente, const QString& busqueda);

// The live policy through which `busqueda` found the client, when the client does not match by
// itself; null when none (or when the search is empty).
RegistroPtr polizaEncontrada(const Registro& cliente, const QString& busqueda);

// The question before deleting a client with `polizas` live policies.
QString preguntaBorrarCliente(const Registro& cliente, int polizas);
// The starting values of a new client, registered on `hoy`.
json::object datosNuevoCliente(const QDate& hoy);
// The values of the client form as stored: "dni" in upper case without blanks (empty if absent).
json::object valoresClienteAGuardar(const json::object& respuesta);
