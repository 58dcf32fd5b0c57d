#include "seguros/pantallas/seccion_clientes.h"

#include "datos/almacen.h"
#include "main/nav.h"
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

void SeccionClientes::mostrar(QWidget* w) {
    // The one shown may be the sender of this refresh: it goes later.
    for (QWidget* viejo : {static_cast<QWidget*>(m_listado.data()), static_cast<QWidget*>(m_ficha.data())}) {
        if (!viejo || viejo == w) continue;
        viejo->hide();
        viejo->deleteLater();
    }
    layout()->addWidget(w);
    w->show();
}

void SeccionClientes::refrescar() {
    if (const RegistroPtr c = clienteAbierto()) {
        if (m_ficha && m_ficha->id() == c->id) return m_ficha->refrescar();
        auto* ficha = new FichaCliente(c, m_ancho, this);
        mostrar(ficha);
        m_ficha = ficha;
        m_listado = nullptr;
        return;
    }
    if (m_listado) return m_listado->refrescar();
    auto* listado = new ListadoClientes(m_ancho, QString(), this);
    mostrar(listado);
    m_listado = listado;
    m_ficha = nullptr;
}

bool SeccionClientes::fijarAncho(bool ancho) {
    if (ancho == m_ancho) return true;
    m_ancho = ancho;
    // Made again for the new layout; the list keeps its letter.
    const QString letra = m_listado ? m_listado->letra() : QString();
    QWidget* viejo = m_listado ? static_cast<QWidget*>(m_listado.data()) : m_ficha.data();
    m_listado = nullptr;
    m_ficha = nullptr;
    if (viejo) {
        viejo->hide();
        viejo->deleteLater();
    }
    if (clienteAbierto()) {
        refrescar();
        return true;
    }
    auto* listado = new ListadoClientes(m_ancho, letra, this);
    mostrar(listado);
    m_listado = listado;
    return true;
}
