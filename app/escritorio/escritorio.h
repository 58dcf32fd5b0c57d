#pragma once

#include "motor/canal_metodos.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Mensajero;

// What a desktop call gives: its value, or why it failed (a Spanish text that the caller puts in
// its notice).
template <typename T> struct ResultadoEscritorio {
    bool ok = false;
    T valor{};
    QString error;
};

// The application's side of the desktop services of the shell, on the channel "vrn/escritorio":
// choosing files and a folder, opening files, folders and web addresses, showing a file in the
// file manager, and the files dropped on the window.
//
// The calls wait for the shell's answer: its dialogs are modal and run on this same thread.
class Escritorio : public QObject {
    Q_OBJECT
public:
    static const QString kCanal;

    // The broadcast source of dropped files (`soltados`); made at first use, lives for the run.
    static Escritorio& yo();

    // Installs the handler of calls from the shell on `mensajero` (not owned). Once, at
    // start-up, before anything is shown.
    static void iniciar(Mensajero* mensajero);
    // The shell is going: the handler is removed and further calls find nobody to answer.
    static void terminar();

    // Opens a file, folder or web address with the system's handler. Blank: false, without
    // asking anyone. When the shell does not answer, or answers with an error, the system is
    // asked directly (never through a command interpreter) and the result is true.
    static ResultadoEscritorio<bool> abrir(const QString& texto);
    // Chosen files in the dialog's order; empty when the user cancelled.
    static ResultadoEscritorio<QStringList> elegirArchivos();
    // The chosen folder; nothing when the user cancelled.
    // `titulo`: the picker's title (what the folder is for); empty gives the client folder's.
    static ResultadoEscritorio<std::optional<QString>> elegirCarpeta(const QString& titulo = {});
    static ResultadoEscritorio<bool> mostrarEnCarpeta(const QString& ruta);

    // What `abrir` hands on: the trimmed text, with "https://" in front of a bare domain.
    static QString destinoDe(const QString& texto);
    // The web address to hand to `abrir` for a link that a record carries (a policy's page, a
    // company's web): only an http or https address with a host. Such values arrive from every
    // PC of the brokerage, so a file, a program or another scheme is never opened from them.
    // Besides the bare-domain rule, a text starting with "www." is taken as a web address, as
    // Windows itself takes it: that is how brokers write a company's web.
    static std::optional<QString> direccionWeb(const QString& texto);

    // Asks the system to open a target; false when the request could not even be made.
    using Abridor = std::function<bool(const QString&)>;
    // Replaces the direct request to the system (tests); an empty one restores the real one.
    static void fijarAbridorSistema(Abridor abridor);

signals:
    // One list of full paths per drop, in the order the shell gave them.
    void soltados(const QStringList& rutas);

private:
    Escritorio() = default;
    Respuesta atender(const LlamadaMetodo& llamada);
    Respuesta llamar(const QString& metodo, const Valor& argumento = Valor());

    std::unique_ptr<CanalMetodos> m_canal;
    Abridor m_abridor;
};

// Opens `destino` with the system's default handler, handing it over as one single target.
bool abrirConSistema(const QString& destino);
