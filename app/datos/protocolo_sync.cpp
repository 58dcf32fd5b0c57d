// What a pass puts on the wire and what it does with the service's answer: acceptance of the
// records sent, merge of the records that changed elsewhere, and the new cursor.
#include "datos/almacen.h"
#include "datos/limites.h"
#include "datos/respuesta_sync.h"
#include "datos/sincronizacion.h"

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

// Records whose values were dropped are named in the log; past a few, only counted.
constexpr int kAvisosValores = 10;

} // namespace

QByteArray SincronizacionAlmacen::cuerpoPeticion(const Almacen& a, std::vector<Anotado>* anotados) {
    anotados->clear();
    json::array cambios;
    for (const RegistroPtr& r : a.m_registros) {
        if (!r->sucio) continue;
        anotados->push_back({r->id, r->mod});
        cambios.emplace_back(r->aServidor());
    }
    json::object o;
    o.reserve(4);
    o.emplace("clave", aJ(a.m_clave));
    o.emplace("cursor", a.m_cursor);
    o.emplace("dispositivo", aJ(a.m_dispositivo));
    o.emplace("cambios", std::move(cambios));
    const std::string texto = json::serialize(o);
    return QByteArray(texto.data(), qsizetype(texto.size()));
}

bool SincronizacionAlmacen::aplicarRespuesta(Almacen& a, const QByteArray& cuerpo,
                                             const std::vector<Anotado>& anotados, QString* error) {
    // The whole reply is read and checked before anything of it is applied: a failed pass
    // changes nothing, so every local change stays dirty and goes out again.
    RespuestaSync respuesta;
    if (!respuesta.leer(cuerpo.constData(), std::size_t(cuerpo.size()), error)) return false;

    // Acceptance: a record changed again while the request was under way has another stamp and
    // stays dirty for the next pass.
    for (const Anotado& n : anotados) {
        const RegistroPtr r = a.porId(n.id);
        if (!r || r->mod != n.mod || !r->sucio) continue;
        auto limpio = std::make_shared<Registro>(*r);
        limpio->sucio = false;
        a.poner(std::move(limpio));
    }

    const std::vector<RegistroEntrante>& lista = respuesta.registros;
    if (!lista.empty()) {
        json::parse_options opciones;
        opciones.max_depth = kProfundidadValores;
        json::parser lector({}, opciones);
        int descartados = 0;
        // Into an empty store (a first download) the only records an element can meet are earlier
        // elements of this reply, which are clean: replacing them is what the rules say, and the
        // store's own placing does that, so the look-up per element can be spared.
        const bool vacio = a.m_registros.empty();
        a.m_posicion.reserve(a.m_posicion.size() + lista.size());
        // Kinds repeat: one shared text per kind instead of one per record (a few kinds only, so
        // that a reply full of made-up kinds costs no more than without this).
        std::vector<std::pair<std::string, QString>> tipos;
        constexpr std::size_t kTiposRecordados = 32;
        for (std::size_t k = 0; k < lista.size(); ++k) {
            const RegistroEntrante& e = lista[k];
            const QString id = aQ(e.id);
            const RegistroPtr local = vacio ? nullptr : a.porId(id);
            // The local change is newer and goes out with a later pass.
            if (local && local->sucio && e.mod < local->mod) continue;

            auto r = std::make_shared<Registro>();
            r->id = id;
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
            if (!motivo.isEmpty() && ++descartados <= kAvisosValores)
                qDebug().noquote() << "sync: registro" << r->id << "llega sin valores:" << motivo;
            // Same stamp as a clean local record: normally this computer's own record coming back.
            // Only when the content is the same too is it already known; two computers that
            // stamped different changes alike (a clock behind) must still end with the service's.
            if (local && !local->sucio && e.mod == local->mod && local->tipo == r->tipo &&
                local->borrado == r->borrado && local->datos == r->datos)
                continue;
            a.poner(std::move(r));
        }
        if (descartados > kAvisosValores)
            qDebug().noquote() << "sync:" << descartados << "registros en total han llegado sin valores";
    }
    if (respuesta.cursor) a.m_cursor = *respuesta.cursor;
    return true;
}
