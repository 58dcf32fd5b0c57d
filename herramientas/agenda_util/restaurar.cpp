// agenda_util restaurar COPIA [FICHERO]: puts a backup copy back as the agenda file.
#include "comandos.h"

#include "configuracion/copia_agenda.h"
#include "datos/cerrojo_agenda.h"

#include <QDir>
#include <QFileInfo>

namespace {

// restaurarCopia replaces the agenda file, so the lock is taken first and stays held in this
// function until it returns.
int restaurar(const QStringList& args, const QCommandLineParser&) {
    const QString copia = QDir::toNativeSeparators(QFileInfo(args.first()).absoluteFilePath());
    const QString fichero = ficheroAgenda(args, 1);
    const auto cerrojo = tomarParaEscribir(fichero);
    if (!cerrojo) return 1;
    const Restauracion r = restaurarCopia(copia, fichero);
    // On failure nothing goes to standard output; the reason comes from the result itself.
    if (!r.ok()) {
        error(QStringLiteral("No se ha restaurado %1: %2").arg(copia, r.error));
        return 1;
    }
    salida(QStringLiteral("Copia comprobada: %1 (%2 registros)").arg(copia).arg(r.registros));
    // An empty apartado means there was no earlier agenda to set aside. Otherwise it is the name
    // the old one was kept under, printed so that the user can find it.
    if (r.apartado.isEmpty())
        salida(QStringLiteral("No había agenda en %1").arg(fichero));
    else
        salida(QStringLiteral("Agenda anterior guardada como %1").arg(r.apartado));
    salida(QStringLiteral("Agenda restaurada en %1").arg(fichero));
    return 0;
}

Comando c("restaurar",
          "Comprueba una copia de seguridad y la pone como agenda; la agenda anterior queda aparte.",
          {{"COPIA", "la copia de seguridad"}, {"FICHERO", "la agenda (sin él, la del usuario)", true}}, {},
          restaurar);

} // namespace
