/*
 * Carries the application's desktop requests to the shell over one method channel and turns each
 * answer into a value or a Spanish reason for failing. The static calls share the single object
 * from `yo()` and its channel, which `iniciar` makes and `terminar` drops; without it a request
 * comes back as not implemented. Only `abrir` has a second route, straight to the system. In the
 * other direction, the shell's message about dropped files becomes the signal `soltados`.
 */
#include "escritorio/escritorio.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>

const QString Escritorio::kCanal = QStringLiteral("vrn/escritorio");

namespace {

// An error without a message falls back to its code. The last case also serves callers that got a
// success holding the wrong type: they pass a bare success to obtain that text.
QString motivoDe(const Respuesta& r, const QString& metodo) {
    switch (r.tipo) {
    case Respuesta::Tipo::Error:
        return r.mensaje.isEmpty() ? r.codigo : r.mensaje;
    case Respuesta::Tipo::NoImplementado:
        return QStringLiteral("el escritorio no atiende «%1»").arg(metodo);
    default:
        return QStringLiteral("respuesta inesperada del escritorio");
    }
}

template <typename T> ResultadoEscritorio<T> fallo(const QString& motivo) {
    ResultadoEscritorio<T> r;
    r.error = motivo;
    return r;
}

template <typename T> ResultadoEscritorio<T> bien(T valor) {
    ResultadoEscritorio<T> r;
    r.ok = true;
    r.valor = std::move(valor);
    return r;
}

} // namespace

Escritorio& Escritorio::yo() {
    // Never deleted, so the reference held by the channel's handler and the receivers' connections
    // stay good until the process ends.
    static Escritorio* e = new Escritorio;
    return *e;
}

void Escritorio::iniciar(Mensajero* mensajero) {
    Escritorio& e = yo();
    e.m_canal.reset();
    if (!mensajero) return;
    e.m_canal = std::make_unique<CanalMetodos>(*mensajero, kCanal);
    e.m_canal->fijarManejador([&e](const LlamadaMetodo& l) { return e.atender(l); });
}

void Escritorio::terminar() {
    Escritorio& e = yo();
    if (e.m_canal) e.m_canal->quitarManejador();
    e.m_canal.reset();
}

void Escritorio::fijarAbridorSistema(Abridor abridor) {
    yo().m_abridor = std::move(abridor);
}

Respuesta Escritorio::atender(const LlamadaMetodo& llamada) {
    if (llamada.metodo == QLatin1String("soltados")) {
        const Valor& arg = llamada.argumento;
        // Anything other than a list or null is logged and dropped, yet still answered with
        // success.
        if (!arg.esLista() && !arg.esNulo()) {
            qDebug() << "escritorio: «soltados» sin lista:" << describir(arg);
            return Respuesta::exito();
        }
        QStringList rutas;
        for (const Valor& v : arg.lista())
            rutas << v.comoTexto();
        emit soltados(rutas);
    }
    return Respuesta::exito();
}

Respuesta Escritorio::llamar(const QString& metodo, const Valor& argumento) {
    if (!m_canal) return Respuesta::noImplementado();
    return m_canal->invocar(metodo, argumento);
}

QString Escritorio::destinoDe(const QString& texto) {
    static const QRegularExpression dominio(QStringLiteral("^(www\\.|[a-z0-9-]+\\.[a-z]{2,})(/|$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString t = texto.trimmed();
    if (dominio.match(t).hasMatch()) return QStringLiteral("https://") + t;
    return t;
}

std::optional<QString> Escritorio::direccionWeb(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    QString destino = destinoDe(t);
    if (destino == t && t.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        destino = QStringLiteral("https://") + t;
    const QUrl url(destino, QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        return std::nullopt;
    // `abrir` passes this through `destinoDe` again, which leaves it unchanged: the colon after
    // the scheme keeps the pattern from matching.
    return destino;
}

ResultadoEscritorio<bool> Escritorio::abrir(const QString& texto) {
    if (texto.trimmed().isEmpty()) return bien(false);
    const QString destino = destinoDe(texto);
    Escritorio& e = yo();
    const Respuesta r = e.llamar(QStringLiteral("abrir"), Valor(destino));
    // A success ends here even when it carries false; the system is asked only if the call itself
    // failed.
    if (r.esExito()) return bien(r.valor.booleano());
    qDebug().noquote() << QStringLiteral("escritorio: «abrir» sin el escritorio (") +
                              motivoDe(r, QStringLiteral("abrir")) + QStringLiteral("), se pide al sistema");
    const bool pedido = e.m_abridor ? e.m_abridor(destino) : abrirConSistema(destino);
    if (!pedido) return fallo<bool>(QStringLiteral("el sistema no ha podido abrirlo"));
    return bien(true);
}

ResultadoEscritorio<QStringList> Escritorio::elegirArchivos() {
    const Respuesta r = yo().llamar(QStringLiteral("elegirArchivos"));
    if (!r.esExito()) return fallo<QStringList>(motivoDe(r, QStringLiteral("elegirArchivos")));
    if (r.valor.esNulo()) return bien(QStringList());
    if (!r.valor.esLista()) return fallo<QStringList>(motivoDe(Respuesta::exito(), QString()));
    QStringList rutas;
    for (const Valor& v : r.valor.lista())
        rutas << v.comoTexto();
    return bien(rutas);
}

ResultadoEscritorio<std::optional<QString>> Escritorio::elegirCarpeta(const QString& titulo) {
    using Res = std::optional<QString>;
    const Respuesta r =
        yo().llamar(QStringLiteral("elegirCarpeta"), titulo.isEmpty() ? Valor() : Valor(titulo));
    if (!r.esExito()) return fallo<Res>(motivoDe(r, QStringLiteral("elegirCarpeta")));
    if (r.valor.esNulo()) return bien(Res());
    if (!r.valor.esTexto()) return fallo<Res>(motivoDe(Respuesta::exito(), QString()));
    const QString ruta = r.valor.texto();
    // An empty path counts as no choice, like null, so a caller that finds a value has a non-empty
    // one.
    return bien(ruta.isEmpty() ? Res() : Res(ruta));
}

ResultadoEscritorio<bool> Escritorio::mostrarEnCarpeta(const QString& ruta) {
    // Only the call's success counts; the value in the answer is not looked at.
    const Respuesta r = yo().llamar(QStringLiteral("mostrarEnCarpeta"), Valor(ruta));
    if (!r.esExito()) return fallo<bool>(motivoDe(r, QStringLiteral("mostrarEnCarpeta")));
    return bien(true);
}
