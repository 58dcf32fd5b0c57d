#pragma once

#include <QStringList>
#include <functional>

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
