// The desktop services on Windows: the Win32 calls of shell/windows/, owned by the main window.
#include "servicios_escritorio.h"
#include "windows/dialogos_win.h"
#include "windows/shell_win.h"

#include <QPointer>
#include <QWidget>

namespace {

// Each method converts between Qt's strings and the wide strings of the `win` functions, and asks
// for the owner handle anew on every call.
class ServiciosWindows : public ServiciosEscritorio {
public:
    explicit ServiciosWindows(QWidget* ventana) : m_ventana(ventana) {}

    QStringList elegirArchivos() override {
        QStringList rutas;
        for (const std::wstring& r : win::elegirArchivos(dueno()))
            rutas << QString::fromStdWString(r);
        return rutas;
    }
    QString elegirCarpeta(const QString& titulo) override {
        // An empty title is passed on as it is; no default is chosen here, unlike in the Qt
        // services.
        return QString::fromStdWString(win::elegirCarpeta(dueno(), titulo.toStdWString()));
    }
    bool abrir(const QString& destino) override { return win::abrir(dueno(), destino.toStdWString()); }
    void mostrarEnCarpeta(const QString& ruta) override {
        win::mostrarEnCarpeta(dueno(), ruta.toStdWString());
    }

private:
    // Null once the window has been destroyed, since the QPointer clears itself; otherwise winId()
    // creates the native handle if there is none yet.
    HWND dueno() const { return m_ventana ? reinterpret_cast<HWND>(m_ventana->winId()) : nullptr; }
    QPointer<QWidget> m_ventana;
};

} // namespace

std::unique_ptr<ServiciosEscritorio> crearServiciosSistema(QWidget* ventana) {
    return std::make_unique<ServiciosWindows>(ventana);
}
