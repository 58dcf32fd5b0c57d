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
    salida->resize(deflateBound(&z, uLong(texto.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texto.data()));
    z.avail_in = uInt(texto.size());
    z.next_out = reinterpret_cast<Bytef*>(salida->data());
    z.avail_out = uInt(salida->size());
    const int rc = deflate(&z, Z_FINISH);
    const bool ok = rc == Z_STREAM_END;
    salida->resize(ok ? z.total_out : 0);
    deflateEnd(&z);
    return ok;
}
