/*
 * Turns a period key into a range of dates, the range into pending and handled renewals, and these
 * into the lines of one or two lists. The widgets are made first and filled afterwards; a change
 * of page count makes them all anew while the period key stays. Printing starts from the same
 * range as the screen, so both cover the same days. A refresh, a new period and a rebuild all end
 * in the same filling step.
 */
#include "seguros/pantallas/seccion_renovaciones.h"

#include "base/formatos.h"
#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "datos/almacen.h"
#include "impresion/documentos.h"
#include "impresion/pantallas/imprimir.h"
#include "seguros/importes.h"
#include "seguros/pantallas/glifos_seguros.h"
#include "seguros/pantallas/lista_renovaciones.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Built along with the program's statics, with no call from here. The lambda makes the screen
// without a parent, so its caller has to give it one or own it.
const RegistroPantalla kRegistro(QStringLiteral("renovaciones"), [](bool ancho) -> PantallaPestana* {
    return new SeccionRenovaciones(ancho);
});

QColor naranja() {
    return QColor(estilo::colorRenovaciones);
}

LineaRenovaciones linea(LineaRenovaciones::Tipo tipo, const QString& texto) {
    LineaRenovaciones l;
    l.tipo = tipo;
    l.texto = texto;
    return l;
}

} // namespace

SeccionRenovaciones::SeccionRenovaciones(bool ancho, QWidget* padre)
    : PantallaPestana(padre), m_ancho(ancho) {
    setObjectName(QStringLiteral("seccionRenovaciones"));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    construir();
}

// The leading :: reaches the free function; the bare name would find this method, which takes no
// arguments. The range is worked out at each call, so it follows the current day and the warning
// days.
Periodo SeccionRenovaciones::rango() const {
    return ::rango(m_periodo, Reloj::actual().hoy(), Almacen::yo().diasAviso());
}

void SeccionRenovaciones::construir() {
    // deleteLater waits for the event loop, so the old book is still in the layout when the new
    // one is added. Hiding it keeps it from taking up space meanwhile.
    if (m_libro) {
        m_libro->hide();
        m_libro->deleteLater();
    }
    m_boton = botonPagina(
        glifoSeguros::rangoFechas, QStringLiteral("Periodo"), [this] { elegirPeriodo(); }, naranja());
    m_boton->setObjectName(QStringLiteral("periodo"));
    m_pendientes = new ListaRenovaciones;
    m_pendientes->setObjectName(QStringLiteral("pendientes"));
    // The button's function may be called later than this method, so it watches the screen through
    // a guarded pointer and gives an empty document once the screen is gone.
    QPointer<SeccionRenovaciones> yo(this);
    QToolButton* imprimir_ = botonImprimir(
        {[yo] { return yo ? yo->documento() : DocumentoImpreso(); }, QStringLiteral("renovaciones")},
        naranja());
    m_izquierda = new Pagina(QString(), naranja(), m_pendientes, {m_boton.data(), imprimir_});
    if (m_ancho) {
        m_gestionadas = new ListaRenovaciones;
        m_gestionadas->setObjectName(QStringLiteral("gestionadas"));
        m_derecha = new Pagina(QString(), naranja(), m_gestionadas, {}, false);
    } else {
        // After a change from two pages the old ones live until the event loop deletes them.
        // Cleared here, or actualizar would still find and fill the old list.
        m_gestionadas = nullptr;
        m_derecha = nullptr;
    }
    m_libro = new Libro(m_ancho, m_izquierda, m_derecha);
    layout()->addWidget(m_libro);
    actualizar(false);
}

bool SeccionRenovaciones::fijarAncho(bool ancho) {
    if (ancho != m_ancho) {
        m_ancho = ancho;
        construir();
    }
    return true;
}

DocumentoImpreso SeccionRenovaciones::documento() const {
    return documentoRenovaciones(rango(), Reloj::actual().ahoraLocal());
}

bool SeccionRenovaciones::imprimir() {
    vistaPrevia(this, documento());
    return true;
}

void SeccionRenovaciones::refrescar() {
    actualizar(true);
}

void SeccionRenovaciones::fijarPeriodo(const QString& clave) {
    // A key outside clavesPeriodo falls back to "proximos", so m_periodo holds a known key.
    m_periodo = clavesPeriodo().contains(clave) ? clave : QStringLiteral("proximos");
    actualizar(false);
}

void SeccionRenovaciones::elegirPeriodo() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menuPeriodo"));
    // An action group is exclusive by default, so the check mark works as a single choice among
    // the periods.
    auto* grupo = new QActionGroup(&menu);
    const int dias = Almacen::yo().diasAviso();
    for (const QString& clave : clavesPeriodo()) {
        QAction* a = menu.addAction(textoMenuPeriodo(clave, dias));
        a->setCheckable(true);
        a->setChecked(clave == m_periodo);
        // The key travels with the action because the visible text varies with the warning days.
        a->setData(clave);
        grupo->addAction(a);
    }
    const QPoint donde = m_boton ? m_boton->mapToGlobal(QPoint(0, m_boton->height())) : QCursor::pos();
    QPointer<SeccionRenovaciones> yo(this);
    QAction* elegida = menu.exec(donde);
    // A menu closed without a choice gives null, and the period stays as it was.
    if (yo && elegida) fijarPeriodo(elegida->data().toString());
}

void SeccionRenovaciones::actualizar(bool conservar) {
    const Periodo p = rango();
    // Not const, because its two lists are moved into the contents below. The titles and the tests
    // for emptiness read them, so they must come before the move.
    RenovacionesPeriodo r = renovacionesPeriodo(p);
    const QDate hoy = Reloj::actual().hoy();
    m_izquierda->setTitulo(tituloRenovaciones(p.etiqueta, int(r.pendientes.size())));

    ContenidoRenovaciones izquierda;
    izquierda.poner(
        linea(LineaRenovaciones::Tipo::nota,
              QStringLiteral("Marca la casilla cuando la renovación esté gestionada. Pulsa el nombre para "
                             "abrir la ficha.")));
    if (r.pendientes.isEmpty())
        izquierda.poner(linea(LineaRenovaciones::Tipo::vacio,
                              QStringLiteral("No hay renovaciones pendientes en este periodo.")));
    izquierda.poner(std::move(r.pendientes));

    ContenidoRenovaciones derecha;
    if (m_ancho) {
        m_derecha->setTitulo(QStringLiteral("Gestionadas (") + fCuenta(r.gestionadas.size()) +
                             QLatin1Char(')'));
        LineaRenovaciones primas = linea(LineaRenovaciones::Tipo::cifra,
                                         QStringLiteral("Primas pendientes de renovar en el periodo"));
        primas.valor = euros(r.primasPendientes);
        primas.tamValor = estilo::textoNormal;
        derecha.poner(primas);
        if (r.gestionadas.isEmpty())
            derecha.poner(linea(LineaRenovaciones::Tipo::vacio, QStringLiteral("Ninguna marcada todavía.")));
    } else if (!r.gestionadas.isEmpty()) {
        // With one page the handled renewals follow the pending ones in the same list, and the
        // heading appears just when there are some.
        LineaRenovaciones t = linea(LineaRenovaciones::Tipo::titulo, QStringLiteral("GESTIONADAS"));
        t.color = QColor(estilo::gris);
        izquierda.poner(t);
    }
    (m_ancho ? derecha : izquierda).poner(std::move(r.gestionadas));
    m_pendientes->fijar(std::move(izquierda), hoy, conservar);
    if (m_gestionadas) m_gestionadas->fijar(std::move(derecha), hoy, conservar);
}
