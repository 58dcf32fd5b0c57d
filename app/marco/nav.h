#pragma once

#include <QObject>
#include <QString>
#include <optional>

// Where the user is: the current tab, the client whose file is open and the global search text.
// Nothing of it is saved; every run starts on the agenda tab.
class Nav : public QObject {
    Q_OBJECT
public:
    static Nav& yo();
    static void reiniciar(); // tests only

    QString pestana() const { return m_pestana; }
    std::optional<QString> clienteAbierto() const { return m_clienteAbierto; }
    QString busqueda() const { return m_busqueda; }

    void ir(const QString& id);
    void abrirCliente(const QString& id);
    void cerrarCliente();
    void buscar(const QString& texto);

signals:
    void cambio();

private:
    Nav() = default;
    QString m_pestana = QStringLiteral("agenda");
    std::optional<QString> m_clienteAbierto;
    QString m_busqueda;
};
