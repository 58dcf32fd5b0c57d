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
    return m_listado;
}

FichaCliente* SeccionClientes::ficha() const {
    return m_ficha;
}

void SeccionClientes::mostrar(ListadoClientes* listado, FichaCliente* ficha) {
    QWidget* nuevo = listado ? static_cast<QWidget*>(listado) : ficha;
    const QList<QPointer<QWidget>> viejos{m_listado.data(), m_ficha.data()};
    // Known before it is shown: showing it lays the desk out again, which may refresh this
    // screen from inside this call.
    m_listado = listado;
    m_ficha = ficha;
    for (const QPointer<QWidget>& viejo : viejos) {
        // The one going may be the sender of this refresh: it goes later.
        if (!viejo || viejo == nuevo) continue;
        viejo->hide();
        viejo->deleteLater();
    }
    layout()->addWidget(nuevo);
    nuevo->show();
}

void SeccionClientes::refrescar() {
    if (const RegistroPtr c = clienteAbierto()) {
        if (m_ficha && m_ficha->id() == c->id) return m_ficha->refrescar();
        mostrar(nullptr, new FichaCliente(c, m_ancho, this));
        return;
    }
    if (m_listado) return m_listado->refrescar();
    mostrar(new ListadoClientes(m_ancho, QString(), this), nullptr);
}

bool SeccionClientes::nuevo() {
    if (const RegistroPtr r = editarCliente(this)) Nav::yo().abrirCliente(r->id);
    return true;
}

bool SeccionClientes::fijarAncho(bool ancho) {
    if (ancho == m_ancho) return true;
    m_ancho = ancho;
    // Made again for the new layout; the list keeps its letter.
    const QString letra = m_listado ? m_listado->letra() : QString();
    if (clienteAbierto()) {
        const RegistroPtr c = clienteAbierto();
        mostrar(nullptr, new FichaCliente(c, m_ancho, this));
    } else {
        mostrar(new ListadoClientes(m_ancho, letra, this), nullptr);
    }
    return true;
}

bool SeccionClientes::imprimir() {
    if (!m_ficha) return false;
    m_ficha->imprimir();
    return true;
}
