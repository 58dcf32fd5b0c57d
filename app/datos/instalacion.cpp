/*
 * Reads the server address and key from a JSON file on first request and keeps them in one static
 * record that both getters share. The file is tried once, whatever the outcome, until usarFichero
 * resets that record.
 */
#include "datos/instalacion.h"

#include "base/json.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

namespace {

struct Valores {
    bool leidos = false;
    QString ruta;
    QString servidor;
    QString clave;
};

Valores& valores() {
    static Valores v;
    if (!v.leidos) {
        // Set before reading, so a missing or broken file leaves empty values and is not tried
        // again on each call.
        v.leidos = true;
        QString ruta = v.ruta;
        if (ruta.isEmpty() && QCoreApplication::instance())
            ruta = QCoreApplication::applicationDirPath() + QStringLiteral("/data/instalacion.json");
        QFile f(ruta);
        if (!ruta.isEmpty() && f.open(QIODevice::ReadOnly)) {
            const QByteArray b = f.readAll();
            boost::system::error_code ec;
            const json::value doc = json::parse(json::string_view(b.constData(), size_t(b.size())), ec);
            if (!ec && doc.is_object()) {
                const auto& o = doc.get_object();
                if (auto* s = o.if_contains("servidor"); s && s->is_string())
                    v.servidor = aQ(s->get_string());
                if (auto* c = o.if_contains("clave"); c && c->is_string()) v.clave = aQ(c->get_string());
            } else {
                qWarning().noquote() << "instalacion: no se puede leer" << ruta;
            }
        }
    }
    return v;
}

} // namespace

QString Instalacion::servidorDeFabrica() {
    return valores().servidor;
}
QString Instalacion::claveDeFabrica() {
    return valores().clave;
}

void Instalacion::usarFichero(const QString& ruta) {
    Valores& v = valores();
    // Clears `leidos` too, so the next getter reads the file at `ruta`.
    v = Valores();
    v.ruta = ruta;
}
