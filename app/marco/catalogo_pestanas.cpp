/*
 * Builds the diary's tabs once and answers which of them to show. The catalogue and the list of
 * fixed ids both read the same table of branch groups, so each group has its tab and that tab is
 * fixed. Visibility is a filter over the catalogue, so the strip keeps the catalogue's order
 * whatever the order of the setting.
 */
#include "marco/catalogo_pestanas.h"

#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/grupos_ramo.h"
#include "datos/almacen.h"

namespace {

// "#RRGGBB" of the group table.
quint32 colorDe(const QString& texto) {
    // The "#" is skipped and the rest read as hexadecimal: "#1A2B3C" gives 0x1A2B3C. Text that is
    // no number gives 0, black.
    return texto.mid(1).toUInt(nullptr, 16);
}

QList<Pestana> construirCatalogo() {
    QList<Pestana> t;
    auto poner = [&t](const char* id, const char* etiqueta, char32_t icono, quint32 color) {
        t.append(Pestana{QString::fromUtf8(id), QString::fromUtf8(etiqueta), icono, color});
    };
    // These ids are repeated as plain text in fijas(); an id changed in one place alone would
    // leave its tab hidden.
    poner("agenda", "Agenda", glifo::calendarioMes, estilo::colorAgenda);
    poner("clientes", "Clientes", glifo::personas, estilo::colorClientes);
    poner("polizas", "Pólizas", glifo::buscarLista, estilo::colorPolizas);
    for (const GrupoRamo& g : gruposRamo())
        t.append(Pestana{g.id, g.etiqueta, char32_t(g.icono.codigo), colorDe(g.color)});
    poner("renovaciones", "Renovaciones", glifo::renovar, estilo::colorRenovaciones);
    poner("tareas", "Tareas", glifo::listaTareas, estilo::colorTareas);
    poner("llamadas", "Llamadas", glifo::telefono, estilo::colorLlamadas);
    poner("aniversarios", "Aniversarios", glifo::tarta, estilo::colorAniversarios);
    poner("notas", "Notas", glifo::nota, estilo::colorNotas);
    poner("direcciones", "Direcciones", glifo::contactos, estilo::colorDirecciones);
    poner("configuracion", "Configuración", glifo::ajustes, estilo::colorConfiguracion);
    return t;
}

} // namespace

const QList<Pestana>& todasLasPestanas() {
    static const QList<Pestana> t = construirCatalogo();
    return t;
}

const QStringList& fijas() {
    static const QStringList f = [] {
        QStringList f{QStringLiteral("agenda"), QStringLiteral("clientes"), QStringLiteral("polizas")};
        for (const GrupoRamo& g : gruposRamo())
            f << g.id;
        f << QStringLiteral("renovaciones") << QStringLiteral("configuracion");
        return f;
    }();
    return f;
}

QList<Pestana> pestanasVisibles(const QStringList& extra) {
    QList<Pestana> res;
    // Going through the catalogue, not the ids, shows a tab once even when it is both fixed and
    // named in the setting.
    for (const Pestana& p : todasLasPestanas())
        if (fijas().contains(p.id) || extra.contains(p.id)) res.append(p);
    return res;
}

QList<Pestana> pestanasVisibles() {
    return pestanasVisibles(Almacen::yo().pestanasExtra());
}

Pestana pestanaMostrada(const QList<Pestana>& visibles, const QString& actual) {
    for (const Pestana& p : visibles)
        if (p.id == actual) return p;
    // With no visible tabs the result is an empty tab, with an empty id.
    return visibles.isEmpty() ? Pestana{} : visibles.first();
}
