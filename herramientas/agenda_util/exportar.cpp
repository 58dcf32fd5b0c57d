// agenda_util exportar [FICHERO] [--xlsx]: loads an agenda and writes the spreadsheet export of the
// program: the clients file and the policies file (and with --xlsx the workbook), one line each on
// standard output.
#include "comandos.h"

#include "datos/almacen.h"
#include "seguros/exportar.h"

namespace {

int exportar(const QStringList& args, const QCommandLineParser& opciones) {
    Almacen& a = Almacen::yo();
    a.cargarDe(ficheroAgenda(args, 0));
    if (a.cargadoDe().isEmpty()) {
        error(QStringLiteral("No se ha podido cargar la agenda ") + a.fichero());
        return 1;
    }
    const ResultadoExportacion r =
        escribirExportacion(prepararExportacion(), opciones.isSet(QStringLiteral("xlsx")));
    if (!r.ok()) {
        error(QStringLiteral("No se ha podido exportar: ") + r.error);
        return 1;
    }
    salida(r.ruta);
    salida(r.rutaSeguros);
    if (!r.rutaLibro.isEmpty()) salida(r.rutaLibro);
    return 0;
}

Comando c("exportar",
          "Escribe en Documentos los ficheros de clientes y de seguros que exporta el programa "
          "y dice dónde.",
          {{"FICHERO", "la agenda (sin él, la del usuario)", true}},
          {{"xlsx", "", "escribe también el libro de Excel cartera_AAAA-MM-DD.xlsx"}}, exportar);

} // namespace
