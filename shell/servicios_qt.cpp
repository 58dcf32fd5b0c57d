// The desktop services on systems other than Windows: Qt's dialogs, the desktop's opener and the
// freedesktop file manager interface.
#include "servicios_escritorio.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

// Longest wait, in milliseconds, for the file manager's answer; the calling thread is blocked
// meanwhile.
constexpr int kEsperaGestorMs = 3000;

// A web address or other URL has a scheme of two letters or more ("C:" is a drive, not one).
QUrl urlDe(const QString& destino) {
    const QUrl url(destino, QUrl::StrictMode);
    // With "C:/a.pdf" the scheme is "c", of size 1, and a plain "/tmp/a.pdf" has none, so both go
    // on as local files; "https" has size 5 and is kept as a URL.
    if (url.isValid() && url.scheme().size() > 1) return url;
    return QUrl::fromLocalFile(destino);
}

class ServiciosQt : public ServiciosEscritorio {
public:
    explicit ServiciosQt(QWidget* ventana) : m_ventana(ventana) {}

    QStringList elegirArchivos() override {
        const QString todos = QStringLiteral("Todos los documentos (*)");
        const QString filtros = todos + QStringLiteral(";;PDF (*.pdf);;Imágenes (*.jpg *.jpeg *.png)");
        QString elegido = todos;
        const QStringList rutas = QFileDialog::getOpenFileNames(
            m_ventana, QStringLiteral("Elige los documentos que quieres guardar"), QString(), filtros,
            &elegido);
        // A cancelled dialog gives an empty list, so the loop adds nothing and the result stays
        // empty.
        QStringList nativas;
        for (const QString& r : rutas)
            nativas << QDir::toNativeSeparators(r);
        return nativas;
    }

    QString elegirCarpeta(const QString& titulo) override {
        const QString ruta = QFileDialog::getExistingDirectory(
            m_ventana, titulo.isEmpty() ? QStringLiteral("Elige la carpeta de los clientes") : titulo,
            QString(), QFileDialog::ShowDirsOnly);
        // Cancelling gives an empty path, which stays empty through the conversion.
        return QDir::toNativeSeparators(ruta);
    }

    bool abrir(const QString& destino) override { return QDesktopServices::openUrl(urlDe(destino)); }

    void mostrarEnCarpeta(const QString& ruta) override {
        // The interface takes URIs, not paths, so special characters are percent-encoded: "a
        // b.pdf" travels as "a%20b.pdf".
        const QString uri = QUrl::fromLocalFile(ruta).toString(QUrl::FullyEncoded);
        QDBusMessage llamada = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // A list of strings and then one string: their types and order form the signature that
        // ShowItems expects.
        llamada << QStringList{uri} << QString();
        const QDBusMessage respuesta =
            QDBusConnection::sessionBus().call(llamada, QDBus::Block, kEsperaGestorMs);
        // Any real reply ends the work here. An error, which includes a timeout or no such service
        // on the bus, falls through to opening the containing folder, without the file selected.
        if (respuesta.type() == QDBusMessage::ReplyMessage) return;
        qDebug().noquote() << QStringLiteral("escritorio: sin gestor de ficheros por D-Bus (") +
                                  respuesta.errorMessage() + QStringLiteral("), se abre la carpeta");
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(ruta).absolutePath()));
    }

private:
    // Becomes null by itself if the window is destroyed, so a later dialog would open without a
    // parent instead of using a dangling pointer.
    QPointer<QWidget> m_ventana;
};

} // namespace

std::unique_ptr<ServiciosEscritorio> crearServiciosSistema(QWidget* ventana) {
    return std::make_unique<ServiciosQt>(ventana);
}
