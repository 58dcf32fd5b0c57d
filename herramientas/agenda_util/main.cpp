// agenda_util: developer and support tool that works on real agenda files with the real loader.
#include "comandos.h"

#include "datos/almacen.h"
#include "datos/cerrojo_agenda.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>
#include <map>

namespace {

struct Entrada {
    const char* uso;
    FuncionComando f;
};

std::map<QString, Entrada>& registro() {
    static std::map<QString, Entrada> r;
    return r;
}

} // namespace

Comando::Comando(const char* nombre, const char* uso, FuncionComando f) {
    registro()[QString::fromLatin1(nombre)] = {uso, std::move(f)};
}

void salida(const QString& linea) {
    std::fputs(linea.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void error(const QString& linea) {
    std::fputs(linea.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

QString ficheroAgenda(const QStringList& args, int posicion) {
    if (args.size() > posicion && !args[posicion].startsWith(QLatin1String("--")))
        return QDir::toNativeSeparators(QFileInfo(args[posicion]).absoluteFilePath());
    return Almacen::carpetaDatos() + QDir::separator() + QStringLiteral("agenda.json");
}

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
    const auto it = args.isEmpty() ? registro().end() : registro().find(args.first());
    if (it == registro().end()) {
        error(QStringLiteral("uso: agenda_util ORDEN [ARGUMENTOS]"));
        for (const auto& [nombre, e] : registro())
            error(QStringLiteral("  ") + QString::fromUtf8(e.uso));
        return 2;
    }
    const int res = it->second.f(args.mid(1));
    Almacen::reiniciar(); // waits for any pending write
    return res;
}
