// agenda_util importar FICHERO [AGENDA] [--simular]: brings the clients and policies of a
// spreadsheet into an agenda, as the settings' import does, and says what it did in one line of
// JSON. With --simular it only says what it would do.
#include "comandos.h"

#include "configuracion/importar.h"
#include "datos/almacen.h"
#include "datos/cerrojo_agenda.h"

#include <QDir>
#include <QFileInfo>

namespace {

int importar(const QStringList& args, const QCommandLineParser& opciones) {
    const bool simular = opciones.isSet(QStringLiteral("simular"));
    const QString ruta = QFileInfo(args.first()).absoluteFilePath();
    const QString fichero = ficheroAgenda(args, 1);
    std::unique_ptr<CerrojoAgenda> cerrojo;
    if (!simular) {
        cerrojo = tomarParaEscribir(fichero);
        if (!cerrojo) return 1;
    }
    QString motivo;
    const std::optional<LibroHojas> libro = leerParaImportar(ruta, &motivo);
    if (!libro) {
        error(QStringLiteral("No se puede importar %1: %2").arg(QDir::toNativeSeparators(ruta), motivo));
        return 1;
    }
    Almacen& a = Almacen::yo();
    if (QFileInfo::exists(fichero)) {
        a.cargarDe(fichero);
        if (a.cargadoDe().isEmpty()) {
            error(QStringLiteral("No se ha podido cargar la agenda ") + fichero);
            return 1;
        }
    } else if (!simular) {
        // A new agenda: the import is its first content.
        a.cargarDe(fichero);
    }
    const PlanImportacion plan = planificar(*libro, AgendaExistente::deAlmacen());
    if (!simular && !plan.vacio()) {
        aplicar(plan);
        a.guardarYa();
        if (!a.esperarGuardado()) {
            error(QStringLiteral("No se ha podido guardar la agenda %1: %2").arg(fichero, a.errorGuardado()));
            return 1;
        }
    }
    salida(QString::fromUtf8(plan.json()));
    return 0;
}

Comando c("importar",
          "Trae los clientes y seguros de una hoja de cálculo (.xlsx, .ods, .csv, .txt) a la agenda y "
          "dice en una línea JSON cuántos ha creado y actualizado y cuántas filas no ha podido leer.",
          {{"FICHERO", "la hoja de cálculo"}, {"AGENDA", "la agenda (sin ella, la del usuario)", true}},
          {{"simular", "", "solo dice lo que haría, sin escribir nada"}}, importar);

} // namespace
