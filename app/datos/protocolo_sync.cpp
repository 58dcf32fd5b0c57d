// What a pass puts on the wire and how the service's answer is read into records.
#include "datos/protocolo_sync.h"

#include "base/limites.h"
#include "datos/respuesta_sync.h"

#include <QDebug>
#include <algorithm>

namespace {

// The values of a record from the JSON text of its "datos": none when the text is not that of an
// object, or holds what this computer could not store faithfully (a number past what the file
// keeps, nesting past the values' limit); the reason then goes to `motivo`.
json::object valoresDe(const std::string& texto, json::parser& lector, QString* motivo) {
    if (texto.empty()) return {};
    lector.reset();
    boost::system::error_code ec;
    lector.write(texto.data(), texto.size(), ec);
    if (ec) {
        *motivo = ec == json::error::too_deep
                      ? QStringLiteral("valores anidados a más de %1 niveles").arg(kProfundidadValores)
                      : QStringLiteral("\"datos\" no es JSON válido");
        return {};
    }
    json::value v = lector.release();
    if (!v.is_object()) {
        *motivo = QStringLiteral("\"datos\" no es un objeto JSON");
        return {};
    }
    if (auto no = motivoNoAdmisible(v.get_object())) {
        *motivo = *no;
        return {};
    }
    return std::move(v.get_object());
}

// Records whose values were dropped, or that were left out, are named in the log; past a few,
// only counted.
constexpr int kAvisos = 10;

} // namespace

QByteArray cuerpoPeticion(const PeticionSync& peticion, std::vector<Anotado>* enviados) {
    enviados->clear();
    const size_t n = std::min(peticion.cambios.size(), std::max<size_t>(1, peticion.maxEnvios));
    enviados->reserve(n);
    json::array cambios;
    cambios.reserve(n);
    size_t bytes = 0;
    for (const RegistroPtr& r : peticion.cambios) {
        if (enviados->size() >= n) break;
        json::object o = r->aServidor();
        bytes += o.at("datos").as_string().size() + o.at("id").as_string().size();
        if (!enviados->empty() && bytes > peticion.maxBytesEnvios) break;
        enviados->push_back({r->id, r->mod});
        cambios.emplace_back(std::move(o));
    }
    json::object o;
    o.reserve(4);
    o.emplace("clave", aJ(peticion.clave));
    o.emplace("cursor", peticion.cursor);
    o.emplace("dispositivo", aJ(peticion.dispositivo));
    o.emplace("cambios", std::move(cambios));
    const std::string texto = json::serialize(o);
    return QByteArray(texto.data(), qsizetype(texto.size()));
}

bool leerRespuesta(const QByteArray& cuerpo, ResultadoSync* res) {
    // The whole reply is read and checked before anything of it is kept: a failed pass changes
    // nothing, so every local change stays dirty and goes out again.
    RespuestaSync respuesta;
    res->registros.clear();
    res->cursor.reset();
    res->mas = false;
    if (!respuesta.leer(cuerpo.constData(), std::size_t(cuerpo.size()), &res->error)) return false;

    std::vector<RegistroEntrante>& lista = respuesta.registros;
    res->registros.reserve(lista.size());
    json::parse_options opciones;
    opciones.max_depth = kProfundidadValores;
    json::parser lector({}, opciones);
    int descartados = 0;
    int sinId = 0;
    // Kinds repeat: one shared text per kind instead of one per record (a few kinds only, so that
    // a reply full of made-up kinds costs no more than without this).
    std::vector<std::pair<std::string, QString>> tipos;
    constexpr std::size_t kTiposRecordados = 32;
    for (RegistroEntrante& e : lista) {
        if (!idAdmisible(std::string_view(e.id))) {
            if (++sinId <= kAvisos)
                qDebug().noquote() << "sync: se deja fuera un registro cuyo identificador"
                                   << (e.id.empty()
                                           ? QStringLiteral("está vacío")
                                           : QStringLiteral("pasa de %1 caracteres").arg(kLargoMaxId));
            continue;
        }
        auto r = std::make_shared<Registro>();
        r->id = aQ(e.id);
        const auto t =
            std::find_if(tipos.begin(), tipos.end(), [&](const auto& p) { return p.first == e.tipo; });
        if (t != tipos.end()) {
            r->tipo = t->second;
        } else {
            r->tipo = aQ(e.tipo);
            if (tipos.size() < kTiposRecordados) tipos.emplace_back(e.tipo, r->tipo);
        }
        r->mod = e.mod;
        r->borrado = e.borrado;
        r->sucio = false;
        QString motivo;
        r->datos = valoresDe(e.datos, lector, &motivo);
        if (!motivo.isEmpty() && ++descartados <= kAvisos)
            qDebug().noquote() << "sync: registro" << r->id << "llega sin valores:" << motivo;
        res->registros.push_back(std::move(r));
    }
    if (descartados > kAvisos)
        qDebug().noquote() << "sync:" << descartados << "registros en total han llegado sin valores";
    if (sinId > kAvisos)
        qDebug().noquote() << "sync:" << sinId << "registros en total dejados fuera por su identificador";
    res->cursor = respuesta.cursor;
    res->mas = respuesta.mas;
    if (respuesta.ahora) res->horaServicio = *respuesta.ahora;
    return true;
}
