/*
 * Decides from a request header whether a reply may be gzipped, compresses whole texts, and
 * inflates streams that arrive in pieces. Compression is one call over text held in memory.
 * Inflation keeps its zlib state, running total and end flag in the object between calls, so
 * pieces must be passed in stream order, and true from a call means only that nothing has failed
 * so far: terminado() tells whether the stream is complete.
 */
#include "compresion.h"

#include <cstdlib>
#include <zlib.h>

namespace {

std::string_view recortar(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

// The first gzip or x-gzip entry decides: "br, gzip;q=0.5" skips br and gives true, while
// "gzip;q=0" gives false.
bool aceptaGzip(std::string_view cabecera) {
    while (!cabecera.empty()) {
        const auto coma = cabecera.find(',');
        std::string_view parte = cabecera.substr(0, coma);
        cabecera = coma == std::string_view::npos ? std::string_view() : cabecera.substr(coma + 1);
        const auto pc = parte.find(';');
        const std::string_view nombre = recortar(parte.substr(0, pc));
        if (nombre != "gzip" && nombre != "x-gzip") continue;
        if (pc == std::string_view::npos) return true;
        const std::string_view param = recortar(parte.substr(pc + 1));
        if (param.rfind("q=", 0) != 0) return true;
        return std::strtod(std::string(param.substr(2)).c_str(), nullptr) > 0;
    }
    return false;
}

bool comprimirGzip(std::string_view texto, std::string* salida) {
    z_stream z{};
    // 15 + 16: a gzip wrapper instead of zlib's own.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // Output grows block by block: a buffer of the worst case would take as much memory again as
    // the reply, which for a first pass is the whole agenda.
    salida->clear();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texto.data()));
    z.avail_in = uInt(texto.size());
    char bloque[65536];
    int rc = Z_OK;
    // All the input is set beforehand, so Z_OK under Z_FINISH means just that the block filled up
    // and more output is due; Z_STREAM_END ends the loop.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(bloque);
        z.avail_out = sizeof bloque;
        rc = deflate(&z, Z_FINISH);
        if (rc == Z_OK || rc == Z_STREAM_END) salida->append(bloque, sizeof bloque - z.avail_out);
    }
    deflateEnd(&z);
    if (rc != Z_STREAM_END) salida->clear();
    return rc == Z_STREAM_END;
}

struct Inflador::Zlib {
    z_stream z{};
    bool valido = false;
};

Inflador::Inflador(std::size_t limite) : m_z(std::make_unique<Zlib>()), m_limite(limite) {
    // 15 + 32: gzip or zlib wrapper, whichever the stream has.
    m_z->valido = inflateInit2(&m_z->z, 15 + 32) == Z_OK;
}

Inflador::~Inflador() {
    if (m_z->valido) inflateEnd(&m_z->z);
}

bool Inflador::escribir(std::string_view entrada, const std::function<bool(std::string_view)>& salida) {
    if (!m_z->valido || m_excedido) return false;
    if (entrada.empty()) return true;
    if (m_fin) return false; // data after the end of the stream
    char bloque[16384];
    z_stream& z = m_z->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entrada.data()));
    z.avail_in = uInt(entrada.size());
    // A full output block can leave inflated data inside zlib with no input remaining, hence the
    // second condition.
    while (z.avail_in > 0 || z.avail_out == 0) {
        z.next_out = reinterpret_cast<Bytef*>(bloque);
        z.avail_out = sizeof bloque;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return false;
        const std::size_t n = sizeof bloque - z.avail_out;
        // m_total never passes m_limite, so the subtraction cannot wrap. With a limit of 20000, a
        // first block of 16384 leaves 3616; a next block of 4000 is refused before `salida` sees
        // it.
        if (n > m_limite - m_total) {
            m_excedido = true;
            return false;
        }
        m_total += n;
        if (n > 0 && !salida(std::string_view(bloque, n))) return false;
        if (rc == Z_STREAM_END) {
            m_fin = true;
            return z.avail_in == 0;
        }
        if (rc == Z_BUF_ERROR && n == 0) break; // needs more input
    }
    return true;
}
