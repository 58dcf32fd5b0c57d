// agenda_util comprobar [FICHERO]: reads an agenda as the loader would and summarises it. Only
// reads: a damaged file is reported (exit status 1) and left where and as it is.
#include "comandos.h"

#include "datos/almacen.h"

#include <QFileInfo>
#include <map>

namespace {

int comprobar(const QStringList& args, const QCommandLineParser&) {
    const QString fichero = ficheroAgenda(args, 0);
    QString motivo;
    const std::optional<Almacen::FicheroComprobado> f = Almacen::comprobarFichero(fichero, &motivo);
    if (!f) {
        error(QStringLiteral("No se puede usar la agenda %1: %2.").arg(fichero, motivo));
        // What the program would open instead.
        const QString bak = fichero + QStringLiteral(".bak");
        if (QFileInfo::exists(bak)) {
            QString motivoBak;
            if (Almacen::comprobarFichero(bak, &motivoBak))
                error(
                    QStringLiteral("La copia %1 se puede usar: el programa la abrirá en su lugar.").arg(bak));
            else
                error(QStringLiteral("Tampoco se puede usar la copia %1: %2.").arg(bak, motivoBak));
        }
        return 1;
    }
    std::map<std::string, int64_t> porTipo;
    int64_t borrados = 0, sucios = 0;
    for (const auto& r : f->registros) {
        ++porTipo[r->tipo.toStdString()];
        borrados += r->borrado;
        sucios += r->sucio;
    }
    json::object tipos;
    for (const auto& [t, n] : porTipo)
        tipos[t] = n;
    json::object o;
    o["registros"] = int64_t(f->registros.size());
    o["por_tipo"] = std::move(tipos);
    o["borrados"] = borrados;
    o["sucios"] = sucios;
    o["cursor"] = f->cursor;
    o["dispositivo"] = aJ(f->dispositivo);
    o["servidor"] = aJ(f->servidor);
    salida(aQ(json::serialize(o)));
    return 0;
}

Comando c("comprobar", "Lee una agenda como la cargaría el programa y la resume, sin cambiar nada.",
          {{"FICHERO", "la agenda (sin él, la del usuario)", true}}, {}, comprobar);

} // namespace
