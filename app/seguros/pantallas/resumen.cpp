/*
 * Builds the portfolio summary as one flat list of lines: total figures, a line per policy group,
 * the premiums, then the pending renewals under their title. A static initialiser hands the page's
 * factory to the seam, so no other code has to name this class. Each refresh first compares the
 * store, its generation and the date with those of the last build, and makes the lines again only
 * when one of them differs. Taps on lines navigate through Nav and change nothing here.
 */
#include "seguros/pantallas/resumen.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/pagina.h"
#include "datos/almacen.h"
#include "marco/nav.h"
#include "seguros/importes.h"
#include "seguros/pantallas/glifos_seguros.h"
#include "seguros/pantallas/lista_renovaciones.h"
#include "seguros/pantallas/pagina_resumen.h"

#include <QVBoxLayout>

namespace {

constexpr int kListadas = 25;

// The clients tab asks the seam for its right page; the summary answers from the library's load.
[[maybe_unused]] const bool kRegistrado = [] {
    registrarResumen([]() -> PantallaPestana* { return new Resumen; });
    return true;
}();

QColor verde() {
    return QColor(estilo::colorClientes);
}

LineaRenovaciones cifra(char32_t glifo, const QString& texto, const QString& valor) {
    LineaRenovaciones l;
    l.tipo = LineaRenovaciones::Tipo::cifra;
    l.glifo = glifo;
    l.color = verde();
    l.texto = texto;
    l.valor = valor;
    return l;
}

} // namespace

Resumen::Resumen(QWidget* padre) : PantallaPestana(padre) {
    setObjectName(QStringLiteral("resumen"));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    m_lista = new ListaRenovaciones;
    m_lista->setObjectName(QStringLiteral("lineasResumen"));
    m_pagina = new Pagina(QStringLiteral("Resumen de la cartera"), verde(), m_lista, {}, false);
    capa->addWidget(m_pagina);
    // Comes last because it fills m_lista. m_almacen is still null at this point, so the first
    // call cannot return early.
    refrescar();
}

void Resumen::refrescar() {
    const QDate hoy = Reloj::actual().hoy();
    const Almacen& a = Almacen::yo();
    // The store's address is compared as well as its generation, since two stores could carry the
    // same number.
    if (m_almacen == &a && m_generacion == a.generacion() && m_hoy == hoy) return;
    m_almacen = &a;
    m_generacion = a.generacion();
    m_hoy = hoy;
    const DatosResumen d = datosResumen(hoy);
    QList<LineaRenovaciones> l;
    l << cifra(glifo::personas, QStringLiteral("Clientes"), fCuenta(d.clientes));
    l << cifra(glifo::escudo, QStringLiteral("Seguros en vigor"), fCuenta(d.enVigor));
    for (const auto& [g, n] : d.grupos) {
        LineaRenovaciones x = cifra(g.icono.codigo, QStringLiteral("   ") + g.etiqueta, fCuenta(n));
        x.color = QColor(g.color);
        x.tamGlifo = 16;
        x.colorTexto = QColor(estilo::gris);
        x.tamValor = estilo::textoNormal;
        x.pesoValor = QFont::DemiBold;
        // A copy for the handler, which outlives this loop and `d`; a structured binding such as
        // `g` would tie it to both.
        const QString id = g.id;
        x.accion = [id] { Nav::yo().ir(id); };
        l << x;
    }
    l << cifra(glifoSeguros::euro, QStringLiteral("Primas en vigor"), euros(d.primas));
    // A note without text, serving as a blank line before the renewals.
    LineaRenovaciones hueco;
    hueco.tipo = LineaRenovaciones::Tipo::nota;
    l << hueco;
    LineaRenovaciones titulo;
    titulo.tipo = LineaRenovaciones::Tipo::titulo;
    // The title counts all the pending renewals, while the loop below stops at kListadas: with 40
    // pending it gets 40 and rows 0 to 24 follow.
    titulo.texto = tituloRenovacionesResumen(d.dias, int(d.pendientes.size()));
    titulo.color = QColor(estilo::colorRenovaciones);
    titulo.valor = QStringLiteral("Ver todas");
    titulo.accion = [] { Nav::yo().ir(QStringLiteral("renovaciones")); };
    l << titulo;
    if (d.pendientes.isEmpty()) {
        LineaRenovaciones v;
        v.tipo = LineaRenovaciones::Tipo::vacio;
        v.texto = QStringLiteral("No hay renovaciones pendientes en ese plazo.");
        l << v;
    }
    for (qsizetype i = 0; i < d.pendientes.size() && i < kListadas; ++i)
        l << filaRenovacion(d.pendientes[i], false);
    m_lista->fijar(std::move(l), hoy, true);
}
