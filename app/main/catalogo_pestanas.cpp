/*
 * Defines the program's tabs and decides which are shown. One ordered catalogue is built on first
 * use; the visible list is that catalogue filtered by the fixed ids plus the extra ones taken from
 * the store. The branch groups table feeds both the catalogue and the fixed ids, so a new row
 * there becomes a tab that always shows.
 */
#include "main/catalogo_pestanas.h"

#include "datos/almacen.h"

namespace {

// Branch groups in the order of their table (interim copy until the insurance rules land).
struct GrupoProvisional {
    const char* id;
    const char* etiqueta;
    char16_t icono;
    quint32 color;
};
const GrupoProvisional kGrupos[] = {
    {"autos", "Autos", 0xe531, 0x1F7A8C},
    {"hogar", "Hogar", 0xe88a, 0x8D6E63},
    {"comunidades", "Comunidades", 0xea40, 0x5C6BC0},
    {"comercio", "Comercio", 0xea12, 0x00897B},
    {"vida", "Vida", 0xe87e, 0xAD1457},
    {"salud", "Salud", 0xe548, 0x2E7D32},
    {"otros", "Otros ramos", 0xe9e0, 0x6D4C41},
};

// The order of these calls is the order of the tabs, with the branch groups between "polizas" and
// "renovaciones".
QList<Pestana> construirCatalogo() {
    QList<Pestana> t;
    auto poner = [&t](const char* id, const char* etiqueta, char16_t icono, quint32 color) {
        t.append(Pestana{QString::fromUtf8(id), QString::fromUtf8(etiqueta), icono, color});
    };
    poner("agenda", "Agenda", 0xebcc, 0x3567B0);     // calendar_month
    poner("clientes", "Clientes", 0xe7fb, 0x2E8B57); // people
    poner("polizas", "Pólizas", 0xf02f, 0x455A64);   // manage_search
    for (const GrupoProvisional& g : kGrupos)
        poner(g.id, g.etiqueta, g.icono, g.color);
    poner("renovaciones", "Renovaciones", 0xe863, 0xE07B1F);   // autorenew
    poner("tareas", "Tareas", 0xe6b1, 0xC0392B);               // checklist
    poner("llamadas", "Llamadas", 0xe0cd, 0x6D4C41);           // phone
    poner("aniversarios", "Aniversarios", 0xe7e9, 0x8E44AD);   // cake
    poner("notas", "Notas", 0xf1fc, 0xC9A10C);                 // sticky_note_2
    poner("direcciones", "Direcciones", 0xe0ba, 0x558B2F);     // contacts
    poner("configuracion", "Configuración", 0xe8b8, 0x607D8B); // settings
    return t;
}

} // namespace

const QList<Pestana>& todasLasPestanas() {
    static const QList<Pestana> t = construirCatalogo();
    return t;
}

// Ids shown whatever the store says. Those left out, "tareas", "llamadas", "aniversarios", "notas"
// and "direcciones", appear only when listed as extra.
const QStringList& fijas() {
    static const QStringList f = [] {
        QStringList f{QStringLiteral("agenda"), QStringLiteral("clientes"), QStringLiteral("polizas")};
        for (const GrupoProvisional& g : kGrupos)
            f << QString::fromUtf8(g.id);
        f << QStringLiteral("renovaciones") << QStringLiteral("configuracion");
        return f;
    }();
    return f;
}

// Walks the catalogue rather than `extra`, so unknown or repeated ids add nothing and the order
// holds: {"notas", "tareas"} still puts "tareas" first.
QList<Pestana> pestanasVisibles(const QStringList& extra) {
    QList<Pestana> res;
    for (const Pestana& p : todasLasPestanas())
        if (fijas().contains(p.id) || extra.contains(p.id)) res.append(p);
    return res;
}

QList<Pestana> pestanasVisibles() {
    return pestanasVisibles(Almacen::yo().pestanasExtra());
}

// Falls back to the first visible tab when `actual` is no longer shown, and to a default Pestana
// when the list is empty.
Pestana pestanaMostrada(const QList<Pestana>& visibles, const QString& actual) {
    for (const Pestana& p : visibles)
        if (p.id == actual) return p;
    return visibles.isEmpty() ? Pestana{} : visibles.first();
}
