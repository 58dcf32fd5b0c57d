#pragma once

#include "datos/escritura_json.h"
#include "datos/lista_registros.h"

#include <QDateTime>
#include <QObject>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Everything a save needs, taken on the UI thread. Records are shared immutable pointers, so
// taking it costs one copy of the pointer list.
struct InstantaneaAgenda {
    QString fichero;
    QString servidor;
    QString clave;
    qint64 cursor = 0;
    QString dispositivo;
    std::optional<QDateTime> ultimaSync;
    json::object local;
    ListaRegistros registros;
    // The version being replaced holds the key in clear: the backup gets the new version instead.
    bool sinCopiaEnClaro = false;
    // The key already in its protected form: written as it is. Protection draws a new nonce each
    // time, so two writings of one snapshot match byte for byte only through this.
    std::optional<QString> claveProtegida;
};

// Serialises the agenda document (keys in their fixed order, compact, UTF-8) into `out`, handing
// it over in pieces when `out` has somewhere to send them. False when a hand-over failed.
bool serializarAgenda(const InstantaneaAgenda& a, SalidaJson& out);
// The same, whole, as one text.
std::string serializarAgenda(const InstantaneaAgenda& a);

// The suffix of this process's temporary files beside the agenda (".tmp-" and the process id):
// two processes never write through the same temporary.
QString sufijoTemporal();

// Writes `contenido` to `fichero` durably: temporary file flushed to disk, previous version kept
// as ".bak", rename over the file, folder flushed. Returns false (reason in `error`) when the
// file was not replaced; "agenda.json" and its backup are then as they were.
bool escribirAgendaAtomica(const QString& fichero, const std::string& contenido, QString* error);
#ifndef _WIN32
// The same, with the content produced while it is written: `producir` hands it to the function
// it is given, piece by piece, and gives false when it could not.
using ProductorAgenda = std::function<bool(const SalidaJson::Volcar&)>;
bool escribirAgendaAtomica(const QString& fichero, const ProductorAgenda& producir, QString* error);
#endif

// Serialises and writes a snapshot to its file, the way the writer does.
bool guardarInstantanea(const InstantaneaAgenda& a, QString* error);

// The single writer of the local file: one worker thread, so saves never interleave; a snapshot
// handed in while another waits replaces it (only the newest state matters).
class EscritorAgenda : public QObject {
    Q_OBJECT
public:
    EscritorAgenda();
    ~EscritorAgenda() override;

    // Queues `a` for writing; gives its number.
    quint64 encargar(InstantaneaAgenda a);
    // Blocks until everything handed in so far is written (or replaced by a newer snapshot
    // that is written). True when the last write succeeded.
    bool esperar();
    quint64 escrituras() const;
    // Why the last write failed ("disco lleno"…); empty when it succeeded.
    QString ultimoError() const;

signals:
    // Emitted on the thread that owns the writer (the UI thread) after each write, with the
    // reason when it failed.
    void terminado(bool ok, const QString& error);

private:
    void bucle();

    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::optional<InstantaneaAgenda> m_pendiente;
    quint64 m_encargado = 0;
    quint64 m_hecho = 0;
    quint64 m_escrituras = 0;
    bool m_ultimoOk = true;
    QString m_ultimoError;
    bool m_salir = false;
    std::thread m_hilo;
};
