/*
 * Reads and writes the general options through the store, and counts the live clients whose folder
 * is missing. The readers ask the store again at each call and keep nothing; `fijarPestanaExtra`
 * is the one writer here. The count is split so that `fotoCarpetas` touches the store and
 * `contarSinCarpeta` works from that snapshot and the disk alone; `clientesSinCarpeta` runs both
 * on the calling thread.
 */
#include "configuracion/opciones_generales.h"

#include "datos/almacen.h"
#include "seguros/carpetas.h"
#include "seguros/renovaciones.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Puts a path in the one form used for comparing as text, without asking the disk: on Windows
// "C:\Clientes\.\Ana" becomes "c:/clientes/ana". Both sides of a comparison must pass through
// here.
QString comparable(const QString& ruta) {
    const QString limpia = QDir::cleanPath(QDir::fromNativeSeparators(ruta));
#ifdef _WIN32
    return limpia.toCaseFolded();
#else
    return limpia;
#endif
}

} // namespace

const QList<int>& opcionesDiasAviso() {
    static const QList<int> l{7, 15, 30, 45, 60, 90};
    return l;
}

int diasAvisoMostrado() {
    return Almacen::yo().diasAviso();
}

const QList<int>& opcionesDiasAvisoAlAbrir() {
    static const QList<int> l{1, 3, 7, 15, 30};
    return l;
}

QString textoDiasAvisoAlAbrir(int dias) {
    return dias == 1 ? QStringLiteral("hoy y mañana") : QStringLiteral("%1 días").arg(dias);
}

int diasAvisoAlAbrirMostrado() {
    return diasAvisoAlAbrirDe(Almacen::yo().cfg());
}

bool avisoAlAbrir() {
    // Kept in a local because `v` points inside it.
    const json::object c = Almacen::yo().cfg();
    const json::value* v = c.if_contains("avisoAlAbrir");
    return !(v && v->is_bool() && !v->get_bool());
}

const QList<QPair<QString, QString>>& pestanasOpcionales() {
    static const QList<QPair<QString, QString>> l{
        {QStringLiteral("tareas"), QStringLiteral("Tareas")},
        {QStringLiteral("llamadas"), QStringLiteral("Llamadas")},
        {QStringLiteral("aniversarios"), QStringLiteral("Aniversarios")},
        {QStringLiteral("notas"), QStringLiteral("Bloc de notas")},
        {QStringLiteral("direcciones"),
         QStringLiteral("Direcciones (agenda de contactos que no son clientes)")},
    };
    return l;
}

void fijarPestanaExtra(const QString& id, bool mostrar) {
    // Taking it out first leaves one copy at most: showing "tareas" over [tareas, notas] stores
    // [notas, tareas].
    QStringList extra = Almacen::yo().pestanasExtra();
    extra.removeAll(id);
    if (mostrar) extra << id;
    json::array a;
    for (const QString& s : extra)
        a.emplace_back(aJ(s));
    Almacen::yo().guardarConfig({{"pestanasExtra", std::move(a)}});
}

bool existeCarpetaBase() {
    return QFileInfo(Almacen::yo().carpetaBase()).isDir();
}

FotoCarpetas fotoCarpetas() {
    return {Almacen::yo().carpetaBase(), Almacen::yo().registros()};
}

int clientesSinCarpeta() {
    return contarSinCarpeta(fotoCarpetas());
}

// Counts clients, not folders: two clients with the same missing path add two. If the base does
// not exist, each path right under it counts as missing without a further look at the disk.
int contarSinCarpeta(const FotoCarpetas& foto) {
    const QString& base = foto.base;
    QStringList rutas;
    for (const RegistroPtr& c : foto.registros)
        if (!c->borrado && c->tipo == QLatin1String("cliente")) rutas << comparable(rutaCarpetaEn(base, *c));

    const QString baseComparable = comparable(base);
    QSet<QString> hay;
    const QDir dir(base);
    const bool listada = dir.exists();
    // Hidden and system folders are listed too; otherwise their clients would count as having
    // none.
    if (listada)
        for (const QString& n :
             dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            hay.insert(comparable(base + QLatin1Char('/') + n));
    int faltan = 0;
    for (const QString& ruta : rutas) {
        // A folder right under the base is answered by the listing; anything else asks the disk.
        const qsizetype barra = ruta.lastIndexOf(QLatin1Char('/'));
        const bool bajoBase = barra >= 0 && QStringView(ruta).left(barra) == baseComparable;
        const bool existe = bajoBase ? listada && hay.contains(ruta) : QFileInfo(ruta).isDir();
        if (!existe) ++faltan;
    }
    return faltan;
}
