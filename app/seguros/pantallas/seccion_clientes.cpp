#include "seguros/pantallas/seccion_clientes.h"

#include "datos/almacen.h"
#include "marco/nav.h"
#include "seguros/pantallas/editar_cliente.h"
#include "seguros/pantallas/ficha_cliente.h"
#include "seguros/pantallas/listado_clientes.h"

#include <QVBoxLayout>

namespace {

const RegistroPantalla kRegistro(QStringLiteral("clientes"),
                                 [](bool ancho) -> PantallaPestana* { return new SeccionClientes(ancho); });

RegistroPtr clienteAbierto() {
    const std::optional<QString> id = Nav::yo().clienteAbierto();
    if (!id) return {};
    const RegistroPtr r = Almacen::yo().porId(*id);
    return r && !r->borrado && r->tipo == QLatin1String("cliente") ? r : RegistroPtr();
}

} // namespace

SeccionClientes::SeccionClientes(bool ancho, QWidget* padre) : PantallaPestana(padre), m_ancho(ancho) {
    setObjectName(QStringLiteral("seccionClientes"));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    refrescar();
}

ListadoClientes* SeccionClientes::listado() const {
    return m_ficha ? nullptr : m_listado.data();
}

FichaCliente* SeccionClientes::ficha() const {
    return m_ficha;
}

void SeccionClientes::quitar(QWidget* w) {
    // The one going may be the sender of this refresh: it goes later.
    if (!w) return;
    w->hide();
    w->deleteLater();
}

void SeccionClientes::mostrarFicha(const RegistroPtr& cliente) {
    // The list stays, hidden, with its rows, its summary and where it was scrolled to: going back
    // shows it again instead of making it anew from every client.
    QPointer<FichaCliente> vieja = m_ficha;
    // Known before it is shown: showing it lays the desk out again, which may refresh this
    // screen from inside this call.
    m_ficha = new FichaCliente(cliente, m_ancho, this);
    quitar(vieja);
    if (m_listado) m_listado->hide();
    layout()->addWidget(m_ficha);
    m_ficha->show();
}

void SeccionClientes::mostrarListado() {
    QPointer<FichaCliente> vieja = m_ficha;
    m_ficha = nullptr;
    quitar(vieja);
    if (m_listado) {
        // Back from a file the list is the one of a new visit: no letter chosen.
        if (vieja) m_listado->quitarLetra();
        m_listado->refrescar();
        m_listado->show();
        return;
    }
    m_listado = new ListadoClientes(m_ancho, m_letraNueva, this);
    m_letraNueva.clear();
    layout()->addWidget(m_listado);
    m_listado->show();
}

void SeccionClientes::refrescar() {
    if (const RegistroPtr c = clienteAbierto()) {
        if (m_ficha && m_ficha->id() == c->id) return m_ficha->refrescar();
        // The hidden list is not refreshed meanwhile: it is when it is shown again.
        return mostrarFicha(c);
    }
    mostrarListado();
}

bool SeccionClientes::nuevo() {
    if (const RegistroPtr r = editarCliente(this)) Nav::yo().abrirCliente(r->id);
    return true;
}

bool SeccionClientes::fijarAncho(bool ancho) {
    if (ancho == m_ancho) return true;
    m_ancho = ancho;
    // Made again for the new layout; a list shown keeps its letter.
    if (m_listado && !m_ficha) m_letraNueva = m_listado->letra();
    QPointer<ListadoClientes> viejo = m_listado;
    m_listado = nullptr;
    quitar(viejo);
    if (const RegistroPtr c = clienteAbierto())
        mostrarFicha(c);
    else
        mostrarListado();
    return true;
}

bool SeccionClientes::imprimir() {
    if (!m_ficha) return false;
    m_ficha->imprimir();
    return true;
}
