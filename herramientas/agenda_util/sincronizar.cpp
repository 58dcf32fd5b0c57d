// agenda_util sincronizar [FICHERO]: loads an agenda, runs the pass that loading starts, waits
// for it, writes the file at once and prints the outcome. Exit status 0 only when the pass
// succeeded.
#include "comandos.h"

#include "datos/almacen.h"
#include "datos/cerrojo_agenda.h"

#include <QEventLoop>

namespace {

int sincronizar(const QStringList& args, const QCommandLineParser&) {
    const QString fichero = ficheroAgenda(args, 0);
    // Loading may already set a damaged file aside; the pass writes the file.
    const auto cerrojo = tomarParaEscribir(fichero);
    if (!cerrojo) return 1;
    Almacen& a = Almacen::yo();
    bool ok = false;
    bool terminado = false;
    QEventLoop bucle;
    QObject::connect(&a, &Almacen::sincronizado, &bucle, [&](bool exito) {
        ok = exito;
        terminado = true;
        bucle.quit();
    });
    a.cargarDe(fichero); // loading starts the pass
    // More than one request or reply carries is a chain of passes, one after another, that ends
    // with one signal; waiting goes on while any pass is under way.
    while (!terminado && a.sincronizando())
        bucle.exec();
    a.guardarYa();
    const bool guardado = a.esperarGuardado();
    if (!guardado) error(QStringLiteral("no se ha podido guardar ") + a.fichero());

    json::object o;
    o["estado"] = aJ(a.estadoSync());
    o["sinConexion"] = a.sinConexion();
    o["pendientes"] = a.pendientes();
    o["cursor"] = a.cursor();
    salida(aQ(json::serialize(o)));
    return ok && guardado ? 0 : 1;
}

Comando c("sincronizar",
          "Carga una agenda, hace la sincronización que empieza al cargar, la guarda y dice cómo ha ido "
          "(0 solo si ha ido bien).",
          {{"FICHERO", "la agenda (sin él, la del usuario)", true}}, {}, sincronizar);

} // namespace
