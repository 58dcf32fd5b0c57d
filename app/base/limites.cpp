/*
 * Decides which JSON values and identifiers a record may hold, and repairs values that break the
 * limits. One recursive walk reports the first problem, its twin changes the tree in place; both
 * count depth the same way, so values that have been through ajustarValores pass
 * motivoNoAdmisible. The identifier checks apply one limit in characters to UTF-16 and to UTF-8
 * text.
 */
#include "base/limites.h"

#include <QList>
#include <limits>

std::optional<int64_t> enteroDeNumero(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    // Boost.JSON can hold a whole number as unsigned; it is converted only up to 2^63 - 1, the
    // largest value int64_t can keep.
    if (v.is_uint64()) {
        const uint64_t u = v.get_uint64();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return int64_t(u);
    }
    if (v.is_double()) return enteroDeReal(v.get_double());
    return std::nullopt;
}

namespace {

// `nivel` is the depth of the container that holds `v` (the values object is 1). The walk is
// iterative in spirit but bounded: it never goes deeper than the limit plus one.
bool admisible(const json::value& v, std::size_t nivel, QString* motivo) {
    switch (v.kind()) {
    case json::kind::double_:
        if (numeroAdmisible(v.get_double())) return true;
        *motivo = QStringLiteral("un número que no se puede guardar");
        return false;
    case json::kind::object:
        // The container itself would sit at nivel + 1. Inside one at depth 60 even an empty list
        // would be level 61, so it breaks out to the nesting message below.
        if (nivel + 1 > kProfundidadValores) break;
        for (const auto& kv : v.get_object())
            if (!admisible(kv.value(), nivel + 1, motivo)) return false;
        return true;
    case json::kind::array:
        if (nivel + 1 > kProfundidadValores) break;
        for (const auto& e : v.get_array())
            if (!admisible(e, nivel + 1, motivo)) return false;
        return true;
    default:
        return true;
    }
    *motivo = QStringLiteral("valores anidados a más de %1 niveles").arg(kProfundidadValores);
    return false;
}

int ajustar(json::value& v, std::size_t nivel) {
    switch (v.kind()) {
    case json::kind::double_:
        if (numeroAdmisible(v.get_double())) return 0;
        v = nullptr;
        return 1;
    case json::kind::object: {
        if (nivel + 1 > kProfundidadValores) {
            // The whole branch becomes null and counts as one replacement, however many values it
            // held.
            v = nullptr;
            return 1;
        }
        int n = 0;
        for (auto& kv : v.get_object())
            n += ajustar(kv.value(), nivel + 1);
        return n;
    }
    case json::kind::array: {
        if (nivel + 1 > kProfundidadValores) {
            v = nullptr;
            return 1;
        }
        int n = 0;
        for (auto& e : v.get_array())
            n += ajustar(e, nivel + 1);
        return n;
    }
    default:
        return 0;
    }
}

} // namespace

std::optional<QString> motivoNoAdmisible(const json::object& valores) {
    QString motivo;
    for (const auto& kv : valores)
        if (!admisible(kv.value(), 1, &motivo)) return motivo;
    return std::nullopt;
}

int ajustarValores(json::object& valores) {
    int n = 0;
    for (auto& kv : valores)
        n += ajustar(kv.value(), 1);
    return n;
}

bool idAdmisible(const QString& id) {
    if (id.isEmpty()) return false;
    // A character takes one or two UTF-16 units: only in between must they be counted.
    if (id.size() <= kLargoMaxId) return true;
    // A character needs at most two units, so more than 400 units is surely more than 200
    // characters and the conversion is spared.
    if (id.size() > 2 * kLargoMaxId) return false;
    return QStringView(id).toUcs4().size() <= kLargoMaxId;
}

bool idAdmisible(std::string_view id) {
    if (id.empty()) return false;
    if (id.size() <= std::size_t(kLargoMaxId)) return true;
    if (id.size() > std::size_t(4 * kLargoMaxId)) return false;
    // Characters are the bytes that do not continue a UTF-8 sequence.
    qsizetype n = 0;
    // Continuation bytes have the form 10xxxxxx: "ñ" is C3 B1, B1 & C0 gives 80, and the pair
    // counts once.
    for (const char c : id)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n <= kLargoMaxId;
}
