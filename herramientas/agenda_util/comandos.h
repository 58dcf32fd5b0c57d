#pragma once

#include <QCommandLineParser>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class CerrojoAgenda;

// What the command line gave one command: its positional arguments, at least the required ones
// and no more than it takes, and the options it declared (read them with `valor`/`isSet`).
using FuncionComando = std::function<int(const QStringList& args, const QCommandLineParser& opciones)>;

// Each subcommand of agenda_util lives in its own file and registers itself here with what it
// takes; the command line is checked against that before the command runs (anything else ends
// with 2 and the usage on standard error), and its help is made from it.
struct Comando {
    struct Posicional {
        const char* nombre; // "FICHERO"
        const char* ayuda;
        bool opcional = false;
    };
    struct Opcion {
        const char* nombre; // without dashes: "semilla"
        const char* valor;  // the value's name in the help: "S"; "" for an option without a value
        const char* ayuda;
    };
    Comando(const char* nombre, const char* resumen, std::vector<Posicional> posicionales,
            std::vector<Opcion> opciones, FuncionComando f);
};

// Writes one line to standard output / standard error.
void salida(const QString& linea);
void error(const QString& linea);
// The agenda file named by the positional argument at `posicion`, or the user's local agenda.
QString ficheroAgenda(const QStringList& args, int posicion);
// For a command that writes `fichero`: the agenda's lock, held until it is dropped. Null, after
// saying why on standard error, while the program (or another command) holds that agenda: the
// command then ends with 1 without touching it.
std::unique_ptr<CerrojoAgenda> tomarParaEscribir(const QString& fichero);
