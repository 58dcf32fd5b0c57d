// agenda_util exportar [FICHERO]: loads an agenda and writes the spreadsheet export of the program.
#include "comandos.h"

#include "datos/almacen.h"
#include "seguros/exportar.h"

namespace {

int exportar(const QStringList& args) {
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
    return 0;
}

Comando c("exportar", "exportar [FICHERO]", exportar);

} // namespace
