// agenda_util calendario [FICHERO] [--desde yyyy-MM-dd] [--meses N]: loads an agenda and writes
// its calendar (.ics) to Documents, as the settings' button does; prints the file's path.
#include "comandos.h"

#include "base/reloj.h"
#include "datos/almacen.h"
#include "seccion_agenda/calendario.h"

namespace {

int calendario(const QStringList& args, const QCommandLineParser& opciones) {
    QDate desde = Reloj::actual().hoy();
    if (opciones.isSet(QStringLiteral("desde"))) {
        const QString t = opciones.value(QStringLiteral("desde"));
        // fromString gives an invalid date both for text in another shape and for a day that does
        // not exist, such as 2025-02-30, so one isValid check covers the two.
        desde = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (!desde.isValid()) {
            error(QStringLiteral("Fecha no válida: ") + t + QStringLiteral(" (se escribe AAAA-MM-DD)"));
            return 1;
        }
    }
    int meses = kMesesCalendario;
    if (opciones.isSet(QStringLiteral("meses"))) {
        bool ok = false;
        meses = opciones.value(QStringLiteral("meses")).toInt(&ok);
        // toInt clears ok for text that is no number. Options are checked before the agenda is
        // loaded, so a mistyped one ends with 1 without that work.
        if (!ok || meses < 1 || meses > kMesesCalendarioMaximo) {
            error(QStringLiteral("Meses no válidos: %1 (de 1 a %2)")
                      .arg(opciones.value(QStringLiteral("meses")))
                      .arg(kMesesCalendarioMaximo));
            return 1;
        }
    }
    Almacen& a = Almacen::yo();
    a.cargarDe(ficheroAgenda(args, 0));
    // The outcome of cargarDe is read from cargadoDe: empty means that the requested agenda was
    // not loaded.
    if (a.cargadoDe().isEmpty()) {
        error(QStringLiteral("No se ha podido cargar la agenda ") + a.fichero());
        return 1;
    }
    // prepararCalendario gets only the first day and the months; the records come from the shared
    // Almacen, which must be loaded by now.
    const ResultadoCalendario r = escribirCalendario(prepararCalendario(desde, meses));
    if (!r.ok()) {
        error(QStringLiteral("No se ha podido exportar el calendario: ") + r.error);
        return 1;
    }
    salida(r.ruta);
    return 0;
}

Comando c("calendario",
          "Escribe en Documentos el calendario de la agenda (agenda_AAAA-MM-DD.ics) para el móvil u "
          "otro programa de calendario: citas, tareas pendientes con fecha, aniversarios y "
          "renovaciones, y dice dónde.",
          {{"FICHERO", "la agenda (sin él, la del usuario)", true}},
          {{"desde", "AAAA-MM-DD", "primer día (sin ella, hoy)"},
           {"meses", "N", "meses que abarca, de 1 a 120 (sin ella, 12)"}},
          calendario);

} // namespace
