// agenda_util: developer and support tool that works on real agenda files with the real loader.
//
//   agenda_util ORDEN [ARGUMENTOS]     agenda_util --help     agenda_util ORDEN --help
//
// Exit status: 0 done, 1 the command failed (the reason on standard error), 2 a command line that
// is not one of the commands' (the usage on standard error).
#include "comandos.h"

#include "datos/almacen.h"
#include "datos/cerrojo_agenda.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <cstdio>
#include <map>

namespace {

// What the constructor of Comando keeps of a command; its name is the key in registro().
struct Entrada {
    QString resumen;
    std::vector<Comando::Posicional> posicionales;
    std::vector<Comando::Opcion> opciones;
    FuncionComando f;
};

// The map is a local static because the Comando objects of other files register themselves during
// static initialisation, whose order between files is not defined. The first call builds it,
// whichever file that comes from. Being a std::map, it also gives usoGeneral the commands sorted
// by name.
std::map<QString, Entrada>& registro() {
    static std::map<QString, Entrada> r;
    return r;
}

// "generar N FICHERO [--semilla S] [--secciones M]"
QString uso(const QString& nombre, const Entrada& e) {
    QString u = nombre;
    for (const Comando::Posicional& p : e.posicionales)
        u += p.opcional ? QStringLiteral(" [%1]").arg(QString::fromUtf8(p.nombre))
                        : QLatin1Char(' ') + QString::fromUtf8(p.nombre);
    // An empty valor marks an option that takes no value, so the test looks at its first character
    // and valor must not be null. The importar command comes out as "importar FICHERO [AGENDA]
    // [--simular]".
    for (const Comando::Opcion& o : e.opciones)
        u += *o.valor
                 ? QStringLiteral(" [--%1 %2]").arg(QString::fromUtf8(o.nombre), QString::fromUtf8(o.valor))
                 : QStringLiteral(" [--%1]").arg(QString::fromUtf8(o.nombre));
    return u;
}

// The text ends without a line break because salida and error add their own.
QString usoGeneral() {
    QString t = QStringLiteral("uso: agenda_util ORDEN [ARGUMENTOS]\n");
    for (const auto& [nombre, e] : registro())
        t += QStringLiteral("  ") + uso(nombre, e) + QLatin1Char('\n');
    t += QStringLiteral("La ayuda de cada orden: agenda_util ORDEN --help");
    return t;
}

// Gathers all the rows before writing any, since the width of the left column depends on the
// longest of them.
QString ayuda(const QString& nombre, const Entrada& e) {
    QList<QPair<QString, QString>> filas;
    for (const Comando::Posicional& p : e.posicionales)
        filas.append({QString::fromUtf8(p.nombre), QString::fromUtf8(p.ayuda)});
    // An option without a value leaves a space after its name, which trimmed() takes away so that
    // it does not count in the width.
    for (const Comando::Opcion& o : e.opciones)
        filas.append({(QStringLiteral("--%1 %2").arg(QString::fromUtf8(o.nombre), QString::fromUtf8(o.valor)))
                          .trimmed(),
                      QString::fromUtf8(o.ayuda)});
    filas.append({QStringLiteral("-h, --help"), QStringLiteral("muestra esta ayuda")});
    // For restaurar the longest left text is "-h, --help", 10 characters; padded to 12 after an
    // indent of 2, the explanations start after 14 characters.
    qsizetype ancho = 0;
    for (const auto& [izq, der] : filas)
        ancho = std::max(ancho, izq.size());
    QString t = QStringLiteral("uso: agenda_util ") + uso(nombre, e) + QStringLiteral("\n\n") + e.resumen +
                QStringLiteral("\n\n");
    for (const auto& [izq, der] : filas)
        t += QStringLiteral("  ") + izq.leftJustified(ancho + 2) + der + QLatin1Char('\n');
    // Drops the last line break, as salida writes one.
    t.chop(1);
    return t;
}

// Why the parser refused the line, in the words of this tool.
QString motivo(const QCommandLineParser& p) {
    // Unknown options are looked at first because the parser lists them by name, with no need to
    // search its error text. A name of one letter gets one dash back, a longer one two.
    if (!p.unknownOptionNames().isEmpty()) {
        const QString o = p.unknownOptionNames().first();
        return QStringLiteral("opción desconocida: ") +
               (o.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + o;
    }
    // The parser's own texts are in English; the option they name is quoted in them.
    const QString texto = p.errorText();
    // Takes the first text between single quotes as the option. If the wording matches neither
    // beginning below, the general message at the end is used.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("'([^']*)'")).match(texto);
    const QString opcion = m.hasMatch() ? m.captured(1) : QString();
    if (texto.startsWith(QLatin1String("Missing value")))
        return QStringLiteral("falta el valor de ") + opcion;
    if (texto.startsWith(QLatin1String("Unexpected value")))
        return opcion + QStringLiteral(" no lleva valor");
    return QStringLiteral("línea de órdenes no válida");
}

// Builds a parser from the command's declaration and checks the line against it before calling the
// command. The result is 2 for a line that does not fit, 0 for help, and otherwise whatever the
// command returns.
int ejecutar(const QString& nombre, const Entrada& e, const QStringList& resto) {
    QCommandLineParser p;
    // Makes -simular mean --simular; by default Qt would read it as a group of one-letter options.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption opcionAyuda(
        QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("ayuda")});
    p.addOption(opcionAyuda);
    for (const Comando::Opcion& o : e.opciones)
        p.addOption(QCommandLineOption(QString::fromUtf8(o.nombre), QString::fromUtf8(o.ayuda),
                                       QString::fromUtf8(o.valor)));
    const QString lineaUso = QStringLiteral("uso: agenda_util ") + uso(nombre, e);
    // parse() reports failure and leaves the exit to this code, unlike process(), which ends the
    // program itself. It expects the program name as first element, and resto no longer has one.
    if (!p.parse(QStringList{QStringLiteral("agenda_util")} + resto)) {
        error(QStringLiteral("agenda_util: ") + motivo(p));
        error(lineaUso);
        return 2;
    }
    // Help comes before the count of arguments, so "importar --help" works without a FICHERO.
    if (p.isSet(opcionAyuda)) {
        salida(ayuda(nombre, e));
        return 0;
    }
    const QStringList args = p.positionalArguments();
    qsizetype necesarios = 0;
    for (const Comando::Posicional& x : e.posicionales)
        necesarios += x.opcional ? 0 : 1;
    if (args.size() < necesarios) {
        error(lineaUso);
        return 2;
    }
    // The first argument beyond the declared ones is named: restaurar declares two, so with three
    // it is args.at(2). After both counts a command can read its required arguments without
    // testing the size.
    if (args.size() > qsizetype(e.posicionales.size())) {
        error(QStringLiteral("agenda_util: sobra el argumento ") + args.at(e.posicionales.size()));
        error(lineaUso);
        return 2;
    }
    return e.f(args, p);
}

} // namespace

// Runs before main for the namespace-level objects of the command files. A second command with the
// same name would replace the first in the map.
Comando::Comando(const char* nombre, const char* resumen, std::vector<Posicional> posicionales,
                 std::vector<Opcion> opciones, FuncionComando f) {
    registro()[QString::fromLatin1(nombre)] = {QString::fromUtf8(resumen), std::move(posicionales),
                                               std::move(opciones), std::move(f)};
}

// Writes UTF-8 whatever the locale, and flushes so that a program reading through a pipe gets the
// line at once.
void salida(const QString& linea) {
    std::fputs(linea.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void error(const QString& linea) {
    std::fputs(linea.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

// posicion is the index of the optional agenda argument: importar passes 1, so "importar hoja.csv"
// has size 1 and falls back to agenda.json in the data folder. A given path is made absolute.
QString ficheroAgenda(const QStringList& args, int posicion) {
    if (args.size() > posicion) return QDir::toNativeSeparators(QFileInfo(args[posicion]).absoluteFilePath());
    return Almacen::carpetaDatos() + QDir::separator() + QStringLiteral("agenda.json");
}

// A null result means the reason has already been printed, so the caller just returns 1. Otherwise
// the caller owns the lock and has to keep the pointer for as long as it works on the file.
std::unique_ptr<CerrojoAgenda> tomarParaEscribir(const QString& fichero) {
    QString motivo;
    auto cerrojo = tomarAgendaParaEscribir(fichero, &motivo);
    if (!cerrojo) error(QStringLiteral("No se puede escribir en %1: %2.").arg(fichero, motivo));
    return cerrojo;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
                            args.first() == QLatin1String("--ayuda"))) {
        salida(usoGeneral());
        return 0;
    }
    // No arguments and an unknown command both end up at end(), but only the second gets a message
    // before the usage.
    const auto it = args.isEmpty() ? registro().end() : registro().find(args.first());
    if (it == registro().end()) {
        if (!args.isEmpty())
            error((args.first().startsWith(QLatin1Char('-'))
                       ? QStringLiteral("agenda_util: opción desconocida: ")
                       : QStringLiteral("agenda_util: orden desconocida: ")) +
                  args.first());
        error(usoGeneral());
        return 2;
    }
    const int res = ejecutar(it->first, it->second, args.mid(1));
    // Done after the command has given its status and while app still exists.
    Almacen::reiniciar(); // waits for any pending write
    return res;
}
