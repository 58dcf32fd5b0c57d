// What a pass puts on the wire and what it does with the service's answer: acceptance of the
// records sent, merge of the records that changed elsewhere, and the new cursor.
#include "datos/almacen.h"
#include "datos/decodificador_datos.h"
#include "datos/sincronizacion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Depth allowed when decoding a reply and the values inside it: the same bound as the local
// file, so whatever this computer can store it can also receive back.
constexpr std::size_t kProfundidad = 64;

std::optional<qint64> entero(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64()) {
        const auto u = v.get_uint64();
        if (u > uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (v.is_double()) {
        const double d = std::trunc(v.get_double());
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return std::nullopt;
        return qint64(d);
    }
    return std::nullopt;
}

QString aTexto(const boost::system::error_code& ec) {
    return QString::fromStdString(ec.message());
}

// "borrado" counts only when its text form is "1": the number 1 or the text "1".
bool borradoDe(const json::value* v) {
    if (!v) return false;
    if (v->is_int64()) return v->get_int64() == 1;
    if (v->is_uint64()) return v->get_uint64() == 1;
    if (v->is_string()) return v->get_string() == "1";
    return false;
}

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
    auto falla = [&](const QString& porque) {
        *error = porque;
        return false;
    };
    json::parse_options opciones;
    opciones.max_depth = kProfundidad;
    // The decoded reply lives only while it is applied: one arena for it all.
    json::monotonic_resource arena(std::size_t(cuerpo.size()) + 4096);
    boost::system::error_code ec;
    json::value doc =
        json::parse(json::string_view(cuerpo.constData(), size_t(cuerpo.size())), ec, &arena, opciones);
    if (ec) return falla(QStringLiteral("la respuesta no es JSON válido: ") + aTexto(ec));
    json::object* o = doc.if_object();
    if (!o) return falla(QStringLiteral("la respuesta no es un objeto JSON"));

    const json::value* ok = o->if_contains("ok");
    if (!ok || !ok->is_bool() || !ok->get_bool()) {
        const json::value* e = o->if_contains("error");
        const QString texto = e ? textoDe(*e) : QString();
        return falla(texto.isEmpty() ? QStringLiteral("Respuesta no válida") : texto);
    }

    // The whole reply is checked before anything of it is applied: a failed pass changes nothing,
    // so every local change stays dirty and goes out again.
    const json::array* lista = nullptr;
    if (const json::value* l = o->if_contains("registros"); l && !l->is_null()) {
        lista = l->if_array();
        if (!lista) return falla(QStringLiteral("\"registros\" no es una lista"));
    }
    std::vector<qint64> mods;
    if (lista) {
        mods.reserve(lista->size());
        for (const json::value& e : *lista) {
            const auto donde = [&] { return QStringLiteral("registro %1: ").arg(mods.size()); };
            const json::object* eo = e.if_object();
            if (!eo) return falla(donde() + QStringLiteral("no es un objeto"));
            const json::value* id = eo->if_contains("id");
            const json::value* mod = eo->if_contains("mod");
            const json::value* tipo = eo->if_contains("tipo");
            if (!id || !id->is_string()) return falla(donde() + QStringLiteral("\"id\" no es texto"));
            if (!mod || !mod->is_number()) return falla(donde() + QStringLiteral("\"mod\" no es un número"));
            if (!tipo || !tipo->is_string()) return falla(donde() + QStringLiteral("\"tipo\" no es texto"));
            const auto m = entero(*mod);
            if (!m) return falla(donde() + QStringLiteral("\"mod\" fuera de rango"));
            mods.push_back(*m);
        }
    }
    std::optional<qint64> cursor;
    if (const json::value* c = o->if_contains("cursor"); c && !c->is_null()) {
        cursor = c->is_number() ? entero(*c) : std::nullopt;
        if (!cursor) return falla(QStringLiteral("\"cursor\" no es un número válido"));
    }

    // Acceptance: a record changed again while the request was under way has another stamp and
    // stays dirty for the next pass.
    for (const Anotado& n : anotados) {
        const RegistroPtr r = a.porId(n.id);
        if (!r || r->mod != n.mod || !r->sucio) continue;
        auto limpio = std::make_shared<Registro>(*r);
        limpio->sucio = false;
        a.poner(std::move(limpio));
    }

    if (lista) {
        DecodificadorDatos valores(*lista, opciones);
        // Into an empty store (a first download) the only records an element can meet are earlier
        // elements of this reply, which are clean: replacing them is what the rules say, and the
        // store's own placing does that, so the look-up per element can be spared.
        const bool vacio = a.m_registros.empty();
        a.m_posicion.reserve(qsizetype(a.m_posicion.size() + lista->size()));
        // Kinds repeat: one shared text per kind instead of one per record.
        std::vector<std::pair<std::string, QString>> tipos;
        for (std::size_t k = 0; k < lista->size(); ++k) {
            const json::object& eo = (*lista)[k].get_object();
            const qint64 mod = mods[k];
            const QString id = aQ(eo.at("id").get_string());
            json::object datos = valores.tomar(k);
            const RegistroPtr local = vacio ? nullptr : a.porId(id);
            // The local change is newer and goes out with a later pass.
            if (local && local->sucio && mod < local->mod) continue;

            auto r = std::make_shared<Registro>();
            r->id = id;
            const json::string& tipo = eo.at("tipo").get_string();
            auto t = std::find_if(tipos.begin(), tipos.end(), [&](const auto& p) { return p.first == tipo; });
            if (t == tipos.end()) t = tipos.insert(tipos.end(), {std::string(tipo), aQ(tipo)});
            r->tipo = t->second;
            r->mod = mod;
            r->borrado = borradoDe(eo.if_contains("borrado"));
            r->sucio = false;
            r->datos = std::move(datos);
            // Same stamp as a clean local record: normally this computer's own record coming back.
            // Only when the content is the same too is it already known; two computers that
            // stamped different changes alike (a clock behind) must still end with the service's.
            if (local && !local->sucio && mod == local->mod && local->tipo == r->tipo &&
                local->borrado == r->borrado && local->datos == r->datos)
                continue;
            a.poner(std::move(r));
        }
    }
    if (cursor) a.m_cursor = *cursor;
    return true;
}
