/*
 * Keeps the one navigation state, made at first use; moves set all their fields before emitting
 * cambio, so listeners read a complete state.
 */
#include "marco/nav.h"

namespace {
Nav* g_nav = nullptr;
}

Nav& Nav::yo() {
    if (!g_nav) g_nav = new Nav();
    return *g_nav;
}

void Nav::reiniciar() {
    delete g_nav;
    g_nav = nullptr;
}

void Nav::ir(const QString& id) {
    // The open client is left alone, so it is still open after visiting another tab.
    m_pestana = id;
    emit cambio();
}

void Nav::abrirCliente(const QString& id) {
    m_pestana = QStringLiteral("clientes");
    m_clienteAbierto = id;
    emit cambio();
}

void Nav::cerrarCliente() {
    m_clienteAbierto.reset();
    emit cambio();
}

void Nav::buscar(const QString& texto) {
    m_busqueda = texto;
    m_pestana = QStringLiteral("clientes");
    m_clienteAbierto.reset();
    emit cambio();
}
