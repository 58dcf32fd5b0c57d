/*
 * Turns a method name from the application into one call on the services and wraps what it returns
 * in a reply. Names are tried in turn, and an unknown one is answered as not implemented. Where a
 * text is required, it is checked before the service is touched.
 */
#include "manejador_escritorio.h"

#include "servicios_escritorio.h"

Respuesta atenderEscritorio(ServiciosEscritorio& servicios, const LlamadaMetodo& llamada) {
    const QString& m = llamada.metodo;
    if (m == QLatin1String("elegirArchivos")) return Respuesta::exito(Valor(servicios.elegirArchivos()));
    if (m == QLatin1String("elegirCarpeta")) {
        // An optional title: what the folder is for (older callers send none).
        const QString titulo = llamada.argumento.esTexto() ? llamada.argumento.texto() : QString();
        return Respuesta::exito(Valor(servicios.elegirCarpeta(titulo)));
    }
    if (m == QLatin1String("abrir")) {
        if (!llamada.argumento.esTexto())
            return Respuesta::error(QStringLiteral("argumento"), QStringLiteral("Falta qué abrir"));
        // A destination the system refuses is still a successful reply, carrying false.
        return Respuesta::exito(Valor(servicios.abrir(llamada.argumento.texto())));
    }
    if (m == QLatin1String("mostrarEnCarpeta")) {
        if (!llamada.argumento.esTexto())
            return Respuesta::error(QStringLiteral("argumento"), QStringLiteral("Falta el fichero"));
        // The service returns nothing, so true only means that it was asked.
        servicios.mostrarEnCarpeta(llamada.argumento.texto());
        return Respuesta::exito(Valor(true));
    }
    return Respuesta::noImplementado();
}
