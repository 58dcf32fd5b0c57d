// agenda_util exportar [FICHERO]: loads an agenda and writes the spreadsheet export of the program:
// the clients file and the policies file, one line each on standard output.
#include "comandos.h"

#include "datos/almacen.h"
#include "seguros/exportar.h"

namespace {

int exportar(const QStringList& args, const QCommandLineParser&) {
    Almacen& a = Almacen::yo();
    a.cargarDe(ficheroAgenda(args, 0));
    if (a.cargadoDe().isEmpty()) {
        error(QStringLiteral("No se ha podido cargar la agenda ") + a.fichero());
        return 1;
    }
    const ResultadoExportacion r = exportarCsv();
    if (!r.ok()) {
        error(QStringLiteral("No se ha podido exportar: ") + r.error);
        return 1;
    }
    salida(r.ruta);
    salida(r.rutaSeguros);
    return 0;
}

Comando c("exportar",
          "Escribe en Documentos los ficheros de clientes y de seguros que exporta el programa "
          "y dice dónde.",
          {{"FICHERO", "la agenda (sin él, la del usuario)", true}}, {}, exportar);

} // namespace
