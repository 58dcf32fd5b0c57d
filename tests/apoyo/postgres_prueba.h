#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL server of its own for one test or benchmark: a new cluster (initdb) in a
// temporary folder, listening only on a unix socket in that folder, stopped and deleted on
// destruction. As root (which PostgreSQL refuses) it runs as the "postgres" user. The server is
// a child of the test that the kernel kills when the test dies: a crashed test leaves no server
// behind.
class PostgresPrueba {
public:
    // Why there can be no server here (PostgreSQL's programs are not installed); empty when
    // there can.
    static QString faltaPorque();

    // `durable`: the server syncs to disk on commit as an office's would (for measurements);
    // otherwise it does not, which tests need not pay for.
    explicit PostgresPrueba(bool durable = false);
    ~PostgresPrueba();
    PostgresPrueba(const PostgresPrueba&) = delete;
    PostgresPrueba& operator=(const PostgresPrueba&) = delete;

    bool arrancado() const { return m_arrancado; }
    QString error() const { return m_error; }

    // A new, empty database on the server: its libpq address, empty (reason in `error()`) when it
    // could not be made.
    QString nuevaBase();
    // The address of a database by name (made or not).
    QString direccion(const QString& base) const;
    // Stops the server as an administrator would (connections are cut, what was committed is
    // kept) and starts it again on the same folder and socket. False when it did not come back.
    bool reiniciar();

private:
    static QString carpetaProgramas();
    bool arrancar();
    void parar(int senal);
    // Runs one of PostgreSQL's programs, as its own user when the test is root. False (with what
    // it said in `m_error`) when it failed.
    bool correr(const QString& programa, const QStringList& args, bool comoServidor, int ms = 60000);

    QTemporaryDir m_dir;
    QProcess m_servidor;
    QString m_datos;
    QStringList m_args;
    int m_puerto = 0;
    int m_bases = 0;
    bool m_arrancado = false;
    QString m_error;
};
