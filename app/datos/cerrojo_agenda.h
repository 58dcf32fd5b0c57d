#pragma once

#include <QString>
#include <memory>

class QLockFile;

// Who may write an agenda file: one process at a time. The program holds it for as long as it
// runs, a tool of agenda_util while it writes. It is a lock file beside the agenda (the agenda's
// name followed by ".lock") that names the process holding it; a lock left by a process that has
// died is taken over, however old it is, and a live one is never taken, however old.
class CerrojoAgenda {
public:
    explicit CerrojoAgenda(const QString& fichero);
    ~CerrojoAgenda();
    CerrojoAgenda(const CerrojoAgenda&) = delete;
    CerrojoAgenda& operator=(const CerrojoAgenda&) = delete;

    static QString rutaCerrojo(const QString& fichero);

    // Takes the lock now, without waiting. True when this process holds it (also when it already
    // did). The agenda's folder must exist.
    bool tomar();
    bool tomado() const;
    // After a failed `tomar`: whether another live process holds it (false: the lock file could
    // not be made at all, as in a read-only folder).
    bool enUsoPorOtro() const;
    // Of the holder, when another holds it: its process id (0 when unknown) and its program
    // name ("agenda_quelmar", "agenda_util"; empty when unknown).
    qint64 pidDueno() const;
    QString programaDueno() const;
    void soltar();
    QString fichero() const { return m_fichero; }

private:
    QString m_fichero;
    std::unique_ptr<QLockFile> m_cerrojo;
};

// For the tools that write an agenda: the lock of `fichero`, held until it is destroyed, or null
// with the reason for the user in `error` (in Spanish) when another process holds that agenda
// or the lock cannot be made. Creates the agenda's folder when it is missing.
std::unique_ptr<CerrojoAgenda> tomarAgendaParaEscribir(const QString& fichero, QString* error);
