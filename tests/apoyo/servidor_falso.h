#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A scripted HTTP peer on loopback for the failures a real service can show: any status, bodies
// that are not what the protocol says, answers cut short or never sent. Each request takes the
// next answer of the script; when the script is empty, the default answer.
class ServidorFalso : public QObject {
    Q_OBJECT
public:
    struct Peticion {
        QByteArray metodo;
        QByteArray ruta;
        QList<QPair<QByteArray, QByteArray>> cabeceras;
        QByteArray cuerpo;
        // The raw value of a header (name compared without case); null when absent.
        QByteArray cabecera(const QByteArray& nombre) const;
        // How many times the header appears.
        int veces(const QByteArray& nombre) const;
    };

    ServidorFalso();
    ~ServidorFalso() override;

    QString url() const;

    // Raw bytes sent as the whole answer, after which the connection is closed.
    void responder(const QByteArray& crudo);
    // A complete answer with this status and JSON body.
    void responder(int estado, const QByteArray& cuerpo);
    // The next request gets no answer at all; the connection stays open.
    void callar();
    // The answer to the next request waits until soltar(): a late answer, sent when the test says.
    void retener();
    // Sends the answers held so far (to connections that are still open).
    void soltar();
    // Drops what is left of the script.
    void olvidarGuion() { m_guion.clear(); }
    void porDefecto(int estado, const QByteArray& cuerpo);
    static QByteArray respuesta(int estado, const QByteArray& cuerpo);
    // A complete answer whose body goes gzip-compressed, with its Content-Encoding (another
    // encoding name can be given, the body is still gzip).
    static QByteArray respuestaGzip(int estado, const QByteArray& cuerpo,
                                    const QByteArray& codificacion = "gzip");
    // A compressed answer of a few hundred KB that inflates to `inflado` bytes of JSON blanks.
    static QByteArray bombaGzip(qint64 inflado);

    const QList<Peticion>& peticiones() const { return m_peticiones; }

signals:
    void recibida();
    // The server is done with one answer: all of its bytes went out to the peer, or the peer
    // closed the connection before they could. A test that must show that nothing came of an
    // answer waits on this instead of waiting some time.
    void enviada();
    // A connection that carried a request has ended (closed by either side).
    void cerrada();

private:
    struct Guion {
        QByteArray crudo;
        bool callar = false;
        bool retener = false;
    };
    void conexion();
    void leer(QTcpSocket* s);
    void enviar(QTcpSocket* s, const QByteArray& crudo);

    QTcpServer m_servidor;
    QList<Guion> m_guion;
    Guion m_defecto;
    QList<Peticion> m_peticiones;
    bool m_retenerSiguiente = false;
    QList<QPair<QTcpSocket*, QByteArray>> m_retenidas;
};

// Collects the lines written to the debug log while it lives (they still reach the previous
// handler).
class CapturaRegistro {
public:
    CapturaRegistro();
    ~CapturaRegistro();
    QStringList lineas() const;
    // The log lines that start with `prefijo`.
    QStringList con(const QString& prefijo) const;
};
