// agenda_util comprobar [FICHERO]: loads an agenda with the real loader and summarises it.
#include "comandos.h"

#include "datos/almacen.h"

#include <map>

namespace {

int comprobar(const QStringList& args) {
    const QString fichero = ficheroAgenda(args, 0);
    Almacen& a = Almacen::yo();
    a.cargarDe(fichero);
    std::map<std::string, int64_t> porTipo;
    int64_t borrados = 0, sucios = 0;
    for (const RegistroPtr& r : a.registros()) {
        ++porTipo[r->tipo.toStdString()];
        borrados += r->borrado;
        sucios += r->sucio;
    }
    json::object tipos;
    for (const auto& [t, n] : porTipo)
        tipos[t] = n;
    json::object o;
    o["registros"] = int64_t(a.registros().size());
    o["por_tipo"] = std::move(tipos);
    o["borrados"] = borrados;
    o["sucios"] = sucios;
    o["cursor"] = a.cursor();
    o["dispositivo"] = aJ(a.dispositivo());
    o["servidor"] = aJ(a.servidor());
    // Files the load refused and moved aside (when none could be used).
    json::array apartados;
    for (const QString& f : a.apartados())
        apartados.push_back(aJ(f));
    o["apartados"] = std::move(apartados);
    salida(aQ(json::serialize(o)));
    return a.cargadoDe().isEmpty() ? 1 : 0;
}

Comando c("comprobar", "comprobar [FICHERO]", comprobar);

} // namespace
