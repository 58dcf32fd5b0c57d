#include "secciones/pantallas/seccion_llamadas.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/aviso_deshacer.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "datos/almacen.h"
#include "secciones/llamadas.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kNaranja(estilo::naranja);
constexpr char32_t kEntrante = 0xe0b5; // call_received
constexpr char32_t kSaliente = 0xe0b2; // call_made

LineaSeccion filaLlamada(const RegistroPtr& l, QWidget* contexto) {
    LineaSeccion f;
    f.colorMargen = kNaranja;
    if (llamadaHecha(*l)) {
        f.margen = LineaSeccion::Margen::glifo;
        f.glifo = l->s("sentido") == QLatin1String("Nos ha llamado") ? kEntrante : kSaliente;
    } else {
        f.margen = LineaSeccion::Margen::casilla;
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
    QPointer<QWidget> ventana(contexto ? contexto->window() : nullptr);
    OpcionesFormulario o;
    o.campos = camposLlamada();
    o.datos = r ? r->datos : datosNuevaLlamada(contacto.get(), Reloj::actual().ahoraLocal());
    o.permitirBorrar = bool(r);
    const std::optional<json::object> resp = formulario(
        contexto, kNaranja, r ? QStringLiteral("Llamada") : QStringLiteral("Nueva llamada"), std::move(o));
    if (!resp) return;
    if (resp->contains("__borrar")) {
        if (r) borrarConDeshacer(ventana, r->id, QStringLiteral("Llamada borrada"));
        return;
    }
    Almacen::yo().guardar(QStringLiteral("llamada"), respuestaLlamada(!r, *resp), r ? r->id : QString());
}

SeccionLlamadas::SeccionLlamadas(bool ancho, QWidget* padre) : PantallaPestana(padre), m_ancho(ancho) {
    setObjectName(QStringLiteral("seccionLlamadas"));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    construir();
}

void SeccionLlamadas::construir() {
    delete m_libro;
    auto* nueva = botonPagina(
        glifo::anadir, QStringLiteral("Nueva llamada"), [this] { editarLlamada(this); }, kNaranja);
    nueva->setObjectName(QStringLiteral("nuevaLlamada"));
    m_listas[0] = new ListaSeccion;
    m_paginas[0] = new Pagina(QString(), kNaranja, m_listas[0], {nueva}, true);
    m_listas[1] = nullptr;
    m_paginas[1] = nullptr;
    if (m_ancho) {
        m_listas[1] = new ListaSeccion;
        m_paginas[1] = new Pagina(QStringLiteral("Historial de llamadas"), kNaranja, m_listas[1], {}, false);
    }
    m_libro = new Libro(m_ancho, m_paginas[0], m_paginas[1], this);
    layout()->addWidget(m_libro);
    actualizar(false);
}

void SeccionLlamadas::refrescar() {
    actualizar(true);
}

bool SeccionLlamadas::fijarAncho(bool ancho) {
    if (ancho != m_ancho) {
        m_ancho = ancho;
        construir();
    }
    return true;
}

void SeccionLlamadas::actualizar(bool conservar) {
    auto listas = std::make_shared<ListasLlamadas>(listasLlamadas());
    QPointer<QWidget> yo(this);
    m_paginas[0]->setTitulo(QStringLiteral("Llamadas por hacer (%1)").arg(listas->porHacer.size()));

    // Left page: the calls to make (or the empty line), then on one page the first of the history.
    const int n = listas->porHacer.isEmpty() ? 1 : int(listas->porHacer.size());
    const int historial = m_ancho ? 0 : std::min(kHistorialUnaPagina, int(listas->historial.size()));
    std::vector<int> lineas(size_t(n), listas->porHacer.isEmpty() ? 1 : kLineasLlamada);
    if (historial > 0) {
        lineas.push_back(1);
        lineas.insert(lineas.end(), size_t(historial), kLineasLlamada);
    }
    m_listas[0]->fijar(
        std::move(lineas),
        [listas, n, yo](int i) {
            if (i < n)
                return listas->porHacer.isEmpty()
                           ? filaTexto(QStringLiteral("No hay llamadas pendientes."), true)
                           : filaLlamada(listas->porHacer[i], yo);
            if (i == n) return filaTexto(QStringLiteral("HISTORIAL"), false);
            return filaLlamada(listas->historial[i - n - 1], yo);
        },
        conservar);
    if (!m_ancho) return;

    const int h = std::min(kHistorialDosPaginas, int(listas->historial.size()));
    std::vector<int> derecha(size_t(std::max(1, h)), h > 0 ? kLineasLlamada : 1);
    m_listas[1]->fijar(
        std::move(derecha),
        [listas, h, yo](int i) {
            return h == 0 ? filaTexto(QStringLiteral("Todavía no hay llamadas anotadas."), true)
                          : filaLlamada(listas->historial[i], yo);
        },
        conservar);
}
