#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>

// Why a write failed, in the few words the user is shown ("disco lleno", "sin permiso para
// escribir en la carpeta"…), from the system's error code: errno, or GetLastError on Windows.
QString motivoEscritura(long codigo);

// One file written whole or not at all. The bytes go to a temporary file beside the target; every
// write, the flush to the disk and the close are checked, and only `confirmar` puts the file under
// its name, by a rename that replaces the earlier one in one step. After any failure the earlier
// file is exactly as it was and the temporary is gone; `error` says why.
//
// Buffered writers cannot be trusted with this: a write that stays in a buffer "succeeds", and
// the failure of the flush behind it (a full disk) is lost (QSaveFile::commit of Qt 6.4 returns
// true then, leaving an empty file). Here each write goes to the system at once.
class EscrituraSegura {
public:
    // `temporal` empty: a name of its own beside the target, hidden and never taken for a
    // finished file; otherwise that name, replaced if it exists.
    explicit EscrituraSegura(QString destino, QString temporal = {});
    // Removes the temporary file of a write that was not confirmed.
    ~EscrituraSegura();
    EscrituraSegura(const EscrituraSegura&) = delete;
    EscrituraSegura& operator=(const EscrituraSegura&) = delete;

    // Creates the temporary file; `soloDueno` gives it read and write for its owner only.
    bool abrir(bool soloDueno = false);
    bool escribir(const char* datos, std::size_t n);
    bool escribir(const QByteArray& datos) { return escribir(datos.constData(), std::size_t(datos.size())); }
    // Flushes the temporary file to the disk and closes it. The caller may then rename it itself
    // (the agenda keeps its previous version first); `confirmar` calls it when still open.
    bool volcar();
    // The temporary file, on the disk, replaces the target; the folder entry is flushed too.
    bool confirmar();
    // Gives up: closes and removes the temporary file.
    void descartar();

    // Empty while nothing failed.
    QString error() const { return m_error; }
    long codigo() const { return m_codigo; }
    QString destino() const { return m_destino; }
    QString temporal() const { return m_temporal; }

    // Tests only: called with the temporary file once it is on the disk, just before the rename;
    // answering false makes the write fail there, as a vanished folder would.
    static inline std::function<bool(const QString& temporal)> fallarAntesDeRenombrar;

private:
    bool fallar(long codigo, const QString& motivo = {});

    QString m_destino;
    QString m_temporal;
    QString m_error;
    long m_codigo = 0;
#ifdef _WIN32
    void* m_h = nullptr;
#else
    int m_fd = -1;
#endif
    bool m_abierto = false;
    bool m_hecho = false;
};

// The whole of `contenido` at `ruta`, or nothing: on any failure the earlier file stays untouched
// and `error` (when given) gets the reason.
bool escribirEntero(const QString& ruta, const QByteArray& contenido, QString* error = nullptr,
                    bool soloDueno = false);
