/*
 * Shows pending calls and call history as lists, and opens the form that notes or edits a call.
 * Wide windows put the history on the right page; on one page a shorter stretch of it follows the
 * pending calls under a heading. Ticking a pending call saves it as done through the store, and
 * the lists are computed afresh on the next update.
 */
#include "secciones/pantallas/seccion_llamadas.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "comun/estilo.h"
#include "datos/almacen.h"
#include "impresion/documentos.h"
#include "secciones/llamadas.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QPointer>

namespace {

const QColor kNaranja(estilo::naranja);
constexpr char32_t kEntrante = 0xe0b5; // call_received
constexpr char32_t kSaliente = 0xe0b2; // call_made

// A call already made gets a direction glyph in the margin; a pending one gets a checkbox instead.
LineaSeccion filaLlamada(const RegistroPtr& l, QWidget* contexto) {
    LineaSeccion f;
    f.colorMargen = kNaranja;
    if (llamadaHecha(*l)) {
        f.margen = LineaSeccion::Margen::glifo;
        // Only the exact text "Nos ha llamado" gives the incoming glyph; other values, an empty
        // one included, show as outgoing.
        f.glifo = l->s("sentido") == QLatin1String("Nos ha llamado") ? kEntrante : kSaliente;
    } else {
        f.margen = LineaSeccion::Margen::casilla;
        // The tick's value is ignored: a pending call can only become done, saved over the same
        // id.
        f.alMarcar = [l](bool) {
            Almacen::yo().guardar(QStringLiteral("llamada"), datosLlamadaHecha(*l), l->id);
        };
    }
    QList<Trozo> linea{Trozo{l->s("nombre"), Trozo::Letra::negrita, {}}};
    const QString tel = l->s("telefono");
    if (!tel.isEmpty()) linea << Trozo{QStringLiteral("  ") + tel, Trozo::Letra::normal, kNaranja};
    f.lineas << linea;
    const QString asunto = l->s("asunto");
    if (!asunto.isEmpty())
        f.lineas << QList<Trozo>{Trozo{asunto, Trozo::Letra::pequena, QColor(estilo::gris)}};
    const QDate fecha = l->f("fecha");
    // An invalid date still adds an empty piece, so the time keeps its place as the second one.
    f.extremo << Trozo{fecha.isValid() ? fFecha(fecha) : QString(), Trozo::Letra::pequena,
                       QColor(estilo::gris)}
              << Trozo{l->s("hora"), Trozo::Letra::pequena, QColor(estilo::gris)};
    QPointer<QWidget> ctx(contexto);
    f.alTocar = [l, ctx] {
        if (ctx) editarLlamada(ctx, l);
    };
    return f;
}

LineaSeccion filaTexto(const QString& texto, bool vacio) {
    LineaSeccion f;
    f.vacio = vacio;
    f.lineas << QList<Trozo>{
        Trozo{texto, vacio ? Trozo::Letra::cursiva : Trozo::Letra::negrita, QColor(estilo::gris)}};
    return f;
}

// A call line takes two ruled lines: its right end holds the date over the time.
constexpr int kLineasLlamada = 2;

} // namespace

void editarLlamada(QWidget* contexto, const RegistroPtr& r, const RegistroPtr& contacto) {
    OpcionesFormulario o;
    o.campos = camposLlamada();
    // An existing call opens with its own data, and `contacto` then plays no part.
    o.datos = r ? r->datos : datosNuevaLlamada(contacto.get(), Reloj::actual().ahoraLocal());
    editarEntrada(contexto, r,
                  {QStringLiteral("llamada"), kNaranja, QStringLiteral("Llamada"),
                   QStringLiteral("Nueva llamada"), QStringLiteral("Llamada borrada")},
                  std::move(o),
                  [nueva = !r](const json::object& resp) { return respuestaLlamada(nueva, resp); });
}

SeccionLlamadas::SeccionLlamadas(bool ancho, QWidget* padre)
    : SeccionDosPaginas(ancho, kNaranja, QStringLiteral("Nueva llamada"), QStringLiteral("nuevaLlamada"),
                        padre) {
    setObjectName(QStringLiteral("seccionLlamadas"));
    // Called here and not in the base constructor, so that the overrides below are the ones used.
    construir();
}

void SeccionLlamadas::editarNuevo() {
    editarLlamada(this);
}

// The left title is empty because `actualizar` writes it with the count.
QString SeccionLlamadas::tituloPagina(int i) const {
    return i == 0 ? QString() : QStringLiteral("Historial de llamadas");
}

void SeccionLlamadas::actualizar(bool conservar) {
    // Shared by the row functions of both pages, so heights and rows come from the same snapshot.
    auto listas = std::make_shared<ListasLlamadas>(listasLlamadas());
    QPointer<QWidget> yo(this);
    pagina(0)->setTitulo(QStringLiteral("Llamadas por hacer (%1)").arg(fCuenta(listas->porHacer.size())));

    // Left page: the calls to make (or the empty line), then on one page the first of the history.
    const int n = listas->porHacer.isEmpty() ? 1 : int(listas->porHacer.size());
    const int historial = ancho() ? 0 : std::min(kHistorialUnaPagina, int(listas->historial.size()));
    // With no pending calls, `n` is 1 for the one-line notice. With 3 pending and 2 of history on
    // one page the heights are 2, 2, 2, 1, 2, 2.
    std::vector<int> lineas(size_t(n), listas->porHacer.isEmpty() ? 1 : kLineasLlamada);
    if (historial > 0) {
        lineas.push_back(1);
        lineas.insert(lineas.end(), size_t(historial), kLineasLlamada);
    }
    lista(0)->fijar(
        std::move(lineas),
        [listas, n, yo](int i) {
            if (i < n)
                return listas->porHacer.isEmpty()
                           ? filaTexto(QStringLiteral("No hay llamadas pendientes."), true)
                           : filaLlamada(listas->porHacer[i], yo);
            if (i == n) return filaTexto(QStringLiteral("HISTORIAL"), false);
            // Skips the pending rows and the heading: with `n` = 3, row 3 is the heading and row 4
            // is `historial[0]`.
            return filaLlamada(listas->historial[i - n - 1], yo);
        },
        conservar);
    if (!ancho()) return;

    const int h = std::min(kHistorialDosPaginas, int(listas->historial.size()));
    // At least one row, so that an empty history has room for its notice.
    std::vector<int> derecha(size_t(std::max(1, h)), h > 0 ? kLineasLlamada : 1);
    lista(1)->fijar(
        std::move(derecha),
        [listas, h, yo](int i) {
            return h == 0 ? filaTexto(QStringLiteral("Todavía no hay llamadas anotadas."), true)
                          : filaLlamada(listas->historial[i], yo);
        },
        conservar);
}

// The time is read when the document is made, not when the print button is built.
Impresion SeccionLlamadas::impresion() const {
    return {[] { return documentoLlamadas(Reloj::actual().ahoraLocal()); }, QStringLiteral("llamadas")};
}
