/*
 * Builds the fallback settings as one JSON object and shares it read-only. Almacen::cfg copies it
 * and replaces whole top-level keys with those of the stored record, so a stored "companias" hides
 * this entire list instead of merging with it. valorValido also comes back to these values when a
 * stored one has the wrong type.
 */
#include "datos/config_defecto.h"

namespace {

json::object construir() {
    struct Compania {
        const char* nombre;
        const char* web;
    };
    static const Compania companias[] = {
        {"Allianz", "https://www.allianz.es"},
        {"AXA", "https://www.axa.es"},
        {"Caser", "https://www.caser.es"},
        {"Generali", "https://www.generali.es"},
        {"Helvetia", "https://www.helvetia.es"},
        {"Línea Directa", "https://www.lineadirecta.com"},
        {"Mapfre", "https://www.mapfre.es"},
        {"Mutua Madrileña", "https://www.mutua.es"},
        {"Ocaso", "https://www.ocaso.es"},
        {"Occident", "https://www.occident.es"},
        {"Pelayo", "https://www.pelayo.com"},
        {"Reale", "https://www.reale.es"},
        {"Santalucía", "https://www.santalucia.es"},
        {"Zurich", "https://www.zurich.es"},
        {"Otra", ""},
    };
    json::array lista;
    for (const auto& c : companias) {
        json::object o;
        o.emplace("nombre", c.nombre);
        o.emplace("web", c.web);
        o.emplace("telefono", "");
        lista.emplace_back(std::move(o));
    }
    json::object cfg;
    cfg.emplace("companias", std::move(lista));
    cfg.emplace("ramos", json::array{"Automóvil", "Moto", "Camión / furgoneta", "Hogar", "Comunidad",
                                     "Comercio", "Empresa / pyme", "Vida", "Salud", "Accidentes", "Decesos",
                                     "Responsabilidad civil", "Mascotas", "Viaje", "Otros"});
    // Spelled exactly as in "ramos": a name changed in one list must change in the other for them
    // to keep matching.
    cfg.emplace("ramosAuto", json::array{"Automóvil", "Moto", "Camión / furgoneta"});
    // Almacen::diasAviso repeats this 30 for a null value.
    cfg.emplace("diasAviso", 30);
    cfg.emplace("avisoAlAbrir", true);
    cfg.emplace("diasAvisoAlAbrir", 7);
    cfg.emplace("pestanasExtra", json::array{});
    cfg.emplace("nombreCorreduria", "Señores Quelmar");
    return cfg;
}

} // namespace

const json::object& kConfigPorDefecto() {
    // Built once, on the first call, even if several threads make it together.
    static const json::object cfg = construir();
    return cfg;
}
