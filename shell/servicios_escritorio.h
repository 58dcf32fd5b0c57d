#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// The native desktop services that the shell offers on "vrn/escritorio". Each one is modal or
// immediate and owned by the main window. Tests put a fake in their place.
class ServiciosEscritorio {
public:
    virtual ~ServiciosEscritorio() = default;
    // Full paths of the chosen files in the dialog's order; empty when cancelled or failed.
    virtual QStringList elegirArchivos() = 0;
    // The chosen folder's full path; empty when cancelled or failed. `titulo` is the picker's
    // title; empty: the client folder's.
    virtual QString elegirCarpeta(const QString& titulo = {}) = 0;
    // Whether the system accepted to open the path or web address.
    virtual bool abrir(const QString& destino) = 0;
    // Opens the file manager on the file's folder, with the file selected when it can.
    virtual void mostrarEnCarpeta(const QString& ruta) = 0;
};

// The services of this system, with `ventana` as the owner of their dialogs.
std::unique_ptr<ServiciosEscritorio> crearServiciosSistema(QWidget* ventana);
