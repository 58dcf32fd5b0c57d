#pragma once

#include <QObject>
#include <QString>
#include <memory>

class CerrojoAgenda;
class QLocalServer;

// One program per user and agenda. The first start takes the agenda's lock (`CerrojoAgenda`),
// holds it for its whole run and listens on a local socket named after the user and the agenda's
// folder; a later start finds the lock held, asks the first one through that socket to bring its
// window to the front and ends without touching the agenda.
class InstanciaUnica : public QObject {
    Q_OBJECT
public:
    static InstanciaUnica& yo();
    ~InstanciaUnica() override;

    enum class Inicio {
        primera,          // this process holds the agenda now
        otraAvisada,      // another program has it and was asked to show its window
        otraSinRespuesta, // another process holds it and did not let go nor answer in time
    };

    // Takes the agenda of `fichero` for this process (already held: nothing to do). When another
    // program holds it, asks it to show its window; while the holder does not answer yet (it is
    // still starting, or it is a tool writing the agenda) tries again, taking the agenda if the
    // holder lets go, for up to `esperaMs`. Needs no event loop. When the lock cannot be made at
    // all (a read-only folder), the agenda is taken without it, as before there was one.
    Inicio tomar(const QString& fichero, int esperaMs = 15000);
    // Starts answering later starts (needs the event loop of the thread). False when the socket
    // could not be opened; later starts then do not find this one.
    bool escuchar();
    // Lets the agenda go (the program has written it for the last time).
    void soltar();
    bool tomada() const;

    // The socket's name: the same for one user and one agenda folder, different otherwise.
    static QString nombreCanal(const QString& fichero);

signals:
    // A later start asked for this program's window.
    void mostrarPedido();

private:
    InstanciaUnica() = default;
    void atender();

    QString m_fichero;
    std::unique_ptr<CerrojoAgenda> m_cerrojo;
    std::unique_ptr<QLocalServer> m_servidor;
};
