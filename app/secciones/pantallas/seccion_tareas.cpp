/*
 * Shows the tasks as rows in one or two lists, and lets the user tick, edit, add and print them.
 * Each refill takes a snapshot of the sorted tasks and of today's date, then gives each list a
 * function that builds row `i` from that snapshot. Ticking a row writes the record straight to the
 * store, while tapping it opens the same form that a new task uses. Both routes leave it to the
 * task helpers to stamp the day of completion.
 */
#include "secciones/pantallas/seccion_tareas.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "comun/estilo.h"
#include "datos/almacen.h"
#include "impresion/documentos.h"
#include "secciones/pantallas/lista_seccion.h"
#include "secciones/tareas.h"

#include <QPointer>

namespace {

const QColor kRojo(estilo::colorTareas);

// Any other priority, "Normal" or an empty one included, falls through to the dark default.
QColor colorTitulo(const QString& prioridad) {
    if (prioridad == QLatin1String("Alta")) return kRojo;
    if (prioridad == QLatin1String("Baja")) return QColor(estilo::gris);
    return QColor(0x1F2A36);
}

LineaSeccion filaTarea(const RegistroPtr& t, const QDate& hoy, QWidget* contexto) {
    LineaSeccion f;
    const bool pendiente = tareaPendiente(*t);
    f.margen = LineaSeccion::Margen::casilla;
    f.marcada = !pendiente;
    f.colorMargen = kRojo;
    // The whole record is written back under its own id, with only the done mark and, on ticking,
    // its day changed.
    f.alMarcar = [t, hoy](bool hecha) {
        Almacen::yo().guardar(QStringLiteral("tarea"), datosTareaMarcada(*t, hecha, hoy), t->id);
    };
    const QString prioridad = t->s("prioridad");
    QList<Trozo> linea;
    if (prioridad == QLatin1String("Alta"))
        linea << Trozo{QStringLiteral("! "), Trozo::Letra::negrita, kRojo};
    linea << Trozo{t->s("titulo"), pendiente ? Trozo::Letra::seminegrita : Trozo::Letra::normal,
                   colorTitulo(prioridad), !pendiente};
    const QString categoria = t->s("categoria");
    if (!categoria.isEmpty())
        linea << Trozo{QStringLiteral("  [") + categoria + QLatin1Char(']'), Trozo::Letra::pequena,
                       QColor(estilo::gris)};
    f.lineas << linea;
    const QDate fecha = t->f("fecha");
    if (fecha.isValid()) {
        // Only a pending task counts as overdue, so a done one with a past date stays small and
        // grey.
        const bool vencida = tareaVencida(*t, hoy);
        f.extremo << Trozo{fFecha(fecha), vencida ? Trozo::Letra::pequenaNegrita : Trozo::Letra::pequena,
                           vencida ? kRojo : QColor(estilo::gris)};
    }
    // The row's callback may outlive the widget, so it holds it weakly: a tap after the widget is
    // gone does nothing.
    QPointer<QWidget> ctx(contexto);
    f.alTocar = [t, ctx] {
        if (ctx) editarTarea(ctx, t);
    };
    return f;
}

LineaSeccion filaVacia(const QString& texto) {
    LineaSeccion f;
    f.vacio = true;
    f.lineas << QList<Trozo>{Trozo{texto, Trozo::Letra::cursiva, QColor(estilo::gris)}};
    return f;
}

LineaSeccion filaEncabezado(const QString& texto) {
    LineaSeccion f;
    f.lineas << QList<Trozo>{Trozo{texto, Trozo::Letra::negrita, QColor(estilo::gris)}};
    return f;
}

const QString kSinPendientes = QStringLiteral("No hay tareas pendientes. Pulsa + para añadir una.");

} // namespace

void editarTarea(QWidget* contexto, const RegistroPtr& r) {
    OpcionesFormulario o;
    o.campos = camposTarea();
    o.datos = r ? r->datos : datosNuevaTarea();
    editarEntrada(contexto, r,
                  {QStringLiteral("tarea"), kRojo, QStringLiteral("Tarea"), QStringLiteral("Nueva tarea"),
                   QStringLiteral("Tarea borrada")},
                  std::move(o), [r](const json::object& resp) {
                      // The day is read when the form answers, so one left open past midnight
                      // stamps the new day. For a new task `r.get()` is null, which counts as not
                      // done before.
                      return respuestaTarea(r.get(), resp, Reloj::actual().hoy());
                  });
}

SeccionTareas::SeccionTareas(bool ancho, QWidget* padre)
    : SeccionDosPaginas(ancho, kRojo, QStringLiteral("Nueva tarea"), QStringLiteral("nuevaTarea"), padre) {
    setObjectName(QStringLiteral("seccionTareas"));
    // Virtual calls made from this body reach the overrides below; during the base constructor
    // they would not.
    construir();
}

void SeccionTareas::editarNuevo() {
    editarTarea(this);
}

// The first page has no fixed title because `actualizar()` sets one that carries the count of
// pending tasks.
QString SeccionTareas::tituloPagina(int i) const {
    return i == 0 ? QString() : QStringLiteral("Tareas hechas");
}

void SeccionTareas::actualizar(bool conservar) {
    const QDate hoy = Reloj::actual().hoy();
    // Shared with the row functions, which still need the lists after this method has returned.
    auto listas = std::make_shared<ListasTareas>(listasTareas());
    const int nPendientes = int(listas->pendientes.size());
    QPointer<QWidget> yo(this);
    auto hacerLista = [&](ListaSeccion* lista, const QList<RegistroPtr>& tareas, const QString& vacio,
                          const QString& encabezado, int hechasMax) {
        // Lines: the tasks (or the empty line), then, on one page, the heading and the done ones.
        const int n = tareas.isEmpty() ? 1 : int(tareas.size());
        const int hechas = hechasMax > 0 ? std::min(hechasMax, int(listas->hechas.size())) : 0;
        // With 3 pending and 2 done tasks on one page, n is 3 and total is 6: rows 0 to 2 are
        // pending, row 3 is the heading, and rows 4 and 5 are done tasks 0 and 1. Without done
        // rows the heading is dropped too.
        const int total = n + (hechas > 0 ? 1 + hechas : 0);
        std::vector<int> lineas(size_t(total), 1);
        lista->fijar(
            std::move(lineas),
            [listas, tareas, vacio, encabezado, n, hoy, yo](int i) {
                if (i < n) return tareas.isEmpty() ? filaVacia(vacio) : filaTarea(tareas[i], hoy, yo);
                if (i == n) return filaEncabezado(encabezado);
                return filaTarea(listas->hechas[i - n - 1], hoy, yo);
            },
            conservar);
    };
    pagina(0)->setTitulo(ancho() ? QStringLiteral("Tareas pendientes (%1)").arg(fCuenta(nPendientes))
                                 : QStringLiteral("Tareas (%1 pendientes)").arg(fCuenta(nPendientes)));
    hacerLista(lista(0), listas->pendientes, kSinPendientes, QStringLiteral("HECHAS"),
               ancho() ? 0 : kHechasEnUnaPagina);
    if (ancho())
        hacerLista(lista(1), listas->hechas, QStringLiteral("Todavía no hay tareas hechas."), QString(), 0);
}

Impresion SeccionTareas::impresion() const {
    // The clock is read when the document is made, not when this object is returned.
    return {[] { return documentoTareas(Reloj::actual().ahoraLocal()); }, QStringLiteral("tareas")};
}
