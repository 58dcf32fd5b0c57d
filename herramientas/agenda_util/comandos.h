#pragma once

#include <QStringList>
#include <functional>
#include <memory>

class CerrojoAgenda;

// Each subcommand of agenda_util lives in its own file and registers itself here.
using FuncionComando = std::function<int(const QStringList& args)>;

struct Comando {
    Comando(const char* nombre, const char* uso, FuncionComando f);
};

// Writes one line to standard output / standard error.
void salida(const QString& linea);
void error(const QString& linea);
// The agenda file named on the command line, or the user's local agenda.
QString ficheroAgenda(const QStringList& args, int posicion);
// For a command that writes `fichero`: the agenda's lock, held until it is dropped. Null, after
// saying why on standard error, while the program (or another command) holds that agenda: the
// command then ends with 1 without touching it.
std::unique_ptr<CerrojoAgenda> tomarParaEscribir(const QString& fichero);
