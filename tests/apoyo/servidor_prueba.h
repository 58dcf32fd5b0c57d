#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// The real agenda_servidor, started for one test on a free loopback port with a base and a key
// file of its own. Stopped (SIGTERM, then waited for) on destruction.
class ServidorPrueba {
public:
    struct Opciones {
        QString clave = QStringLiteral("clave-de-prueba-0123456789");
        QString cert; // with `key`: HTTPS
        QString key;
        int maxMb = 0;  // 0: the service's default
        QString base;   // empty: a base in the server's own temporary folder
        int puerto = 0; // 0: any free port
        // How far the service's clock is ahead of the test's clock (negative: behind).
        qint64 desfaseRelojMs = 0;
        // A reply's page: records and bytes (0: the service's default).
        qint64 paginaRegistros = 0;
        qint64 paginaBytes = 0;
    };

    ServidorPrueba();
    explicit ServidorPrueba(const Opciones& opciones);
    ~ServidorPrueba();

    // False when the service did not start; the reason in `error()`.
    bool arrancado() const { return m_puerto > 0; }
    QString error() const { return m_error; }
    QString url() const { return m_url; }
    quint16 puerto() const { return quint16(m_puerto); }
    QString clave() const { return m_opciones.clave; }
    QString base() const { return m_base; }
    // What the service wrote to standard error so far.
    QString registro();
    void parar();
    // Kills the service at once (SIGKILL): no clean close of its base.
    void matar();
    // Sends the service a signal (SIGHUP: read the certificate again).
    void senal(int numero);

    // Posts `cuerpo` to the service's address and waits for the answer.
    struct Respuesta {
        int estado = 0;
        QByteArray cuerpo;
        QString error;
    };
    static Respuesta enviar(const QString& url, const QByteArray& cuerpo, const QByteArray& metodo = "POST",
                            const QByteArray& tipo = "application/json");
    Respuesta enviar(const QByteArray& cuerpo) const { return enviar(m_url, cuerpo); }

    static QString binario();

    // Where the services that are not given a base keep theirs from now on: a new base from
    // `nueva` for each (a PostgreSQL database, say); without it (the default), a SQLite file in
    // the service's own temporary folder.
    static void usarBasesDe(std::function<QString()> nueva);
    static bool conBasesAjenas();

    // Writes the agenda file of a computer that uses `servidor` with `clave` (in plain text, as
    // typed into the file by hand) and has two changes not yet sent: the appointment "r1" and
    // the task "r2" (deleted when `segundaBorrada`). Its folder is made. False when it could not.
    static bool escribirAgendaConCambios(const QString& fichero, const QString& servidor,
                                         const QString& clave, bool segundaBorrada = false);

private:
    void arrancar();

    Opciones m_opciones;
    QTemporaryDir m_dir;
    QProcess m_proceso;
    QString m_base;
    QString m_url;
    QString m_error;
    QByteArray m_salidaError;
    int m_puerto = 0;
};
