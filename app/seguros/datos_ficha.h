#pragma once

#include "datos/registro.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// Icons of the client's data lines (Material icon font).
namespace glifoFicha {
inline constexpr char32_t dni = 0xea67;        // badge
inline constexpr char32_t telefono = 0xe0cd;   // phone
inline constexpr char32_t movil = 0xe325;      // smartphone
inline constexpr char32_t correo = 0xe0be;     // email
inline constexpr char32_t direccion = 0xe88a;  // home
inline constexpr char32_t nacimiento = 0xe7e9; // cake
inline constexpr char32_t carne = 0xe531;      // directions_car
inline constexpr char32_t iban = 0xe84f;       // account_balance
inline constexpr char32_t profesion = 0xe8f9;  // work
inline constexpr char32_t notas = 0xe26c;      // notes
} // namespace glifoFicha

// One line of the client's data: the label only names it in the "… copiado" message.
struct LineaDato {
    QString etiqueta;
    QString valor;
    char32_t icono = 0;
    bool operator==(const LineaDato& o) const { return etiqueta == o.etiqueta && valor == o.valor; }
};
// The lines whose value is not blank, in their fixed order.
QList<LineaDato> lineasDatosCliente(const Registro& cliente);
// "DNI copiado"
QString textoCopiado(const LineaDato& l);

// The client's live policies, the ones not cancelled first, store order within each part.
QList<RegistroPtr> polizasOrdenadas(const QString& clienteId);
// The total of the premiums in force, only for two policies or more (of any state).
std::optional<double> totalPrimas(const QList<RegistroPtr>& polizas);
// "Total primas en vigor: 1.234,50 €"
QString textoTotalPrimas(double total);
// The client's appointments, latest "fecha" text first (times not compared), at most `maximo`.
QList<RegistroPtr> citasCliente(const QString& clienteId, int maximo = 15);
// "03/03/2025 10:00  Firma"
QString lineaCita(const Registro& cita);

// What a policy card shows.
struct TextosTarjeta {
    bool anulada = false;
    bool pronto = false;    // next renewal within the warning days
    QString grupo;          // id of the branch group (its colour frames the card)
    QString titulo;         // "ramo · compania"
    QString estado;         // "EN TRÁMITE"; empty when in force
    QString detalle;        // "Póliza 123 · 1234ABC · …"
    QString renovacion;     // "Renueva el 01/06/2025   ·   450,00 € (anual)"
    QString ayudaEnlace;    // tooltip of the link button
    QString preguntaBorrar; // question before deleting from the card
    QDate proxima;          // invalid when none
};
TextosTarjeta textosTarjeta(const Registro& poliza, const QDate& hoy, int diasAviso);
