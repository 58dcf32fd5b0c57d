/*
 * Turns JSON values into compact text at the end of one buffer, going down through lists and
 * objects and counting what it must write as null. With a hand-over function the buffer is emptied
 * into it between pieces, and terminar has to come last to send the remainder. A failed hand-over
 * is remembered, and whatever is written after it is thrown away.
 */
#include "datos/escritura_json.h"

#include "base/limites.h"

#include <array>
#include <charconv>

namespace {

// For each byte: 0 when it is written as it stands, otherwise the letter of its short escape
// ('u' for the \u00XX form). The same escapes as Boost.JSON's own writer.
constexpr std::array<char, 256> tablaEscapes() {
    std::array<char, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = 'u';
    // These come after the loop because it has already marked the five control characters among
    // them with 'u'.
    t['\b'] = 'b';
    t['\t'] = 't';
    t['\n'] = 'n';
    t['\f'] = 'f';
    t['\r'] = 'r';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}
constexpr std::array<char, 256> kEscapes = tablaEscapes();

} // namespace

SalidaJson::SalidaJson(Volcar volcar, std::size_t umbral) : m_volcar(std::move(volcar)), m_umbral(umbral) {
    // The size is checked between pieces, so the buffer can pass the threshold before it is
    // emptied. The extra quarter absorbs that without growing: 1 MiB reserves 1.25 MiB.
    if (m_volcar) m_buf.reserve(m_umbral + (m_umbral >> 2));
}

void SalidaJson::texto(std::string_view s) {
    static const char* hex = "0123456789abcdef";
    m_buf.push_back('"');
    const char* p = s.data();
    const char* fin = p + s.size();
    const char* tramo = p;
    for (; p != fin; ++p) {
        // Without the cast, a byte of a multi-byte UTF-8 character could be a negative index. Such
        // bytes have entry 0 and stay in the current run, which is copied in one go at the next
        // escape or at the end.
        const char e = kEscapes[static_cast<unsigned char>(*p)];
        if (!e) continue;
        m_buf.append(tramo, std::size_t(p - tramo));
        m_buf.push_back('\\');
        if (e == 'u') {
            const auto c = static_cast<unsigned char>(*p);
            const char u[5] = {'u', '0', '0', hex[c >> 4], hex[c & 15]};
            m_buf.append(u, 5);
        } else {
            m_buf.push_back(e);
        }
        tramo = p + 1;
    }
    m_buf.append(tramo, std::size_t(fin - tramo));
    m_buf.push_back('"');
}

void SalidaJson::texto(const QString& s) {
    const QByteArray u = s.toUtf8();
    texto(std::string_view(u.constData(), std::size_t(u.size())));
}

void SalidaJson::entero(int64_t n) {
    // A 64-bit integer takes at most 20 characters, sign included, so the conversion cannot run
    // out of room.
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, n);
    m_buf.append(b, std::size_t(r.ptr - b));
}

void SalidaJson::valor(const json::value& v, std::size_t nivel) {
    switch (v.kind()) {
    case json::kind::null:
        crudo("null");
        return;
    case json::kind::bool_:
        logico(v.get_bool());
        return;
    case json::kind::int64:
        entero(v.get_int64());
        return;
    case json::kind::uint64: {
        char b[24];
        const auto r = std::to_chars(b, b + sizeof b, v.get_uint64());
        m_buf.append(b, std::size_t(r.ptr - b));
        return;
    }
    case json::kind::double_: {
        const double d = v.get_double();
        if (!numeroAdmisible(d)) {
            ++m_ajustados;
            crudo("null");
            return;
        }
        char b[40];
        const auto r = std::to_chars(b, b + sizeof b, d);
        const std::string_view t(b, std::size_t(r.ptr - b));
        m_buf.append(t);
        // A double must read back as a double: "3" would come back as a whole number.
        if (t.find_first_of(".e") == std::string_view::npos) crudo(".0");
        return;
    }
    case json::kind::string: {
        const json::string& s = v.get_string();
        texto(std::string_view(s.data(), s.size()));
        return;
    }
    case json::kind::array: {
        // nivel + 1 is the depth this list itself would have. Past the limit the whole branch
        // becomes one null and counts once, which also bounds the recursion.
        if (nivel + 1 > kProfundidadValores) {
            ++m_ajustados;
            crudo("null");
            return;
        }
        m_buf.push_back('[');
        bool primero = true;
        for (const json::value& e : v.get_array()) {
            if (!primero) m_buf.push_back(',');
            primero = false;
            valor(e, nivel + 1);
        }
        m_buf.push_back(']');
        return;
    }
    case json::kind::object: {
        if (nivel + 1 > kProfundidadValores) {
            ++m_ajustados;
            crudo("null");
            return;
        }
        m_buf.push_back('{');
        bool primero = true;
        for (const auto& kv : v.get_object()) {
            if (!primero) m_buf.push_back(',');
            primero = false;
            texto(std::string_view(kv.key().data(), kv.key().size()));
            m_buf.push_back(':');
            valor(kv.value(), nivel + 1);
        }
        m_buf.push_back('}');
        return;
    }
    }
}

void SalidaJson::valores(const json::object& o) {
    m_buf.push_back('{');
    bool primero = true;
    for (const auto& kv : o) {
        if (!primero) m_buf.push_back(',');
        primero = false;
        texto(std::string_view(kv.key().data(), kv.key().size()));
        m_buf.push_back(':');
        valor(kv.value(), 1);
    }
    m_buf.push_back('}');
}

bool SalidaJson::volcarYa() {
    // Both callers have checked that m_volcar is set; calling an empty std::function throws. After
    // a failure the buffer is still cleared, so it does not keep growing.
    if (m_ok && !m_buf.empty()) m_ok = m_volcar(m_buf.data(), m_buf.size());
    m_buf.clear();
    return m_ok;
}

bool SalidaJson::terminar() {
    if (!m_volcar) return m_ok;
    return volcarYa();
}
